#!/usr/bin/env bash
# Installs the build into a DESTDIR and checks what lands there, file by
# file: the program, the manual page, the desktop entry, the icons, the
# metadata and the documentation, with the validators of each format.
#
#   check_install.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR SOURCE_DIR APP_ID}
source_dir=${2:?}
id=${3:?}
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >"$work/install.log" || fail "install: $(cat "$work/install.log")"
usr=$dest/usr

expected=(
  bin/lissajous
  share/man/man6/lissajous.6
  "share/applications/$id.desktop"
  "share/icons/hicolor/48x48/apps/$id.png"
  "share/icons/hicolor/128x128/apps/$id.png"
  "share/icons/hicolor/256x256/apps/$id.png"
  "share/metainfo/$id.metainfo.xml"
  share/doc/lissajous/README.md
  share/doc/lissajous/copyright
  share/doc/lissajous/changelog.gz
  share/doc/lissajous/docs/dialogue.png
  share/doc/lissajous/docs/figure.png
  share/xscreensaver/config/lissajous.xml
)
(cd "$dest" && find . -type f | sed 's|^\./usr/||' | sort) >"$work/found"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/found" >&2 || fail "installed files differ from the list"
[ -x "$usr/bin/lissajous" ] || fail "the program is not executable"
# The screen saver's hack: a relative link to the program, where xscreensaver
# looks; its settings name the program and the options it takes.
hack=$usr/libexec/xscreensaver/lissajous
[ -L "$hack" ] || fail "no link $hack"
[ "$(readlink -f "$hack")" = "$(readlink -f "$usr/bin/lissajous")" ] || fail "$hack does not lead to the program"
case $(readlink "$hack") in /*) fail "$hack is an absolute link" ;; esac
saver_settings=$usr/share/xscreensaver/config/lissajous.xml
grep -q '<screensaver name="lissajous"' "$saver_settings" || fail "saver settings: name"
grep -q '<command arg="--root"/>' "$saver_settings" || fail "saver settings: command"
for option in $(grep -o 'arg[a-z-]*="--[a-z-]*' "$saver_settings" | sed 's/.*="//' | sort -u); do
  "$usr/bin/lissajous" --help | grep -q -- "$option" || fail "saver settings: $option is no option of the program"
done

# The program: runs from there, and carries none of the project's libraries.
"$usr/bin/lissajous" --version | grep -qx "lissajous [0-9.]*" || fail "the installed program's --version"
if readelf -d "$usr/bin/lissajous" | grep NEEDED | grep -Eq "lib(runtime|graphics|console|figure|platform|cli)"; then
  fail "the program needs a library of the project"
fi

# The manual page: section 6, no warning of any kind.
groff -man -ww -z "$usr/share/man/man6/lissajous.6" 2>"$work/groff" || fail "groff: $(cat "$work/groff")"
[ -s "$work/groff" ] && fail "groff: $(cat "$work/groff")"
grep -q '^\.TH LISSAJOUS 6 ' "$usr/share/man/man6/lissajous.6" || fail "not a section 6 page"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "FRONT ENDS" "EXIT STATUS" ENVIRONMENT; do
  grep -qx "\.SH \"\?$section\"\?" "$usr/share/man/man6/lissajous.6" || fail "manual page lacks $section"
done
for word in DISPLAY TERM COLORTERM LANG --ratio --phase --period --auto --speed --terminal --window; do
  grep -qF -- "${word//-/\\-}" "$usr/share/man/man6/lissajous.6" || fail "manual page does not mention $word"
done

# The desktop entry: valid, starts the window, names the icon by the id.
desktop=$usr/share/applications/$id.desktop
desktop-file-validate "$desktop" >"$work/desktop" 2>&1 || fail "desktop-file-validate: $(cat "$work/desktop")"
[ -s "$work/desktop" ] && fail "desktop-file-validate: $(cat "$work/desktop")"
grep -qx "Exec=lissajous --window" "$desktop" || fail "desktop entry: Exec"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry: Icon"
grep -q "^Categories=.*Game;" "$desktop" || fail "desktop entry: Categories"

# The icons: square PNGs of their folder's size.
for size in 48 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$icon is ${width}x$height"
done
# Drawn, not blank: an empty tile compresses to about a kilobyte.
bytes=$(wc -c <"$usr/share/icons/hicolor/256x256/apps/$id.png")
[ "$bytes" -gt 4000 ] || fail "the 256x256 icon holds no figure ($bytes bytes)"

# The metadata: valid offline, the same id, a screenshot.
metainfo=$usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream" 2>&1 || fail "appstreamcli: $(cat "$work/appstream")"
grep -qF "<id>$id</id>" "$metainfo" || fail "metainfo: id"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo: launchable"
grep -q "<screenshot" "$metainfo" || fail "metainfo: no screenshot"
grep -qF "<project_license>MIT</project_license>" "$metainfo" || fail "metainfo: project_license"
# The licence: Debian's name for MIT is Expat, with the text that LICENSE holds.
grep -qx "License: Expat" "$usr/share/doc/lissajous/copyright" || fail "copyright: the licence"
grep -qF "Permission is hereby granted, free of charge" "$source_dir/LICENSE" || fail "LICENSE: not the MIT text"

cmp -s "$usr/share/doc/lissajous/README.md" "$source_dir/README.md" || fail "README differs from the source's"
# Every picture that the README shows is there with it.
for picture in $(grep -o '](docs/[^)]*)' "$source_dir/README.md" | sed 's/^](//; s/)$//'); do
  [ -f "$usr/share/doc/lissajous/$picture" ] || fail "README picture $picture not installed"
done
gzip -t "$usr/share/doc/lissajous/changelog.gz" || fail "changelog.gz"

# A prefix of the user's own, without DESTDIR.
cmake --install "$build" --prefix "$work/home/.local" >/dev/null || fail "install into a user's prefix"
"$work/home/.local/bin/lissajous" --help | grep -q "^Usage: lissajous" || fail "the program in a user's prefix"
[ -f "$work/home/.local/share/man/man6/lissajous.6" ] || fail "manual page in a user's prefix"
echo PASS
