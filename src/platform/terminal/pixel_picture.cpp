/*
 * Turns the part of the screen above the status rows into sixel or kitty escape sequences, and the
 * status rows into text cells. The cell size and the image limit are settled first, because
 * imageLayout() derives the scale and every position from them. ImageSender then compares a
 * snapshot with what it last sent, scales the picture, cuts out the changed band and passes it to
 * one of the encoders. That comparison rests on the state kept from the last update(), so each
 * returned string has to reach the terminal in order, and forget() has to follow a clearing of the
 * screen.
 */
#include "pixel_picture.h"

#include <sixel.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace platform::terminal {

namespace {

constexpr int width = graphics::pixelWidth;

// Image rows for `multiple`: the rows whose source row lies above the
// status rows, with 240 image rows to every 200 of the picture.
int imageRowsFor(int multiple) {
  // Adding pixelHeight - 1 makes the division round up: 168 source rows at multiple 1 give 201.6,
  // so 202 image rows. The last of them still maps back to source row 167, so no status row pixels
  // are read.
  return (imageSourceRows * 240 * multiple + graphics::pixelHeight - 1) / graphics::pixelHeight;
}

// libsixel hands over its output piece by piece; priv is the string that encodeSixel() registered,
// and each piece is appended to it.
int writeToString(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

// Three bytes make four digits. A short last group is filled with zero bits and padded with '=':
// the single byte 0x4D becomes "TQ==".
std::string base64(const unsigned char* data, std::size_t size) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
    if (i + 1 < size) group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) group |= data[i + 2];
    out += digits[group >> 18 & 63];
    out += digits[group >> 12 & 63];
    out += i + 1 < size ? digits[group >> 6 & 63] : '=';
    out += i + 2 < size ? digits[group & 63] : '=';
  }
  return out;
}

}  // namespace

// Both bounds are inclusive. Zero and negative sides fail, so a size that passes can be used as a
// divisor.
bool plausibleCellSize(int width, int height) {
  return width >= smallestCellSide && width <= largestCellSide && height >= smallestCellSide &&
         height <= largestCellSide;
}

CellSize windowCellSize(int columns, int rows, int pixelWidth, int pixelHeight) {
  if (columns <= 0 || rows <= 0 || pixelWidth <= 0 || pixelHeight <= 0) return {};
  // The division rounds down, so a window's leftover pixels do not count: 1284 pixels over 80
  // columns give 16. Fewer pixels than cells give a side of 0, which the next check turns into
  // unknown.
  const CellSize cell{pixelWidth / columns, pixelHeight / rows};
  return plausibleCellSize(cell.width, cell.height) ? cell : CellSize{};
}

// Without images an unknown size stays 0x0, and imageLayout() then reports that nothing fits.
CellSize chooseCellSize(CellSize window, CellSize answered, bool images, CellSize assumed) {
  if (plausibleCellSize(window.width, window.height)) return window;
  if (plausibleCellSize(answered.width, answered.height)) return answered;
  return images ? assumed : CellSize{};
}

ImageLimit imageLimit(ImageProtocol protocol, int toldWidth, int toldHeight) {
  ImageLimit limit;
  // Both sides must be told; one alone counts as nothing told. 5000x800 becomes 4096x800, while a
  // kitty terminal that told nothing keeps the defaults of ImageLimit.
  if (toldWidth > 0 && toldHeight > 0) {
    limit.width = std::min(toldWidth, largestImageSide);
    limit.height = std::min(toldHeight, largestImageSide);
  } else if (protocol == ImageProtocol::Sixel) {
    limit.width = limit.height = untoldSixelLimit;
  }
  return limit;
}

