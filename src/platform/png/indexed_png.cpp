#include "indexed_png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform::png {

namespace {

struct WriteState {
  std::jmp_buf jump;
  std::string error;
};

void onPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  state->error = message ? message : "PNG error";
  std::longjmp(state->jump, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name of our own beside the target, created new (the umask applies as to
// any file the user makes).
int createTemporary(const std::string& path, std::string& temporary) {
  const std::string stem = folderOf(path) + "/." + baseName(path) + "." + std::to_string(getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + std::to_string(attempt) + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Runs the libpng calls; false with the reason in state.error. Apart so
// that the longjmp skips no destructor.
bool encode(std::FILE* file, const IndexedPicture& picture, int scale, const std::vector<png_byte>& rows,
            WriteState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
  if (!png) {
    state.error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(state.jump) != 0) {
    if (state.error.empty()) state.error = "out of memory";
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  const auto width = static_cast<png_uint_32>(picture.width * scale);
  const auto height = static_cast<png_uint_32>(picture.height * scale);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  for (Rgb8 c : picture.palette) colours.push_back(png_color{c.red, c.green, c.blue});
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height; ++y)
    png_write_row(png, &rows[static_cast<std::size_t>(y / static_cast<png_uint_32>(scale)) * width]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The user-dirs.dirs line XDG_PICTURES_DIR="$HOME/Pictures", expanded.
std::string xdgPicturesFolder(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string file = (config && config[0] == '/') ? std::string(config) : home + "/.config";
  std::ifstream in(file + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME")) return home + value.substr(5);
    if (value.starts_with("/")) return value;
  }
  return "";
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

IndexedPicture graphicsPicture(const graphics::DisplaySnapshot& display) {
  IndexedPicture picture;
  picture.width = graphics::pixelWidth;
  picture.height = graphics::pixelHeight;
  picture.indices.assign(display.pixels.begin(), display.pixels.end());
  for (graphics::Rgb6 c : display.palette)
    picture.palette.push_back(
        Rgb8{graphics::intensity8(c.red), graphics::intensity8(c.green), graphics::intensity8(c.blue)});
  return picture;
}

std::string writeIndexedPng(const IndexedPicture& picture, int scale, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0 || scale < 1 || picture.palette.empty() ||
      picture.palette.size() > 256 ||
      picture.indices.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    return "not a picture";
  // The rows at the file's width, made before anything touches the disk.
  const std::size_t width = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(scale);
  std::vector<png_byte> rows(width * static_cast<std::size_t>(picture.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y)
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t index = picture.indices[y * static_cast<std::size_t>(picture.width) + x / scale];
      if (index >= picture.palette.size()) return "a pixel outside the palette";
      rows[y * width + x] = index;
    }

  // A signal that ends the process meanwhile waits until the file is whole
  // or gone.
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, number);
  pthread_sigmask(SIG_BLOCK, &ending, &previous);

  std::string temporary;
  std::string reason;
  int fd = createTemporary(path, temporary);
  if (fd < 0) {
    reason = std::strerror(errno);
  } else if (std::FILE* file = fdopen(fd, "wb"); !file) {
    reason = std::strerror(errno);
    close(fd);
  } else {
    WriteState state;
    bool written = encode(file, picture, scale, rows, state);
    errno = 0;
    bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    int flushError = errno;
    bool closed = std::fclose(file) == 0;
    if (!written)
      reason = state.error;
    else if (!flushed || !closed)
      reason = std::strerror(flushError ? flushError : EIO);
    else if (std::rename(temporary.c_str(), path.c_str()) != 0)
      reason = std::strerror(errno);
    if (!reason.empty()) unlink(temporary.c_str());
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return reason;
}

std::string picturesFolder() {
  const char* homeVariable = std::getenv("HOME");
  const std::string home = homeVariable && homeVariable[0] == '/' ? homeVariable : "";
  if (!home.empty()) {
    std::string xdg = xdgPicturesFolder(home);
    // XDG's "no such folder" is the home folder itself.
    if (isFolder(xdg) && xdg != home && xdg != home + "/") return xdg;
    if (isFolder(home + "/Pictures")) return home + "/Pictures";
  }
  return ".";
}

std::string pictureFileName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char name[64];
  std::strftime(name, sizeof name, "lissajous-%Y%m%d-%H%M%S.png", &local);
  return name;
}

}  // namespace platform::png
