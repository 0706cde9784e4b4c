// Ctrl+S in the window: the picture on the screen saved as a PNG file in
// the user's pictures folder, and the window's title saying so for a while.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

#include "graphics/display_adapter.h"
#include "platform/picture/picture.h"

struct SDL_Window;

namespace platform::window {

// Saves the screen of `display` (the 320x200 picture, or the text screen at
// 640x400 in `phase`) into `folder` as lissajous-YYYYMMDD-HHMMSS.png (with
// -2, -3 ... when that name is taken). Returns the line for the title: the
// file's path, or why it could not be saved.
std::string savePicture(const graphics::DisplaySnapshot& display, BlinkPhase phase, const std::string& folder,
                        std::time_t now);

// A few words after the window's title, taken back after two seconds.
class TitleNotice {
 public:
  void show(SDL_Window* window, const std::string& text, std::chrono::steady_clock::time_point now);
  // Puts the title back once the notice has had its time.
  void update(SDL_Window* window, std::chrono::steady_clock::time_point now);
  // Milliseconds until update has something to do; -1 when nothing shows.
  std::int64_t millisecondsLeft(std::chrono::steady_clock::time_point now) const;

 private:
  bool showing_ = false;
  std::chrono::steady_clock::time_point until_{};
};

}  // namespace platform::window
