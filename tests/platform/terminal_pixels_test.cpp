// The picture in real pixels: its place on the terminal, its scaling, and
// the sixel and kitty images decoded back to the pixels they were made of.
#include <gtest/gtest.h>
#include <sixel.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/pixel_picture.h"

namespace {

using namespace platform::terminal;

struct LayoutCase {
  TerminalSize size;
  int cellWidth, cellHeight;
  ImageLayout expected;
};

TEST(ImageLayout, LargestWholeMultipleCentredAboveTheStatusRows) {
  const std::vector<LayoutCase> cases = {
      // xterm's 6x13 font at 80x25: 480x273 pixels above the 4 status rows.
      {{80, 25}, 6, 13, {true, 1, 320, 202, 13, 2, 54, 16, 21, 13}},
      // 10x20 cells at 100x40: 1000x720, so 3 * 320 across and 605 rows.
      {{100, 40}, 10, 20, {true, 3, 960, 605, 2, 2, 96, 31, 36, 2}},
      // The rows limit it: 2 fits 640 wide, not 404 high in 21 rows of 16.
      {{200, 25}, 8, 16, {true, 1, 320, 202, 80, 4, 40, 13, 21, 80}},
      // Too small for one multiple, or no cell size: no image.
      {{80, 25}, 3, 13, {}},
      {{80, 25}, 0, 0, {}},
      {{79, 25}, 10, 20, {}},
  };
  for (const LayoutCase& c : cases) {
    ImageLayout got = imageLayout(c.size, c.cellWidth, c.cellHeight);
    EXPECT_EQ(got, c.expected) << c.size.columns << "x" << c.size.rows << " cells of " << c.cellWidth << "x"
                               << c.cellHeight << ": multiple " << got.multiple << ", " << got.width << "x"
                               << got.height << " at " << got.column << "," << got.row << " (" << got.columns << "x"
                               << got.rows << "), status at " << got.statusRow << "," << got.statusColumn;
  }
}

std::unique_ptr<graphics::DisplaySnapshot> pictureSnapshot() {
  auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
  snapshot->biosMode = graphics::biosGraphics256;
  snapshot->columns = 40;
  for (int y = 0; y < graphics::pixelHeight; ++y)
    for (int x = 0; x < graphics::pixelWidth; ++x)
      snapshot->pixels[static_cast<std::size_t>(y * graphics::pixelWidth + x)] =
          static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
  for (int i = 0; i < 256; ++i)
    snapshot->palette[static_cast<std::size_t>(i)] = {
        static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>((i * 5) % 64)};
  return snapshot;
}

TEST(ImageScaling, WholeMultipleAcrossAndFourToThreeDown) {
  auto snapshot = pictureSnapshot();
  for (int multiple : {1, 2, 3, 5}) {
    ImageLayout layout = imageLayout({200, 80}, multiple == 5 ? 8 : 4, multiple == 5 ? 16 : 4);
    layout.multiple = multiple;
    layout.width = 320 * multiple;
    layout.height = (168 * 240 * multiple + 199) / 200;
    std::vector<std::uint8_t> image;
    scaleImage(*snapshot, layout, image);
    ASSERT_EQ(image.size(), static_cast<std::size_t>(layout.width * layout.height));
    // Each source row takes 240/200 of the rows: in order, every row of
    // the part above the status rows, each a whole number of times.
    std::vector<int> rowsOf(200, 0);
    int previous = 0;
    for (int y = 0; y < layout.height; ++y) {
      // Pixel (0, y) holds 13 * y modulo 256, which tells y below 256.
      int sourceY = 0;
      while ((sourceY * 13) % 256 != image[static_cast<std::size_t>(y * layout.width)]) ++sourceY;
      ASSERT_TRUE(sourceY == previous || sourceY == previous + 1) << "multiple " << multiple << " row " << y;
      previous = sourceY;
      ++rowsOf[static_cast<std::size_t>(sourceY)];
      for (int x = 0; x < layout.width; ++x)
        ASSERT_EQ(image[static_cast<std::size_t>(y * layout.width + x)],
                  snapshot->pixels[static_cast<std::size_t>(sourceY * 320 + x / multiple)])
            << "multiple " << multiple << " at " << x << "," << y;
    }
    EXPECT_EQ(previous, 167);
    for (int sourceY = 0; sourceY < 168; ++sourceY) {
      EXPECT_GE(rowsOf[static_cast<std::size_t>(sourceY)], multiple) << sourceY;
      EXPECT_LE(rowsOf[static_cast<std::size_t>(sourceY)], multiple + (multiple + 4) / 5) << sourceY;
    }
  }
}

TEST(ImageScreen, StatusRowsAreTextAndTheImageAreaIsBlank) {
  auto snapshot = pictureSnapshot();
  const char* status = "Delay Factor = 12";
  for (int i = 0; status[i]; ++i) {
    snapshot->characters[static_cast<std::size_t>(21 * 40 + i)] = static_cast<std::uint8_t>(status[i]);
    snapshot->attributes[static_cast<std::size_t>(21 * 40 + i)] = 7;
  }
  // Text in the image rows is in its pixels already, not repeated as text.
  snapshot->characters[5 * 40] = 'X';
  ImageLayout layout = imageLayout({80, 25}, 6, 13);
  CellGrid grid = renderImageScreen(*snapshot, {80, 25}, layout, ColorDepth::TrueColor, CharacterSet::utf8());
  std::string row;
  for (int column = 0; column < 17; ++column) row += static_cast<char>(grid.at(21, 13 + column).character);
  EXPECT_EQ(row, status);
  Rgb8 seven = imagePalette(*snapshot)[7];
  EXPECT_EQ(grid.at(21, 13).foreground, terminalColor(seven, ColorDepth::TrueColor));
  for (int r = 0; r < 21; ++r)
    for (int column = 0; column < 80; ++column) ASSERT_EQ(grid.at(r, column).character, U' ') << r << "," << column;
}

// Sixel colours are percentages: a channel comes back within 255/200.
bool closeTo(int channel, int expected) { return std::abs(channel - expected) <= 2; }

TEST(SixelImage, DecodesToThePixelsAndTheirColours) {
  auto snapshot = pictureSnapshot();
  ImageLayout layout = imageLayout({80, 25}, 6, 13);
  std::vector<std::uint8_t> image;
  scaleImage(*snapshot, layout, image);
  ImagePalette palette = imagePalette(*snapshot);
  std::string sixel = encodeSixel(image, layout.width, layout.height, palette);
  ASSERT_FALSE(sixel.empty());
  // 7-bit controls only: DCS as Esc P, and the string terminator.
  EXPECT_EQ(sixel.substr(0, 2), "\x1bP");
  EXPECT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\");
  for (unsigned char byte : sixel) ASSERT_LT(byte, 0x80);

  unsigned char* pixels = nullptr;
  unsigned char* colours = nullptr;
  int width = 0, height = 0, count = 0;
  std::vector<unsigned char> bytes(sixel.begin(), sixel.end());
  ASSERT_FALSE(SIXEL_FAILED(sixel_decode_raw(bytes.data(), static_cast<int>(bytes.size()), &pixels, &width, &height,
                                             &colours, &count, nullptr)));
  ASSERT_EQ(width, layout.width);
  ASSERT_EQ(height, layout.height);
  long wrong = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const Rgb8& want = palette[image[i]];
    const unsigned char* got = &colours[3 * pixels[i]];
    if (!closeTo(got[0], want.red) || !closeTo(got[1], want.green) || !closeTo(got[2], want.blue)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  std::free(pixels);
  std::free(colours);
}

std::vector<unsigned char> fromBase64(const std::string& text) {
  std::vector<unsigned char> out;
  unsigned group = 0;
  int bits = 0;
  for (char ch : text) {
    int value;
    // clang-format off
    if (ch >= 'A' && ch <= 'Z') value = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') value = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') value = ch - '0' + 52;
    else if (ch == '+') value = 62;
    else if (ch == '/') value = 63;
    else continue;
    // clang-format on
    group = group << 6 | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>(group >> bits));
    }
  }
  return out;
}

