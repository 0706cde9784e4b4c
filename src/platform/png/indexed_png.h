// Pictures saved as indexed PNG files: one palette index per pixel, the
// colours in the file's palette, so that a picture of the 256-colour mode
// keeps its attribute bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "graphics/display_adapter.h"

namespace platform::png {

struct Rgb8 {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // row after row
  std::vector<Rgb8> palette;          // 1..256 entries, covering every index
};

// The 320x200 picture of the graphics mode: the attribute bytes as they
// stand, the 256 colour registers at the window's 8-bit intensities.
IndexedPicture graphicsPicture(const graphics::DisplaySnapshot& display);

// Writes `picture` with every pixel `scale` times in each direction. The
// file is written under a temporary name in the same folder and renamed
// when it is whole: a failure leaves no partial file and an earlier file
// of that name as it was. Returns the reason of a failure, else "".
std::string writeIndexedPng(const IndexedPicture& picture, int scale, const std::string& path);

// Where the window saves a picture: the user's pictures folder (XDG's
// PICTURES, from ~/.config/user-dirs.dirs or XDG_CONFIG_HOME), else
// ~/Pictures, else the current folder; only folders that exist count.
std::string picturesFolder();
// lissajous-YYYYMMDD-HHMMSS.png, in local time.
std::string pictureFileName(std::time_t when);

}  // namespace platform::png
