// The picture in real pixels: its place on the terminal, its scaling, and
// the sixel and kitty images decoded back to the pixels they were made of.
#include <gtest/gtest.h>
#include <sixel.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/pixel_picture.h"

namespace {

using namespace platform::terminal;

// The expected layout lists, in order, whether the image fits, the multiple, its width and height
// in pixels, its column and row, the columns and rows it covers, and the row and column of the
// status text.
struct LayoutCase {
  TerminalSize size;
  int cellWidth, cellHeight;
  ImageLayout expected;
};

TEST(ImageLayout, LargestWholeMultipleCentredAboveTheStatusRows) {
  // In the first case 320 pixels take 54 columns of 6 and 202 pixels take 16 rows of 13, both
  // rounded up. Centring gives column (80 - 54) / 2 = 13 and row (21 - 16) / 2 = 2. The last case
  // has room for 640 by 404 pixels but is refused for its 79 columns.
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

// What a terminal claims is believed only as far as a terminal can be: the
// image stays small enough to make, and its arithmetic in range.
TEST(ImageLayout, ClaimedSizesKeepTheImageBounded) {
  // A multiple of 0 stands for a claim that must give no image at all.
  struct Claim {
    TerminalSize size;
    int cellWidth, cellHeight;
    int multiple;
  };
  // clang-format off
  const std::vector<Claim> claims = {
      // No font has such cells: as if no size were told.
      {{80, 25}, 1000, 1000, 0},         {{80, 25}, 20000, 20000, 0},
      {{80, 25}, 99999999, 99999999, 0}, {{80, 25}, 1, 1, 0},
      {{80, 25}, -8, 16, 0},             {{80, 25}, 8, 513, 0},
      // The largest plausible cells: the image is capped.
      {{80, 25}, 512, 512, 12},
      // Cells beyond counting: as many as the largest terminal has.
      {{46341, 46341}, 512, 512, 12},    {{65535, 65535}, 2, 2, 5},
      {{30000, 30000}, 10, 20, 12},
  };
  // clang-format on
  for (const Claim& c : claims) {
    // At 12 the image is 3840 pixels wide, and 13 would make it 4160. The claim of 46341 columns
    // and rows matters because 46341 times itself is just beyond a 32-bit int.
    ImageLayout got = imageLayout(c.size, c.cellWidth, c.cellHeight);
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows) + " cells of " +
                 std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight));
    EXPECT_EQ(got.multiple, c.multiple);
    // The flag and the multiple must agree, so that callers can test either one.
    EXPECT_EQ(got.fits, c.multiple > 0);
    EXPECT_LE(got.width, largestImageSide);
    EXPECT_LE(got.height, largestImageSide);
    // These bounds hold for refused claims too, whose layout must therefore not keep values worked
    // out from the claimed size.
    EXPECT_LE(got.column + got.columns, largestTerminal.columns);
    // The image has to end at or above the first status row, or it would cover the text there.
    EXPECT_LE(got.row + got.rows, got.statusRow);
    EXPECT_LE(got.statusRow + statusTextRows, largestTerminal.rows);
  }
}