ImageLayout imageLayout(TerminalSize size, int cellWidth, int cellHeight, ImageLimit limit) {
  ImageLayout layout;
  // Bounded before any multiplication, so that the products below cannot overflow.
  size = boundedTerminalSize(size);
  if (!plausibleCellSize(cellWidth, cellHeight) || size.columns < smallestTerminal.columns ||
      size.rows < smallestTerminal.rows)
    return layout;
  const int areaRows = size.rows - statusTextRows;
  // Bounded sizes: 1024 columns of 512 pixels at most, well within an int.
  const int areaWidth = std::min({size.columns * cellWidth, limit.width, largestImageSide});
  const int areaHeight = std::min({areaRows * cellHeight, limit.height, largestImageSide});
  // The width gives the first guess and the height lowers it. With 80x25 cells of 8x16 pixels the
  // area is 640x336: multiple 2 fits across but needs 404 rows, so multiple 1 with 202 rows is
  // taken.
  int multiple = areaWidth / width;
  while (multiple > 0 && imageRowsFor(multiple) > areaHeight) --multiple;
  if (multiple == 0) return layout;
  layout.fits = true;
  layout.multiple = multiple;
  layout.width = width * multiple;
  layout.height = imageRowsFor(multiple);
  // Rounded up, since a partly covered cell belongs to the image too: 202 rows of pixels on cells
  // 16 high take 13 cell rows. The image never exceeds the area, so the centring offsets below
  // cannot be negative.
  layout.columns = (layout.width + cellWidth - 1) / cellWidth;
  layout.rows = (layout.height + cellHeight - 1) / cellHeight;
  layout.column = (size.columns - layout.columns) / 2;
  layout.row = (areaRows - layout.rows) / 2;
  layout.statusRow = areaRows;
  // Under the picture's left edge, as on the old screen, as long as the
  // 40 columns fit.
  layout.statusColumn = std::clamp(layout.column, 0, std::max(0, size.columns - graphics::pixelWidth / 8));
  return layout;
}

void scaleImage(const graphics::DisplaySnapshot& snapshot, const ImageLayout& layout, std::vector<std::uint8_t>& out) {
  // Sized before the test, so a layout that does not fit leaves an empty buffer, not the pixels of
  // an earlier call.
  out.resize(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height));
  if (!layout.fits) return;
  const int fullHeight = 240 * layout.multiple;
  for (int y = 0; y < layout.height; ++y) {
    // Rounding down repeats some source rows to stretch 200 to 240. At multiple 1 the image rows 0
    // to 6 show the source rows 0, 0, 1, 2, 3, 4 and 5.
    int sourceY = y * graphics::pixelHeight / fullHeight;
    const std::uint8_t* source = &snapshot.pixels[static_cast<std::size_t>(sourceY * width)];
    std::uint8_t* target = &out[static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.width)];
    for (int x = 0; x < width; ++x) std::fill_n(target + x * layout.multiple, layout.multiple, source[x]);
  }
}

ImagePalette imagePalette(const graphics::DisplaySnapshot& snapshot) {
  ImagePalette palette;
  for (int i = 0; i < 256; ++i)
    palette[static_cast<std::size_t>(i)] = toRgb8(snapshot.palette[static_cast<std::size_t>(i)]);
  return palette;
}

CellGrid renderImageScreen(const graphics::DisplaySnapshot& snapshot, TerminalSize size, const ImageLayout& layout,
                           ColorDepth depth, const CharacterSet& charset) {
  CellGrid grid(size.columns, size.rows, depth);
  const ImagePalette palette = imagePalette(snapshot);
  const std::uint32_t background = terminalColor(palette[0], depth);
  // Foreground equals background, so a cell that gets no visible character below stays plain
  // background.
  for (Cell& cell : grid.cells) cell.foreground = cell.background = background;
  for (int textRow = imageTextRows; textRow < graphics::textRowCount; ++textRow) {
    int row = layout.statusRow + textRow - imageTextRows;
    if (row >= grid.rows) break;
    // Stops at the grid's right edge too, so a text row wider than the terminal is cut off, not
    // wrapped.
    for (int column = 0; column < snapshot.columns && layout.statusColumn + column < grid.columns; ++column) {
      std::size_t index = static_cast<std::size_t>(textRow * snapshot.columns + column);
      const char32_t ch = shownCharacter(snapshot.characters[index], charset);
      Cell& cell = grid.at(row, layout.statusColumn + column);
      cell.character = ch;
      // In this mode an attribute is an index into the 256-colour palette, not a foreground and
      // background pair.
      if (ch != U' ') cell.foreground = terminalColor(palette[snapshot.attributes[index]], depth);
    }
  }
  return grid;
}

