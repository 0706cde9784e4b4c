// Converts console fonts (PSF1 or PSF2, already decompressed) into the C++
// glyph tables of the display, indexed by the PC character set. Each PC code
// is looked up through the fonts' Unicode tables; the first font in the list
// that has the character supplies its glyph, so later fonts only fill gaps.
//
//   font_converter OUTPUT.cpp --8x8 FONT... --8x16 FONT...

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "graphics/pc_charset.h"

namespace {

struct Font {
  std::string name;
  int height = 0;
  int width = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // one byte per scan line
  std::map<char32_t, int> glyphOf;                // first glyph for each code point
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "font_converter: %s\n", message.c_str());
  std::exit(1);
}

std::string baseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint32_t little32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

void readGlyphs(Font& font, const std::vector<std::uint8_t>& data, std::size_t offset, std::size_t count,
                std::size_t bytesPerGlyph) {
  if (font.width != 8) fail(font.name + ": glyphs are " + std::to_string(font.width) + " pixels wide, not 8");
  if (bytesPerGlyph != static_cast<std::size_t>(font.height))
    fail(font.name + ": unexpected glyph size " + std::to_string(bytesPerGlyph));
  if (data.size() < offset + count * bytesPerGlyph) fail(font.name + ": file ends inside the glyphs");
  for (std::size_t i = 0; i < count; ++i) {
    auto first = data.begin() + static_cast<std::ptrdiff_t>(offset + i * bytesPerGlyph);
    font.glyphs.emplace_back(first, first + static_cast<std::ptrdiff_t>(bytesPerGlyph));
  }
}

void note(Font& font, char32_t codePoint, int glyph) { font.glyphOf.emplace(codePoint, glyph); }

// PSF1: 16-bit code points per glyph; 0xFFFE starts a combining sequence,
// 0xFFFF ends the glyph's list.
void readPsf1(Font& font, const std::vector<std::uint8_t>& data) {
  std::uint8_t mode = data[2];
  font.height = data[3];
  font.width = 8;
  std::size_t count = (mode & 0x01) ? 512 : 256;
  readGlyphs(font, data, 4, count, font.height);
  if (!(mode & 0x02)) fail(font.name + ": no Unicode table");
  std::size_t at = 4 + count * font.height;
  for (std::size_t glyph = 0; glyph < count; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at + 2 > data.size()) fail(font.name + ": Unicode table ends early");
      std::uint16_t value = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE)
        inSequence = true;
      else if (!inSequence)
        note(font, value, static_cast<int>(glyph));
    }
  }
}

// PSF2: UTF-8 per glyph; 0xFE starts a sequence, 0xFF ends the list.
void readPsf2(Font& font, const std::vector<std::uint8_t>& data) {
  if (data.size() < 32) fail(font.name + ": header cut short");
  std::uint32_t headerSize = little32(data, 8);
  std::uint32_t flags = little32(data, 12);
  std::uint32_t count = little32(data, 16);
  std::uint32_t bytesPerGlyph = little32(data, 20);
  font.height = static_cast<int>(little32(data, 24));
  font.width = static_cast<int>(little32(data, 28));
  readGlyphs(font, data, headerSize, count, bytesPerGlyph);
  if (!(flags & 0x01)) fail(font.name + ": no Unicode table");
  std::size_t at = headerSize + static_cast<std::size_t>(count) * bytesPerGlyph;
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at >= data.size()) fail(font.name + ": Unicode table ends early");
      std::uint8_t lead = data[at];
      if (lead == 0xFF) {
        ++at;
        break;
      }
      if (lead == 0xFE) {
        inSequence = true;
        ++at;
        continue;
      }
      int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (at + length > data.size()) fail(font.name + ": Unicode table ends early");
      char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
      for (int i = 1; i < length; ++i) codePoint = codePoint << 6 | (data[at + i] & 0x3F);
      at += length;
      if (!inSequence) note(font, codePoint, static_cast<int>(glyph));
    }
  }
}

Font readFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Font font;
  font.name = baseName(path);
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04)
    readPsf1(font, data);
  else if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86)
    readPsf2(font, data);
  else
    fail(path + " is not a PSF font");
  return font;
}