// xterm drops a sixel image larger than its limit: the picture stays within
// what the terminal told, or xterm's default where it told nothing.
TEST(ImageLayout, StaysWithinTheTerminalsImageLimit) {
  // A told size of 0 means that the terminal gave none for that side. The limit is what
  // imageLimit() must make of it, and the multiple is what imageLayout() must then choose.
  struct Case {
    ImageProtocol protocol;
    int toldWidth, toldHeight;
    ImageLimit limit;
    int multiple;  // 170x60 cells of 10x20 pixels
  };
  // clang-format off
  const std::vector<Case> cases = {
      {ImageProtocol::Sixel, 0, 0,         {1000, 1000}, 3},
      {ImageProtocol::Sixel, 2000, 2000,   {2000, 2000}, 5},
      {ImageProtocol::Sixel, 2000, 0,      {1000, 1000}, 3},
      {ImageProtocol::Sixel, 1000, 500,    {1000, 500},  2},
      {ImageProtocol::Sixel, 300, 300,     {300, 300},   0},
      {ImageProtocol::Sixel, 99999, 99999, {4096, 4096}, 5},
      {ImageProtocol::Kitty, 0, 0,         {4096, 4096}, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE((c.protocol == ImageProtocol::Sixel ? "sixel, told " : "kitty, told ") + std::to_string(c.toldWidth) +
                 "x" + std::to_string(c.toldHeight));
    ImageLimit limit = imageLimit(c.protocol, c.toldWidth, c.toldHeight);
    EXPECT_EQ(limit.width, c.limit.width);
    EXPECT_EQ(limit.height, c.limit.height);
    ImageLayout got = imageLayout({170, 60}, 10, 20, limit);
    EXPECT_EQ(got.multiple, c.multiple);
    // A limit below one multiple gives no image, and its size must still respect the limit.
    EXPECT_LE(got.width, limit.width);
    EXPECT_LE(got.height, limit.height);
  }
}

// The window's pixels where it tells plausible ones, else the terminal's
// answer, else (for images) the assumed size; never what an earlier size
// told.
TEST(CellSize, ComesFromWhatIsPlausible) {
  constexpr CellSize assumed{8, 16};
  // The window's pixels are divided by its cells: 640 / 80 = 8 and 400 / 25 = 16.
  EXPECT_EQ(windowCellSize(80, 25, 640, 400), (CellSize{8, 16}));
  EXPECT_EQ(windowCellSize(80, 25, 0, 0), CellSize{});
  // One cell of 65535 pixels is as implausible as no answer, and so is 65535 / 80 = 819 in the
  // next line.
  EXPECT_EQ(windowCellSize(1, 1, 65535, 65535), CellSize{});
  EXPECT_EQ(windowCellSize(80, 25, 65535, 65535), CellSize{});
  // Without columns or rows there is nothing to divide by, so the result must be the empty size.
  EXPECT_EQ(windowCellSize(0, 0, 640, 400), CellSize{});
  // More columns than pixels would give cells of width 0, which counts as no size.
  EXPECT_EQ(windowCellSize(65535, 65535, 640, 400), CellSize{});

  // The flag tells whether images are to be drawn. With it set, a missing or implausible size is
  // replaced by the assumed one; without it, the size stays empty.
  struct Case {
    CellSize window, answered;
    bool images;
    CellSize expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{10, 20}, {7, 14},           true,  {10, 20}},
      {{},       {7, 14},           true,  {7, 14}},
      {{},       {1000, 1000},      true,  assumed},
      {{},       {99999999, 14},    true,  assumed},
      {{},       {},                true,  assumed},
      {{},       {},                false, {}},
      {{},       {7, 14},           false, {7, 14}},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(chooseCellSize(c.window, c.answered, c.images, assumed), c.expected)
        << c.window.width << "x" << c.window.height << " from the window, " << c.answered.width << "x"
        << c.answered.height << " answered";
}

// A picture in which each row can be recognised: 13 is odd, so 13 * y modulo 256 is different for
// each of the 200 rows in column 0. The scaling test relies on this to find the source of an image
// row.
std::unique_ptr<graphics::DisplaySnapshot> pictureSnapshot() {
  auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
  snapshot->biosMode = graphics::biosGraphics256;
  snapshot->columns = 40;
  for (int y = 0; y < graphics::pixelHeight; ++y)
    for (int x = 0; x < graphics::pixelWidth; ++x)
      snapshot->pixels[static_cast<std::size_t>(y * graphics::pixelWidth + x)] =
          static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
  // The channels stay within the palette's range of 0 to 63. All 256 colours differ, since i / 4
  // and i % 64 together determine i, so a pixel decoded with a wrong index has a wrong colour.
  for (int i = 0; i < 256; ++i)
    snapshot->palette[static_cast<std::size_t>(i)] = {
        static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>((i * 5) % 64)};
  return snapshot;
}

TEST(ImageScaling, WholeMultipleAcrossAndFourToThreeDown) {
  auto snapshot = pictureSnapshot();
  for (int multiple : {1, 2, 3, 5}) {
    // The layout is just a starting point: the multiple and the sizes are overwritten below, so
    // that each multiple is tried whatever this terminal would have been given.
    ImageLayout layout = imageLayout({200, 80}, multiple == 5 ? 8 : 4, multiple == 5 ? 16 : 4);
    layout.multiple = multiple;
    layout.width = 320 * multiple;
    // The division rounds up, so a part of a row still gets one: 168 * 240 / 200 = 201.6 gives 202
    // rows, while five times that is exactly 1008.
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
      // From one image row to the next the source row stays or moves on by one, so that none is
      // skipped, repeated later or out of order.
      ASSERT_TRUE(sourceY == previous || sourceY == previous + 1) << "multiple " << multiple << " row " << y;
      previous = sourceY;
      ++rowsOf[static_cast<std::size_t>(sourceY)];
      // Across, each source pixel is simply repeated: at a multiple of 3, image columns 0 to 2
      // show pixel 0 and columns 3 to 5 pixel 1.
      for (int x = 0; x < layout.width; ++x)
        ASSERT_EQ(image[static_cast<std::size_t>(y * layout.width + x)],
                  snapshot->pixels[static_cast<std::size_t>(sourceY * 320 + x / multiple)])
            << "multiple " << multiple << " at " << x << "," << y;
    }
    // Row 167 is the last above the status rows: 21 text rows of 8 pixels make 168.
    EXPECT_EQ(previous, 167);
    for (int sourceY = 0; sourceY < 168; ++sourceY) {
      // A source row's share is 6/5 of the multiple, which is seldom whole. At a multiple of 3 it
      // is 3.6, so the row must appear 3 or 4 times; at 1 it appears once or twice.
      EXPECT_GE(rowsOf[static_cast<std::size_t>(sourceY)], multiple) << sourceY;
      EXPECT_LE(rowsOf[static_cast<std::size_t>(sourceY)], multiple + (multiple + 4) / 5) << sourceY;
    }
  }
}