std::string encodeSixel(const std::vector<std::uint8_t>& indices, int imageWidth, int imageHeight,
                        const ImagePalette& palette) {
  std::string out;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  // Every failure in here gives an empty string, and whatever libsixel objects exist by then are
  // released first.
  if (SIXEL_FAILED(sixel_output_new(&output, writeToString, &out, nullptr))) return {};
  if (SIXEL_FAILED(sixel_dither_new(&dither, 256, nullptr))) {
    sixel_output_unref(output);
    return {};
  }
  unsigned char colours[256 * 3];
  for (int i = 0; i < 256; ++i) {
    colours[3 * i] = palette[static_cast<std::size_t>(i)].red;
    colours[3 * i + 1] = palette[static_cast<std::size_t>(i)].green;
    colours[3 * i + 2] = palette[static_cast<std::size_t>(i)].blue;
  }
  sixel_dither_set_palette(dither, colours);
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
  // 7-bit controls: terminals in UTF-8 take C1 bytes for characters.
  sixel_output_set_8bit_availability(output, 0);
  // sixel_encode() takes a pointer to non-const pixels, so it works on a copy of the indices.
  std::vector<unsigned char> pixels(indices.begin(), indices.end());
  SIXELSTATUS status = sixel_encode(pixels.data(), imageWidth, imageHeight, 8, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  // The callback may already have appended part of an image; it is dropped, because half a
  // sequence would upset the terminal.
  if (SIXEL_FAILED(status)) return {};
  return out;
}

namespace {

// One kitty graphics command with the pixels as its payload: 24-bit,
// zlib-compressed, base64 in chunks of at most 4096 bytes. The chunks after
// the first carry `chunkKeys` besides m.
std::string kittyCommand(const char* keys, const char* chunkKeys, const std::uint8_t* indices, std::size_t count,
                         const ImagePalette& palette) {
  std::vector<unsigned char> rgb(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const Rgb8& c = palette[indices[i]];
    rgb[3 * i] = c.red;
    rgb[3 * i + 1] = c.green;
    rgb[3 * i + 2] = c.blue;
  }
  // packedSize goes into compress2() as the room available and comes back as the length used,
  // which is what gets encoded.
  uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK)
    return {};
  std::string data = base64(packed.data(), packedSize);
  // A multiple of 4, so no base64 group is split between chunks. 9000 digits go out as 4096, 4096
  // and 808, with m=1, m=1 and m=0; the 0 marks the last chunk.
  constexpr std::size_t chunk = 4096;
  std::string out = "\x1b_G";
  out += keys;
  out += data.size() > chunk ? ",m=1;" : ",m=0;";
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    if (at > 0) {
      out += "\x1b_G";
      out += chunkKeys;
      out += at + chunk < data.size() ? "m=1;" : "m=0;";
    }
    out.append(data, at, chunk);
    out += "\x1b\\";
  }
  return out;
}

}  // namespace

