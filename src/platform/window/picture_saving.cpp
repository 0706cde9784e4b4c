#include "picture_saving.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include "platform/png/indexed_png.h"
#include "platform/program_title.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::window {

namespace {

constexpr auto noticeTime = std::chrono::seconds(2);

// The text screen's picture uses the 16 text colours alone.
png::IndexedPicture indexedPicture(const graphics::DisplaySnapshot& display, BlinkPhase phase) {
  if (display.biosMode == graphics::biosGraphics256) return png::graphicsPicture(display);
  Picture picture;
  renderPicture(display, phase, picture);
  png::IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.indices = picture.indices;
  for (int i = 0; i < 16; ++i) {
    const Argb c = picture.colours[static_cast<std::size_t>(i)];
    out.palette.push_back(
        png::Rgb8{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  }
  return out;
}

// SDL leaves the request in Xlib's buffer until its next look at the
// events, which may be a while when nothing happens.
void setTitle(SDL_Window* window, const std::string& title) {
  SDL_SetWindowTitle(window, title.c_str());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) XFlush(info.info.x11.display);
}

bool taken(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string savePicture(const graphics::DisplaySnapshot& display, BlinkPhase phase, const std::string& folder,
                        std::time_t now) {
  std::string name = png::pictureFileName(now);
  const std::string stem = name.substr(0, name.size() - 4);
  std::string path = folder + "/" + name;
  for (int number = 2; taken(path) && number < 1000; ++number)
    path = folder + "/" + stem + "-" + std::to_string(number) + ".png";
  std::string reason = png::writeIndexedPng(indexedPicture(display, phase), 1, path);
  if (!reason.empty()) return "cannot save the picture in " + folder + ": " + reason;
  return "saved " + path;
}

void TitleNotice::show(SDL_Window* window, const std::string& text, std::chrono::steady_clock::time_point now) {
  // ASCII: the title's older property holds Latin-1 only.
  setTitle(window, std::string(programTitle) + " - " + text);
  showing_ = true;
  until_ = now + noticeTime;
}

void TitleNotice::update(SDL_Window* window, std::chrono::steady_clock::time_point now) {
  if (!showing_ || now < until_) return;
  setTitle(window, programTitle);
  showing_ = false;
}

std::int64_t TitleNotice::millisecondsLeft(std::chrono::steady_clock::time_point now) const {
  if (!showing_) return -1;
  return std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(until_ - now).count());
}

}  // namespace platform::window