TEST(ImageScreen, StatusRowsAreTextAndTheImageAreaIsBlank) {
  auto snapshot = pictureSnapshot();
  const char* status = "Delay Factor = 12";
  for (int i = 0; status[i]; ++i) {
    // The snapshot has 40 columns in this mode, so text row 21, the first status row, starts at
    // cell 21 * 40.
    snapshot->characters[static_cast<std::size_t>(21 * 40 + i)] = static_cast<std::uint8_t>(status[i]);
    snapshot->attributes[static_cast<std::size_t>(21 * 40 + i)] = 7;
  }
  // Text in the image rows is in its pixels already, not repeated as text.
  snapshot->characters[5 * 40] = 'X';
  // On this terminal the status text starts at row 21, column 13, the same place as in the first
  // layout case above, and the checks below look for it there.
  ImageLayout layout = imageLayout({80, 25}, 6, 13);
  CellGrid grid = renderImageScreen(*snapshot, {80, 25}, layout, ColorDepth::TrueColor, CharacterSet::utf8());
  std::string row;
  // The status string is 17 characters long, and each must stand in a terminal cell of its own.
  for (int column = 0; column < 17; ++column) row += static_cast<char>(grid.at(21, 13 + column).character);
  EXPECT_EQ(row, status);
  Rgb8 seven = imagePalette(*snapshot)[7];
  // Attribute 7 takes its colour from entry 7 of the picture's palette, so the text matches what
  // the same value looks like in the image.
  EXPECT_EQ(grid.at(21, 13).foreground, terminalColor(seven, ColorDepth::TrueColor));
  // The X set in text row 5 would show up here if the text of the image rows were copied to the
  // grid.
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
  // The decoder and the terminal both need the terminator to know where the image ends.
  EXPECT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\");
  // A byte of 0x80 or above could be read as an 8-bit control or as part of a UTF-8 character,
  // depending on the terminal.
  for (unsigned char byte : sixel) ASSERT_LT(byte, 0x80);

  // The decoder allocates both buffers and the caller owns them, hence the two calls of free() at
  // the end.
  unsigned char* pixels = nullptr;
  unsigned char* colours = nullptr;
  int width = 0, height = 0, count = 0;
  // The decoder takes a pointer to bytes that are not const, so it is given a copy of the string.
  std::vector<unsigned char> bytes(sixel.begin(), sixel.end());
  ASSERT_FALSE(SIXEL_FAILED(sixel_decode_raw(bytes.data(), static_cast<int>(bytes.size()), &pixels, &width, &height,
                                             &colours, &count, nullptr)));
  ASSERT_EQ(width, layout.width);
  ASSERT_EQ(height, layout.height);
  // Wrong pixels are counted and reported once, which also lets the test reach the release of the
  // buffers.
  long wrong = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    // Colours are compared, not indices, because the encoder may number its colour registers
    // differently from the palette.
    const Rgb8& want = palette[image[i]];
    const unsigned char* got = &colours[3 * pixels[i]];
    if (!closeTo(got[0], want.red) || !closeTo(got[1], want.green) || !closeTo(got[2], want.blue)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  std::free(pixels);
  std::free(colours);
}

// Each character adds six bits to the group, and a byte is taken out as soon as eight are there.
// For "TW", 19 and 22 give 12 bits with the value 1238; shifted right by 4 that is 77, the letter
// M, and four bits wait for the next character. Padding and other characters are skipped.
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
      // The cast keeps the low eight bits, so bits already taken out may stay in the group. They
      // move up and out of the unsigned value without harm.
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
  // The last two arguments are the number of the new image and that of the image it replaces: the
  // commands must name 2 when sending and 1 when deleting.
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
      // Comparing everything from here to the end of the string also proves that nothing follows
      // the deletion.
      EXPECT_EQ(kitty.substr(at), "\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
      break;
    }
    std::size_t end = kitty.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    // The body lies between the three bytes of the introducer and the terminator. The keys stand
    // before its semicolon, the base64 data after it.
    std::string body = kitty.substr(at + 3, end - at - 3);
    std::size_t semicolon = body.find(';');
    ASSERT_NE(semicolon, std::string::npos);
    controls.push_back(body.substr(0, semicolon));
    ASSERT_LE(body.size() - semicolon - 1, 4096u);
    payload += body.substr(semicolon + 1);
    at = end + 2;
  }
  // At least two chunks are needed for the checks below, which treat the first and the last as
  // different commands.
  ASSERT_GE(controls.size(), 2u);
  // The keys announce zlib-compressed 24-bit colour of 320 by 202 pixels. With q=2 the terminal
  // sends no answer, which would otherwise arrive among the typed keys.
  EXPECT_EQ(controls.front(), "a=T,f=24,o=z,s=320,v=202,i=2,p=1,C=1,q=2,m=1");
  for (std::size_t i = 1; i + 1 < controls.size(); ++i) EXPECT_EQ(controls[i], "m=1");
  EXPECT_EQ(controls.back(), "m=0");

  // The chunks are pieces of one base64 text, so they are joined before decoding, and the result
  // is one compressed stream.
  std::vector<unsigned char> packed = fromBase64(payload);
  std::vector<unsigned char> rgb(image.size() * 3);
  uLongf size = static_cast<uLongf>(rgb.size());
  // On entry the size is the room in the buffer, on return the number of bytes written; the next
  // check makes sure that the data fills the image exactly.
  ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  ASSERT_EQ(size, rgb.size());
  for (std::size_t i = 0; i < image.size(); ++i) {
    const Rgb8& want = palette[image[i]];
    // Kitty carries the full eight bits of each channel, so the colours must be equal, without the
    // tolerance that sixel needs.
    ASSERT_EQ(rgb[3 * i], want.red) << i;
    ASSERT_EQ(rgb[3 * i + 1], want.green) << i;
    ASSERT_EQ(rgb[3 * i + 2], want.blue) << i;
  }
}