// Code points that fonts may carry instead of the one the character set
// names: the same pointer shapes under their geometric-shapes names.
char32_t alias(char32_t codePoint) {
  switch (codePoint) {
    case U'\u25BA': return U'\u25B6';
    case U'\u25C4': return U'\u25C0';
    default: return 0;
  }
}

using Bitmap = std::vector<std::uint8_t>;

struct Candidate {
  const Bitmap* glyph = nullptr;
  char32_t as = 0;  // the code point found in the font
};

struct Choice {
  Bitmap glyph;
  std::string source;
};

using Candidates = std::vector<std::array<Candidate, 256>>;  // per font, per PC code

char32_t pcCodePoint(int code) {
  char32_t codePoint = graphics::pcToUnicode(static_cast<std::uint8_t>(code));
  if (codePoint == U'\uFFFD') fail("the C library cannot convert PC code " + std::to_string(code));
  return codePoint;
}

std::string codeText(int code) {
  char text[40];
  std::snprintf(text, sizeof text, "U+%04X (PC code %d)", static_cast<unsigned>(pcCodePoint(code)), code);
  return text;
}

Candidates candidates(const std::vector<Font>& fonts) {
  Candidates result(fonts.size());
  for (std::size_t f = 0; f < fonts.size(); ++f)
    for (int code = 0; code < 256; ++code) {
      char32_t codePoint = pcCodePoint(code);
      for (char32_t wanted : {codePoint, alias(codePoint)}) {
        auto found = wanted ? fonts[f].glyphOf.find(wanted) : fonts[f].glyphOf.end();
        if (found == fonts[f].glyphOf.end()) continue;
        result[f][code] = {&fonts[f].glyphs[static_cast<std::size_t>(found->second)], wanted};
        break;
      }
    }
  return result;
}

std::string sourceText(const Font& font, const Candidate& candidate, int code) {
  if (candidate.as == pcCodePoint(code)) return font.name;
  char text[16];
  std::snprintf(text, sizeof text, " as U+%04X", static_cast<unsigned>(candidate.as));
  return font.name + text;
}

// Console fonts fold characters that they lack onto similar glyphs (double
// box lines onto single ones, a triangle onto an arrow), and the 8-line ones
// even carry wrong pictures for some letters. A glyph that its font also
// gives to a code that should look different is therefore not trusted while
// another font offers that code. `distinct(a, b)` says whether codes a and b
// should look different.
template <typename Distinct>
bool folded(const std::array<Candidate, 256>& font, int code, Distinct distinct) {
  for (int other = 0; other < 256; ++other)
    if (other != code && font[other].glyph && *font[other].glyph == *font[code].glyph && distinct(code, other))
      return true;
  return false;
}

template <typename Distinct>
const Candidate* choose(const std::vector<Font>& fonts, const Candidates& all, int code, Distinct distinct,
                        std::size_t& from) {
  for (std::size_t f = 0; f < fonts.size(); ++f)
    if (all[f][code].glyph && !folded(all[f], code, distinct)) {
      from = f;
      return &all[f][code];
    }
  return nullptr;
}

const Candidate* firstOffered(const std::vector<Font>& fonts, const Candidates& all, int code, std::size_t& from) {
  for (std::size_t f = 0; f < fonts.size(); ++f)
    if (all[f][code].glyph) {
      from = f;
      return &all[f][code];
    }
  return nullptr;
}

std::array<Choice, 256> choose8x16(const std::vector<Font>& fonts) {
  Candidates all = candidates(fonts);
  std::array<Choice, 256> chosen;
  for (int code = 0; code < 256; ++code) {
    std::size_t from = 0;
    // Without a reference, every pair of codes counts as distinct; codes that
    // truly look alike (the blanks) end up with the first font that has them.
    const Candidate* pick = choose(
        fonts, all, code, [](int, int) { return true; }, from);
    if (!pick) pick = firstOffered(fonts, all, code, from);
    if (!pick) fail("no 8x16 font has " + codeText(code));
    chosen[code] = {*pick->glyph, sourceText(fonts[from], *pick, code)};
  }
  return chosen;
}