TEST(KittyImage, ChunksDecodeToThePixelsAndTheirColours) {
  auto snapshot = pictureSnapshot();
  ImageLayout layout = imageLayout({80, 25}, 6, 13);
  std::vector<std::uint8_t> image;
  scaleImage(*snapshot, layout, image);
  ImagePalette palette = imagePalette(*snapshot);
  std::string kitty = encodeKitty(image, layout.width, layout.height, palette, 2, 1);

  // Escape sequences of at most 4096 bytes of payload; the first says what
  // the image is, every one but the last that more follow.
  std::vector<std::string> controls;
  std::string payload;
  std::size_t at = 0;
  while (at < kitty.size()) {
    ASSERT_EQ(kitty.compare(at, 3, "\x1b_G"), 0) << at;
    // The image it replaces goes once the new one is there.
    if (kitty.compare(at, 11, "\x1b_Ga=d,d=I,") == 0) {
      EXPECT_EQ(kitty.substr(at), "\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
      break;
    }
    std::size_t end = kitty.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    std::string body = kitty.substr(at + 3, end - at - 3);
    std::size_t semicolon = body.find(';');
    ASSERT_NE(semicolon, std::string::npos);
    controls.push_back(body.substr(0, semicolon));
    ASSERT_LE(body.size() - semicolon - 1, 4096u);
    payload += body.substr(semicolon + 1);
    at = end + 2;
  }
  ASSERT_GE(controls.size(), 2u);
  EXPECT_EQ(controls.front(), "a=T,f=24,o=z,s=320,v=202,i=2,p=1,C=1,q=2,m=1");
  for (std::size_t i = 1; i + 1 < controls.size(); ++i) EXPECT_EQ(controls[i], "m=1");
  EXPECT_EQ(controls.back(), "m=0");

  std::vector<unsigned char> packed = fromBase64(payload);
  std::vector<unsigned char> rgb(image.size() * 3);
  uLongf size = static_cast<uLongf>(rgb.size());
  ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  ASSERT_EQ(size, rgb.size());
  for (std::size_t i = 0; i < image.size(); ++i) {
    const Rgb8& want = palette[image[i]];
    ASSERT_EQ(rgb[3 * i], want.red) << i;
    ASSERT_EQ(rgb[3 * i + 1], want.green) << i;
    ASSERT_EQ(rgb[3 * i + 2], want.blue) << i;
  }
}

}  // namespace