// What a terminal shows of our image, in colours, at the image's own pixel
// coordinates: the bytes of ImageSender replayed as a terminal would
// (sixel images drawn at the cursor's cell row over what is there; kitty
// images transmitted, edited in place and shown again, deleted).
class ImageReplay {
 public:
  ImageReplay(ImageProtocol protocol, const ImageLayout& layout, int cellHeight)
      : protocol_(protocol), layout_(layout), cellHeight_(cellHeight) {}

  // Rows of the image that the last feed() wrote, and whether it sent the
  // whole image.
  int top = 0, bottom = 0;
  // True when one command replaced the whole image, as opposed to several bands that together
  // reach all its rows.
  bool whole = false;

  ::testing::AssertionResult feed(const std::string& bytes) {
    // The range starts out reversed, so that the first call of wrote() sets both ends. If nothing
    // is written, top stays at the image's height and bottom at 0.
    top = layout_.height, bottom = 0, whole = false;
    return protocol_ == ImageProtocol::Sixel ? feedSixel(bytes) : feedKitty(bytes);
  }

  // The first pixel that differs from the image of `expected`, or success.
  ::testing::AssertionResult shows(const std::vector<std::uint8_t>& expected, const ImagePalette& palette) const {
    if (shown_.empty()) return ::testing::AssertionFailure() << "no image shown";
    for (int y = 0; y < layout_.height; ++y)
      for (int x = 0; x < layout_.width; ++x) {
        std::size_t i = static_cast<std::size_t>(y * layout_.width + x);
        const Rgb8& want = palette[expected[i]];
        const Rgb8& got = shown_[i];
        // Sixel colours went through percentages and come back slightly off, so they are compared
        // within closeTo().
        bool same = protocol_ == ImageProtocol::Kitty
                        ? got == want
                        : closeTo(got.red, want.red) && closeTo(got.green, want.green) && closeTo(got.blue, want.blue);
        if (!same)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int{got.red} << ","
                                               << int{got.green} << "," << int{got.blue} << ", not " << int{want.red}
                                               << "," << int{want.green} << "," << int{want.blue};
      }
    return ::testing::AssertionSuccess();
  }