bool greek(char32_t codePoint) { return codePoint >= 0x370 && codePoint <= 0x3FF; }

// The 8x16 choice is the reference for which codes look alike. A code that
// no 8-line font shows well takes its 8x16 glyph with each pair of scan
// lines merged.
std::array<Choice, 256> choose8x8(const std::vector<Font>& fonts, const std::array<Choice, 256>& tall) {
  Candidates all = candidates(fonts);
  auto distinct = [&tall](int a, int b) { return tall[a].glyph != tall[b].glyph; };
  std::array<Choice, 256> chosen;
  for (int code = 0; code < 256; ++code) {
    std::size_t from = 0;
    if (greek(pcCodePoint(code))) {
      // The 8-line fonts draw other characters in their Greek slots.
    } else if (const Candidate* pick = choose(fonts, all, code, distinct, from)) {
      chosen[code] = {*pick->glyph, sourceText(fonts[from], *pick, code)};
      continue;
    }
    Bitmap halved(8);
    for (int line = 0; line < 8; ++line) halved[line] = tall[code].glyph[2 * line] | tall[code].glyph[2 * line + 1];
    chosen[code] = {halved, tall[code].source + ", halved"};
  }
  return chosen;
}

void checkHeights(const std::vector<Font>& fonts, int height) {
  for (const Font& font : fonts)
    if (font.height != height)
      fail(font.name + " is 8x" + std::to_string(font.height) + ", not 8x" + std::to_string(height));
}

void writeTable(std::FILE* out, const char* type, const char* name, const std::array<Choice, 256>& glyphs) {
  std::fprintf(out, "constexpr %s %s[256] = {\n", type, name);
  for (int code = 0; code < 256; ++code) {
    std::fprintf(out, "    %s{", type);
    for (std::size_t line = 0; line < glyphs[code].glyph.size(); ++line)
      std::fprintf(out, "%s0x%02X", line ? ", " : "", glyphs[code].glyph[line]);
    std::fprintf(out, "},  // %3d U+%04X %s\n", code, static_cast<unsigned>(pcCodePoint(code)),
                 glyphs[code].source.c_str());
  }
  std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) fail("usage: font_converter OUTPUT.cpp --8x8 FONT... --8x16 FONT...");
  std::string output = argv[1];
  std::vector<Font> fonts8, fonts16;
  std::vector<Font>* into = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string argument = argv[i];
    // clang-format off
    if (argument == "--8x8") into = &fonts8;
    else if (argument == "--8x16") into = &fonts16;
    else if (!into) fail("font " + argument + " given before --8x8 or --8x16");
    else into->push_back(readFont(argument));
    // clang-format on
  }
  if (fonts8.empty() || fonts16.empty()) fail("both an 8x8 and an 8x16 font are needed");

  std::string temporary = output + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) fail("cannot write " + temporary);
  std::fprintf(out, "// Generated at build time by font_converter; do not edit.\n");
  std::fprintf(out, "#include \"graphics/font.h\"\n\nnamespace graphics {\n\nnamespace {\n\n");
  checkHeights(fonts8, 8);
  checkHeights(fonts16, 16);
  std::array<Choice, 256> tall = choose8x16(fonts16);
  writeTable(out, "Glyph8x8", "font8x8", choose8x8(fonts8, tall));
  writeTable(out, "Glyph8x16", "font8x16", tall);
  std::fprintf(out, "}  // namespace\n\n");
  std::fprintf(out, "const Glyph8x8& glyph8x8(std::uint8_t code) { return font8x8[code]; }\n");
  std::fprintf(out, "const Glyph8x16& glyph8x16(std::uint8_t code) { return font8x16[code]; }\n\n");
  std::fprintf(out, "}  // namespace graphics\n");
  if (std::fclose(out) != 0) fail("cannot write " + temporary);
  if (std::rename(temporary.c_str(), output.c_str()) != 0) fail("cannot rename " + temporary);
  return 0;
}