std::string encodeKitty(const std::vector<std::uint8_t>& indices, int imageWidth, int imageHeight,
                        const ImagePalette& palette, int id, int replacedId) {
  char keys[128];
  // C=1 leaves the cursor where it is, and q=2 keeps the terminal from answering, so no reply
  // arrives among the typed keys.
  std::snprintf(keys, sizeof keys, "a=T,f=24,o=z,s=%d,v=%d,i=%d,p=1,C=1,q=2", imageWidth, imageHeight, id);
  std::string out = kittyCommand(keys, "", indices.data(), indices.size(), palette);
  // Returning here keeps the old image on the screen when the new one could not be packed; the
  // deletion below is only ever sent behind a new image.
  if (out.empty()) return out;
  if (replacedId > 0) {
    std::snprintf(keys, sizeof keys, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", replacedId);
    out += keys;
  }
  return out;
}

std::string encodeKittyRows(const std::vector<std::uint8_t>& indices, int imageWidth, int top, int height,
                            const ImagePalette& palette, int id) {
  // Frame 1 (the image's own pixels) edited by plain replacement.
  char keys[128];
  std::snprintf(keys, sizeof keys, "a=f,r=1,i=%d,x=0,y=%d,s=%d,v=%d,X=1,f=24,o=z,q=2", id, top, imageWidth, height);
  // Every chunk of an edit says what it is: kitty takes the chunks after
  // the first for a new frame otherwise, and the edit is lost.
  std::string out = kittyCommand(keys, "a=f,r=1,q=2,", indices.data(), indices.size(), palette);
  if (out.empty()) return out;
  // An edited frame is shown only once it is made the current frame again.
  std::snprintf(keys, sizeof keys, "\x1b_Ga=a,i=%d,c=1,q=2\x1b\\", id);
  out += keys;
  return out;
}

// The state is tested first because sentPixels_ is empty until the first update. Only the source
// rows of the image are compared, so a change in the status rows does not count here.
bool ImageSender::changed(const graphics::DisplaySnapshot& snapshot, const ImageLayout& layout) const {
  if (!onScreen_ || layout != layout_ || imagePalette(snapshot) != palette_) return true;
  return !std::equal(snapshot.pixels.begin(), snapshot.pixels.begin() + imageSourceRows * width, sentPixels_.begin(),
                     sentPixels_.end());
}

std::string ImageSender::update(const graphics::DisplaySnapshot& snapshot, const ImageLayout& layout, int cellHeight) {
  if (!layout.fits || cellHeight <= 0) return {};
  const ImagePalette palette = imagePalette(snapshot);
  // A new palette recolours pixels whose indices stayed the same, and a new layout moves or
  // rescales them all, so comparing rows would not be enough in either case.
  const bool whole = !onScreen_ || layout != layout_ || palette != palette_;
  const auto pixelsEnd = snapshot.pixels.begin() + imageSourceRows * width;
  int top = 0, bottom = layout.height;
  if (!whole) {
    // One band runs from the first changed row to the last; unchanged rows between them are sent
    // along.
    int first = -1, last = -1;
    for (int y = 0; y < imageSourceRows; ++y) {
      auto row = snapshot.pixels.begin() + y * width;
      if (std::equal(row, row + width, sentPixels_.begin() + y * width)) continue;
      if (first < 0) first = y;
      last = y;
    }
    if (first < 0) return {};
    // Source row y covers the image rows from ceil(y * 240k / 200) on.
    const int fullHeight = 240 * layout.multiple;
    // The first image row of a source row, rounded up to invert the division in scaleImage(). At
    // multiple 1, source row 10 gives top 12 and bottom 14, and the image rows 12 and 13 are the
    // ones that show it.
    top = (first * fullHeight + graphics::pixelHeight - 1) / graphics::pixelHeight;
    bottom = std::min(((last + 1) * fullHeight + graphics::pixelHeight - 1) / graphics::pixelHeight, layout.height);
    // A sixel image starts at a cell and covers whole cells.
    if (protocol_ == ImageProtocol::Sixel) {
      // Widened outwards to cell borders: with cells 16 high, the rows 12 to 14 become 0 to 16.
      // The bottom is cut at the image's end, which may lie inside a cell.
      top = top / cellHeight * cellHeight;
      bottom = std::min((bottom + cellHeight - 1) / cellHeight * cellHeight, layout.height);
    }
  }
  scaleImage(snapshot, layout, scaled_);
  std::vector<std::uint8_t> band(scaled_.begin() + static_cast<std::ptrdiff_t>(top) * layout.width,
                                 scaled_.begin() + static_cast<std::ptrdiff_t>(bottom) * layout.width);
  std::string out;
  // A kitty edit names its pixel row itself and needs no cursor; the other cases draw from the
  // cursor's cell.
  if (protocol_ == ImageProtocol::Sixel || whole) {
    char move[32];
    // Terminal positions count from 1. A sixel band's top is a multiple of cellHeight by now and a
    // whole image starts at 0, so this division leaves no remainder.
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", layout.row + top / cellHeight + 1, layout.column + 1);
    out = move;
  }
  if (protocol_ == ImageProtocol::Sixel) {
    out += encodeSixel(band, layout.width, bottom - top, palette);
  } else if (whole) {
    // After a whole redraw every image is gone already.
    int replaced = onScreen_ ? kittyId_ : 0;
    // The ids alternate between 1 and 2, starting with 1. The old id has to be read before this
    // line, or the new image would be deleted in place of the one it replaces.
    kittyId_ = kittyId_ == 1 ? 2 : 1;
    out += encodeKitty(band, layout.width, layout.height, palette, kittyId_, replaced);
  } else {
    out += encodeKittyRows(band, layout.width, top, bottom - top, palette, kittyId_);
  }
  // From here on the snapshot counts as shown, and the next changed() or update() measures against
  // it. A caller that discards the returned bytes must call forget().
  sentPixels_.assign(snapshot.pixels.begin(), pixelsEnd);
  palette_ = palette;
  layout_ = layout;
  onScreen_ = true;
  return out;
}

}  // namespace platform::terminal
