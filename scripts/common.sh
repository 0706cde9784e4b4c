# Shared by scripts/run and scripts/test: installs the Debian packages that
# are missing, through sudo when not root.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

ensure_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  # Waits for another apt or dpkg run to finish rather than failing.
  local wait_lock=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${wait_lock[@]}" update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}

# make: the README's install from source uses CMake's default generator.
build_packages=(cmake ninja-build make g++ pkg-config libtermkey-dev libncurses-dev libsdl2-dev libpng-dev console-setup-linux gzip
  libsixel-dev zlib1g-dev)
