#include "pixel_picture.h"

#include <sixel.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "graphics/pc_charset.h"

namespace platform::terminal {

namespace {

constexpr int width = graphics::pixelWidth;

// Image rows for `multiple`: the rows whose source row lies above the
// status rows, with 240 image rows to every 200 of the picture.
int imageRowsFor(int multiple) {
  return (imageSourceRows * 240 * multiple + graphics::pixelHeight - 1) / graphics::pixelHeight;
}

Rgb8 toRgb8(graphics::Rgb6 c) {
  return Rgb8{graphics::intensity8(c.red), graphics::intensity8(c.green), graphics::intensity8(c.blue)};
}

int writeToString(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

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

ImageLayout imageLayout(TerminalSize size, int cellWidth, int cellHeight) {
  ImageLayout layout;
  if (cellWidth <= 0 || cellHeight <= 0 || size.columns < smallestTerminal.columns || size.rows < smallestTerminal.rows)
    return layout;
  const int areaRows = size.rows - statusTextRows;
  const int areaWidth = size.columns * cellWidth, areaHeight = areaRows * cellHeight;
  int multiple = areaWidth / width;
  while (multiple > 0 && imageRowsFor(multiple) > areaHeight) --multiple;
  if (multiple == 0) return layout;
  layout.fits = true;
  layout.multiple = multiple;
  layout.width = width * multiple;
  layout.height = imageRowsFor(multiple);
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
  out.resize(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height));
  if (!layout.fits) return;
  const int fullHeight = 240 * layout.multiple;
  for (int y = 0; y < layout.height; ++y) {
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
  for (Cell& cell : grid.cells) cell.foreground = cell.background = background;
  for (int textRow = imageTextRows; textRow < graphics::textRowCount; ++textRow) {
    int row = layout.statusRow + textRow - imageTextRows;
    if (row >= grid.rows) break;
    for (int column = 0; column < snapshot.columns && layout.statusColumn + column < grid.columns; ++column) {
      std::size_t index = static_cast<std::size_t>(textRow * snapshot.columns + column);
      char32_t ch = graphics::pcToUnicode(snapshot.characters[index]);
      if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) ch = U' ';
      if (!charset.canShow(ch)) ch = U'?';
      Cell& cell = grid.at(row, layout.statusColumn + column);
      cell.character = ch;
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
  std::vector<unsigned char> pixels(indices.begin(), indices.end());
  SIXELSTATUS status = sixel_encode(pixels.data(), imageWidth, imageHeight, 8, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  if (SIXEL_FAILED(status)) return {};
  return out;
}

std::string encodeKitty(const std::vector<std::uint8_t>& indices, int imageWidth, int imageHeight,
                        const ImagePalette& palette, int id, int replacedId) {
  std::vector<unsigned char> rgb(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const Rgb8& c = palette[indices[i]];
    rgb[3 * i] = c.red;
    rgb[3 * i + 1] = c.green;
    rgb[3 * i + 2] = c.blue;
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK)
    return {};
  std::string data = base64(packed.data(), packedSize);
  // At most 4096 bytes of payload in one escape sequence.
  constexpr std::size_t chunk = 4096;
  std::string out;
  char head[128];
  std::snprintf(head, sizeof head, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,i=%d,p=1,C=1,q=2,m=%d;", imageWidth, imageHeight, id,
                data.size() > chunk ? 1 : 0);
  out += head;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    if (at > 0) out += at + chunk < data.size() ? "\x1b_Gm=1;" : "\x1b_Gm=0;";
    out.append(data, at, chunk);
    out += "\x1b\\";
  }
  if (replacedId > 0) {
    std::snprintf(head, sizeof head, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", replacedId);
    out += head;
  }
  return out;
}

}  // namespace platform::terminal