 private:
  // Widens the range to take in the rows from `from` up to but not including `to`. Bands of 0 to
  // 13 and 195 to 202 are recorded as 0 to 202, so the gap between them is not visible to the
  // test.
  void wrote(int from, int to) {
    top = std::min(top, from);
    bottom = std::max(bottom, to);
  }

  ::testing::AssertionResult feedSixel(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      // The length is set by %n, which sscanf reaches after it has matched the H. It would return
      // 2 even with another letter there, so a length still at 0 is what reveals a malformed move.
      int row = 0, column = 0, length = 0;
      if (std::sscanf(bytes.c_str() + at, "\x1b[%d;%dH%n", &row, &column, &length) != 2 || length == 0)
        return ::testing::AssertionFailure() << "no cursor move before the sixel image at " << at;
      at += static_cast<std::size_t>(length);
      if (bytes.compare(at, 2, "\x1bP") != 0) return ::testing::AssertionFailure() << "no sixel image at " << at;
      std::size_t end = bytes.find("\x1b\\", at);
      if (end == std::string::npos) return ::testing::AssertionFailure() << "a sixel image without its end";
      // The data given to the decoder includes the two bytes of the terminator.
      end += 2;
      if (column != layout_.column + 1) return ::testing::AssertionFailure() << "drawn at column " << column;
      std::vector<unsigned char> data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(end));
      unsigned char* pixels = nullptr;
      unsigned char* colours = nullptr;
      int width = 0, height = 0, count = 0;
      if (SIXEL_FAILED(sixel_decode_raw(data.data(), static_cast<int>(data.size()), &pixels, &width, &height, &colours,
                                        &count, nullptr)))
        return ::testing::AssertionFailure() << "sixel image does not decode";
      // Cursor rows count from 1 and layout rows from 0. With the image at row 2 and cells 13
      // pixels high, a move to row 4 gives (4 - 1 - 2) * 13 = 13 as the first pixel row of the
      // band.
      const int first = (row - 1 - layout_.row) * cellHeight_;
      // A band must span the full width and lie within the image. The outcome is kept until the
      // decoder's buffers are released, and the failure is returned after that.
      bool fits = width == layout_.width && first >= 0 && first + height <= layout_.height;
      if (fits) {
        // The first image makes the canvas; later bands overwrite their rows in it and leave the
        // others as they were.
        if (shown_.empty()) shown_.resize(static_cast<std::size_t>(layout_.width * layout_.height));
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            const unsigned char* c = &colours[3 * pixels[y * width + x]];
            shown_[static_cast<std::size_t>((first + y) * layout_.width + x)] = Rgb8{c[0], c[1], c[2]};
          }
        wrote(first, first + height);
        // One sixel image has to cover everything to count as whole.
        whole = whole || (first == 0 && height == layout_.height);
      }
      std::free(pixels);
      std::free(colours);
      if (!fits)
        return ::testing::AssertionFailure() << width << "x" << height << " sixel image at row " << row
                                             << " outside the image";
      at = end;
    }
    return ::testing::AssertionSuccess();
  }

  // Splits the part before the semicolon at its commas: "a=T,f=24" gives a with T and f with 24. A
  // key without an equals sign gets an empty value. Callers read absent keys with operator[],
  // which gives an empty string as well.
  static std::map<std::string, std::string> keysOf(const std::string& control) {
    std::map<std::string, std::string> keys;
    std::size_t at = 0;
    while (at < control.size()) {
      std::size_t comma = control.find(',', at);
      if (comma == std::string::npos) comma = control.size();
      std::string pair = control.substr(at, comma - at);
      std::size_t equals = pair.find('=');
      keys[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
      at = comma + 1;
    }
    return keys;
  }

  ::testing::AssertionResult feedKitty(const std::string& bytes) {
    std::size_t at = 0;
    // Holds the keys of a command's first chunk while more chunks are awaited. Empty means that
    // the next escape sequence begins a new command.
    std::map<std::string, std::string> command;
    std::string payload;
    while (at < bytes.size()) {
      if (bytes.compare(at, 3, "\x1b_G") == 0) {
        std::size_t end = bytes.find("\x1b\\", at);
        if (end == std::string::npos) return ::testing::AssertionFailure() << "a command without its end";
        std::string body = bytes.substr(at + 3, end - at - 3);
        at = end + 2;
        std::size_t semicolon = body.find(';');
        auto keys = keysOf(body.substr(0, semicolon));
        if (command.empty()) {
          command = keys;
        } else {
          // A new image's chunks carry m alone; an edit's say that they are
          // of an edit of frame 1 (kitty drops them otherwise).
          std::map<std::string, std::string> wanted{{"m", keys["m"]}};
          if (command["a"] == "f") wanted.insert({{"a", "f"}, {"r", "1"}, {"q", "2"}});
          if (keys != wanted) return ::testing::AssertionFailure() << "chunk keys " << body.substr(0, semicolon);
        }
        if (semicolon != std::string::npos) payload += body.substr(semicolon + 1);
        // While m is 1 the payload is just collected. A chunk with any other m, or with none as in
        // a deletion, completes the command and runs it.
        if (keys["m"] == "1") continue;
        ::testing::AssertionResult done = run(command, payload);
        if (!done) return done;
        // Both are emptied for the next command; otherwise its first chunk would be checked as a
        // continuation of this one.
        command.clear();
        payload.clear();
        continue;
      }
      // Cursor moves place the next image; the test's layout says where.
      if (bytes.compare(at, 2, "\x1b[") == 0) {
        std::size_t end = bytes.find_first_of("ABCDHJKm", at + 2);
        // Of the CSI sequences, cursor positioning is accepted alone; a clear or a colour change
        // among the image's bytes is a failure.
        if (end == std::string::npos || bytes[end] != 'H')
          return ::testing::AssertionFailure() << "unexpected bytes at " << at;
        at = end + 1;
        continue;
      }
      return ::testing::AssertionFailure() << "unexpected byte " << int{static_cast<unsigned char>(bytes[at])};
    }
    // The bytes ended after a chunk that announced another one.
    if (!command.empty()) return ::testing::AssertionFailure() << "a command cut off";
    return ::testing::AssertionSuccess();
  }

  // Decodes and decompresses a payload to exactly the given number of pixels. An empty result
  // stands for failure, whether of the stream itself or because its size is not three bytes per
  // pixel.
  std::vector<Rgb8> unpack(const std::string& payload, std::size_t pixels) {
    std::vector<unsigned char> packed = fromBase64(payload);
    std::vector<unsigned char> rgb(pixels * 3);
    uLongf size = static_cast<uLongf>(rgb.size());
    if (uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || size != rgb.size())
      return {};
    std::vector<Rgb8> out(pixels);
    for (std::size_t i = 0; i < pixels; ++i) out[i] = Rgb8{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return out;
  }

  ::testing::AssertionResult run(std::map<std::string, std::string>& keys, const std::string& payload) {
    const std::string action = keys["a"];
    const int id = std::atoi(keys["i"].c_str());
    // An answer from the terminal would come in as input, so each command must ask for silence.
    if (keys["q"] != "2") return ::testing::AssertionFailure() << "a command that the terminal answers";
    if (action == "T") {
      int width = std::atoi(keys["s"].c_str()), height = std::atoi(keys["v"].c_str());
      if (width != layout_.width || height != layout_.height || keys["f"] != "24" || keys["o"] != "z")
        return ::testing::AssertionFailure() << "image of " << width << "x" << height;
      std::vector<Rgb8> pixels = unpack(payload, static_cast<std::size_t>(width * height));
      if (pixels.empty()) return ::testing::AssertionFailure() << "image data does not unpack";
      // The image is kept under its number as well as shown, since later edits and frame changes
      // refer to it by that number.
      images_[id] = pixels;
      shownId_ = id;
      shown_ = pixels;
      wrote(0, height);
      whole = true;
    } else if (action == "f") {
      // An edit needs an image that was sent earlier and has not been deleted since.
      if (!images_.count(id)) return ::testing::AssertionFailure() << "edit of an unknown image " << id;
      int x = std::atoi(keys["x"].c_str()), y = std::atoi(keys["y"].c_str());
      int width = std::atoi(keys["s"].c_str()), height = std::atoi(keys["v"].c_str());
      // Edits must replace pixels in frame 1 and cover full rows. The copy below depends on this:
      // with x at 0 and the full width, the band is one unbroken stretch that starts at y * width.
      if (keys["r"] != "1" || keys["X"] != "1" || x != 0 || width != layout_.width || y < 0 || height <= 0 ||
          y + height > layout_.height)
        return ::testing::AssertionFailure() << "an edit outside the image's one frame";
      std::vector<Rgb8> pixels = unpack(payload, static_cast<std::size_t>(width * height));
      if (pixels.empty()) return ::testing::AssertionFailure() << "edit data does not unpack";
      std::copy(pixels.begin(), pixels.end(), images_[id].begin() + static_cast<std::ptrdiff_t>(y) * width);
      // Until it is made the current frame again, the edited image is not shown.
      if (id == shownId_) shown_.clear();
      // The rows count as written although the edit becomes visible with the frame change that
      // follows.
      wrote(y, y + height);
    } else if (action == "a") {
      if (keys["c"] != "1" || !images_.count(id)) return ::testing::AssertionFailure() << "bad frame change";
      shownId_ = id;
      // Takes a fresh copy from the store, which now contains the edits made since the image was
      // last shown.
      shown_ = images_[id];
    } else if (action == "d") {
      if (keys["d"] == "A") images_.clear();
      if (keys["d"] == "I") images_.erase(id);
      // Deleting a replaced image leaves the screen alone, because the number shown is already
      // that of the new one. Deleting the image that is shown blanks it.
      if (!images_.count(shownId_)) shown_.clear(), shownId_ = 0;
    } else {
      return ::testing::AssertionFailure() << "unknown action " << action;
    }
    return ::testing::AssertionSuccess();
  }

  ImageProtocol protocol_;
  ImageLayout layout_;
  int cellHeight_;
  // The pixels now visible, row by row at the image's own size. Empty means that no image is
  // shown, which shows() reports as a failure.
  std::vector<Rgb8> shown_;
  // Kitty images by number, kept until they are deleted. Sixel has no such store and draws
  // straight into shown_.
  std::map<int, std::vector<Rgb8>> images_;
  // Number of the kitty image on the screen, or 0 for none.
  int shownId_ = 0;
};

// A protocol with a terminal size and cell size, from which the layout and so the multiple follow.
struct BandCase {
  const char* name;
  ImageProtocol protocol;
  TerminalSize size;
  int cellWidth, cellHeight;
};

class ChangedBands : public ::testing::TestWithParam<BandCase> {};

// Over seeded random changes (a few pixels, a line across, pixels in two
// rows far apart, now and then a colour), the image that the updates leave
// on the terminal is the snapshot's, and what was sent for a change is the
// band of its rows (whole cell rows for sixel), not the image.
TEST_P(ChangedBands, LeaveTheImageOfTheSnapshot) {
  const BandCase& c = GetParam();
  ImageLayout layout = imageLayout(c.size, c.cellWidth, c.cellHeight);
  // Without a fitting image the steps below would have nothing to compare.
  ASSERT_TRUE(layout.fits);
  auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
  snapshot->biosMode = graphics::biosGraphics256;
  snapshot->columns = 40;
  for (int i = 0; i < 256; ++i)
    snapshot->palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4),
                                                      static_cast<std::uint8_t>((i * 7) % 64)};
  // The sender remembers what it sent and the replay what it shows, so each non-empty update must
  // be fed, in order, for the two to stay in step.
  ImageSender sender(c.protocol);
  ImageReplay terminal(c.protocol, layout, c.cellHeight);
  std::vector<std::uint8_t> image;
  // The fixed seed makes a failing step number repeatable.
  std::mt19937 random(42);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
  auto set = [&](int x, int y) {
    snapshot->pixels[static_cast<std::size_t>(y * graphics::pixelWidth + x)] = static_cast<std::uint8_t>(1 + below(255));
  };
  const int fullHeight = 240 * layout.multiple;
  // The first image row of a source row, rounded up: at a multiple of 1, source row 1 starts at
  // 1.2 and so at image row 2, and source row 10 at 12. Source row 168 gives 202, the end of the
  // image.
  auto firstImageRow = [&](int sourceRow) {
    return (sourceRow * fullHeight + graphics::pixelHeight - 1) / graphics::pixelHeight;
  };

  ASSERT_TRUE(terminal.feed(sender.update(*snapshot, layout, c.cellHeight)));
  ASSERT_TRUE(terminal.whole);
  for (int step = 1; step <= 60; ++step) {
    // The range starts out empty. A last row still at -1 after the changes means that no row of
    // the image was touched.
    int first = imageSourceRows, last = -1;
    auto mark = [&](int y) { first = std::min(first, y), last = std::max(last, y); };
    bool colours = false;
    switch (step % 5) {
      case 0: case 1: {
        // The margin of 8 keeps the whole patch of 8 by 8 pixels inside the picture and above the
        // status rows.
        int x = below(graphics::pixelWidth - 8), y = below(imageSourceRows - 8);
        for (int i = 0; i < 6; ++i) {
          // The offset is drawn once and kept, because the row that is set must also be the row
          // that is marked.
          int dy = below(8);
          set(x + below(8), y + dy);
          mark(y + dy);
        }
        break;
      }
      case 2: {
        int y = below(imageSourceRows);
        for (int x = 0; x < graphics::pixelWidth; ++x) set(x, y);
        mark(y);
        break;
      }
      case 3: {
        // One row lies among the first ten and one among the last ten, so a band that covers both
        // is nearly the whole image.
        int a = below(10), b = imageSourceRows - 1 - below(10);
        set(below(graphics::pixelWidth), a);
        set(below(graphics::pixelWidth), b);
        mark(a), mark(b);
        break;
      }
      default:
        // This holds at steps 4, 24 and 44. The other steps that come here change the status rows
        // alone, and nothing is to be sent for them.
        if (step % 20 == 4) {
          snapshot->palette[static_cast<std::size_t>(below(256))] = {static_cast<std::uint8_t>(below(64)), 0, 63};
          colours = true;
        }
        // Below the image: the status rows, which are text.
        set(below(graphics::pixelWidth), imageSourceRows + below(graphics::pixelHeight - imageSourceRows));
        break;
    }
    const bool changed = colours || last >= 0;
    // Asked before update(), which takes the snapshot as sent; afterwards there would be no
    // difference left to report.
    EXPECT_EQ(sender.changed(*snapshot, layout), changed) << "step " << step;
    std::string bytes = sender.update(*snapshot, layout, c.cellHeight);
    if (!changed) {
      EXPECT_EQ(bytes, "") << "step " << step;
      continue;
    }
    ASSERT_TRUE(terminal.feed(bytes)) << "step " << step;
    // The expected image is scaled anew from the snapshot, so rows that the update wrongly left
    // out show as differences.
    scaleImage(*snapshot, layout, image);
    ASSERT_TRUE(terminal.shows(image, imagePalette(*snapshot))) << "step " << step;
    if (colours) {
      EXPECT_TRUE(terminal.whole) << "step " << step << ": a new colour reaches every row";
      continue;
    }
    // The rows of the changed source rows, widened to whole cells for sixel.
    int top = firstImageRow(first), bottom = std::min(firstImageRow(last + 1), layout.height);
    if (c.protocol == ImageProtocol::Sixel) {
      // A sixel image can start at a cell row and nowhere between. With cells 13 pixels high, a
      // band from 12 to 15 becomes 0 to 26; the lower end is cut at the image's height.
      top = top / c.cellHeight * c.cellHeight;
      bottom = std::min((bottom + c.cellHeight - 1) / c.cellHeight * c.cellHeight, layout.height);
    }
    EXPECT_EQ(terminal.top, top) << "step " << step;
    EXPECT_EQ(terminal.bottom, bottom) << "step " << step;
    // A band smaller than the image must not have been sent as a whole image.
    EXPECT_FALSE(terminal.whole && bottom - top < layout.height) << "step " << step;
  }
  // After the screen was cleared the image is sent whole again.
  sender.forget();
  // The snapshot has not changed since the last update, so the difference reported here comes from
  // forget() alone.
  EXPECT_TRUE(sender.changed(*snapshot, layout));
  ASSERT_TRUE(terminal.feed(sender.update(*snapshot, layout, c.cellHeight)));
  EXPECT_TRUE(terminal.whole);
}

// The names tell the multiple that the layout reaches: 120 by 50 cells of 6x13 hold 640 by 404
// pixels above the status rows, so twice, and 100 by 40 cells of 10x20 three times.
const BandCase bandCases[] = {
    {"SixelOnce", ImageProtocol::Sixel, {80, 25}, 6, 13},
    {"SixelTwice", ImageProtocol::Sixel, {120, 50}, 6, 13},
    {"KittyOnce", ImageProtocol::Kitty, {80, 25}, 6, 13},
    {"KittyThrice", ImageProtocol::Kitty, {100, 40}, 10, 20},
};

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Updates, ChangedBands, ::testing::ValuesIn(bandCases),
                         [](const ::testing::TestParamInfo<BandCase>& test) { return std::string(test.param.name); });

}  // namespace
