// The 320x200 picture in real pixels, for terminals that can show images:
// its place on the terminal, its pixels scaled as the window scales them,
// and the escape sequences of the sixel and kitty graphics protocols.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/display_adapter.h"
#include "platform/terminal/screen_render.h"

namespace platform::terminal {

// The picture's text rows 1..21 (pixels 0..167, the figure's viewport and
// the blank rows below it) are pixels; its status rows 22..25 stay text,
// on the terminal's last four rows.
inline constexpr int imageTextRows = 21;
inline constexpr int imageSourceRows = imageTextRows * 8;
inline constexpr int statusTextRows = graphics::textRowCount - imageTextRows;

// Cell sizes a terminal font can have. Any other size a terminal tells (a
// pty that claims pixels it does not have, a faulty answer) is taken as
// not told: believed, it would ask for images of gigabytes.
inline constexpr int smallestCellSide = 2, largestCellSide = 512;
bool plausibleCellSize(int width, int height);

struct CellSize {
  int width = 0, height = 0;  // pixels; 0 when unknown
  friend bool operator==(const CellSize&, const CellSize&) = default;
};
// From the window's size in cells and in pixels (TIOCGWINSZ); unknown where
// it tells no pixels or a cell no font has.
CellSize windowCellSize(int columns, int rows, int pixelWidth, int pixelHeight);
// The one to draw with: the window's where known (it follows a resize),
// else the terminal's answer to the cell size query if plausible; where
// neither is known, images still need one, so `assumed`.
CellSize chooseCellSize(CellSize window, CellSize answered, bool images, CellSize assumed);

// No image is larger either way: 12 multiples (3840x2420) fill a 4K
// screen, and the program stays near 100 MB at the most.
inline constexpr int largestImageSide = 4096;
// xterm drops sixel images larger than its maxGraphicSize, 1000x1000 unless
// its user set it, and does not tell it.
inline constexpr int untoldSixelLimit = 1000;

enum class ImageProtocol { Sixel, Kitty };

// The largest image to send, in pixels.
struct ImageLimit {
  int width = largestImageSide, height = largestImageSide;
};
// What the terminal told (0 for not told), within largestImageSide; a sixel
// terminal that told nothing gets untoldSixelLimit.
ImageLimit imageLimit(ImageProtocol protocol, int toldWidth, int toldHeight);

struct ImageLayout {
  bool fits = false;
  int multiple = 0;                     // 320 * multiple pixels across, 240 * multiple down for the whole picture
  int width = 0, height = 0;            // pixels of the image (the part above the status rows)
  int column = 0, row = 0;              // its top-left cell, 0-based
  int columns = 0, rows = 0;            // cells it covers
  int statusRow = 0, statusColumn = 0;  // the first status row's first cell
  friend bool operator==(const ImageLayout&, const ImageLayout&) = default;
};

// The largest whole multiple that fits the cells above the status rows and
// the limit, centred there. Does not fit when the cell size is unknown (or
// not plausible) or the area is smaller than one multiple. A terminal
// larger than largestTerminal counts as that large.
ImageLayout imageLayout(TerminalSize size, int cellWidth, int cellHeight, ImageLimit limit = {});

// The image's palette indices, row after row: nearest neighbour, a whole
// multiple across and the same multiple of 240 rows for 200 down (the 4:3
// shape), so every pixel keeps one of the 256 exact colours.
void scaleImage(const graphics::DisplaySnapshot& snapshot, const ImageLayout& layout, std::vector<std::uint8_t>& out);

// The screen around the image: blank cells in the picture's background
// colour where the image goes, the status rows as text.
CellGrid renderImageScreen(const graphics::DisplaySnapshot& snapshot, TerminalSize size, const ImageLayout& layout,
                           ColorDepth depth, const CharacterSet& charset);

using ImagePalette = std::array<Rgb8, 256>;
ImagePalette imagePalette(const graphics::DisplaySnapshot& snapshot);

// A sixel image (libsixel, no dithering: the indices and colours as they
// are), drawn from the cursor's cell.
std::string encodeSixel(const std::vector<std::uint8_t>& indices, int width, int height, const ImagePalette& palette);

// A kitty graphics image: 24-bit pixels, zlib-compressed, base64 in
// chunks, put at the cursor's cell without moving the cursor. Images take
// turns between two ids, so that the new one is shown before the one it
// replaces is deleted (and its data freed): no blank frame between them.
std::string encodeKitty(const std::vector<std::uint8_t>& indices, int width, int height, const ImagePalette& palette,
                        int id, int replacedId = 0);
// Deletes every image of ours.
inline constexpr const char* kittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

// Rows top..top + height of the kitty image `id`, which is on the screen:
// its pixels there are replaced in place (an edit of its one frame, which
// is then shown again), and nothing else of it is sent.
std::string encodeKittyRows(const std::vector<std::uint8_t>& indices, int width, int top, int height,
                            const ImagePalette& palette, int id);

// The image on the terminal from one frame to the next: what was sent, so
// that a frame sends only the band of rows whose pixels changed (a sixel
// band of whole cell rows drawn over the image, or a kitty edit of the
// image in place), and the whole image the first time, after forget(), or
// when the palette or the layout changed.
class ImageSender {
 public:
  explicit ImageSender(ImageProtocol protocol) : protocol_(protocol) {}

  // Whether the picture differs from the image on the screen.
  bool changed(const graphics::DisplaySnapshot& snapshot, const ImageLayout& layout) const;
  // The bytes that bring the image on the screen up to the snapshot; empty
  // when nothing changed. The cursor is left anywhere.
  std::string update(const graphics::DisplaySnapshot& snapshot, const ImageLayout& layout, int cellHeight);
  // The screen has been cleared: no image of ours is on it.
  void forget() { onScreen_ = false; }
  bool onScreen() const { return onScreen_; }
  const ImageLayout& layout() const { return layout_; }

 private:
  ImageProtocol protocol_;
  bool onScreen_ = false;
  ImageLayout layout_;
  ImagePalette palette_{};
  std::vector<std::uint8_t> sentPixels_;  // the source rows the image shows
  std::vector<std::uint8_t> scaled_;
  int kittyId_ = 0;  // of the kitty image on the screen
};

}  // namespace platform::terminal
