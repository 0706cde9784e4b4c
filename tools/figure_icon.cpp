// Draws the program's icon at build time: the figure program draws the
// figure of the preset answers for a number of horizontal cycles into the
// display model, as --snapshot does, and the figure's part of the picture
// is scaled to a square PNG.
//
//   figure_icon OUTPUT.png SIZE RATIO PHASE PERIOD CYCLES
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/layers.h"
#include "figure/drawing_limit.h"
#include "figure/presets.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "runtime/numbers.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"

namespace {

// The figure's viewport in the 320x200 picture.
constexpr int figureWidth = 320;
constexpr int figureHeight = 166;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

bool drawFigure(float ratio, float phase, int period, int cycles) {
  figure::PresetAnswers answers;
  answers.frequencyRatio = ratio;
  answers.initialPhase = phase;
  answers.colorCyclePeriod = static_cast<std::int16_t>(period);
  answers.startSpeed = 'U';
  figure::DrawingLimit limit;
  limit.cycles = cycles;
  bool drawn = false;
  int status = runtime::runProgram([&] {
    console::connectLayers();
    runtime::setFloatingPointEnvironment();
    runtime::recordStartState();
    graphics::adoptStartupMode();
    figure::setPresetAnswers(answers);
    drawn = figure::drawFigureUntil(limit);
  });
  if (status == 0 && drawn) return true;
  std::fprintf(stderr, "figure_icon: the program ended before drawing\n");
  return false;
}

// One icon pixel: the lit picture pixels under it, by the area they cover,
// in their mean colour. A line of one picture pixel is drawn at full
// strength however far the picture is shrunk.
std::vector<Rgba> scaleFigure(const graphics::DisplaySnapshot& picture, int size) {
  const double margin = size * 0.06;
  const double inner = size - 2 * margin;
  const double sx = figureWidth / inner, sy = figureHeight / inner;
  const double gain = std::max(1.0, std::min(sx, sy));
  const double radius = size * 0.18;
  std::vector<Rgba> out(static_cast<std::size_t>(size) * size);
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      // A dark tile with rounded corners.
      double cx = std::clamp(ox + 0.5, radius, size - radius), cy = std::clamp(oy + 0.5, radius, size - radius);
      double outside = std::hypot(ox + 0.5 - cx, oy + 0.5 - cy) - radius;
      double tile = std::clamp(0.5 - outside, 0.0, 1.0);
      double red = 12, green = 12, blue = 24;

      double x0 = (ox - margin) * sx, x1 = (ox + 1 - margin) * sx;
      double y0 = (oy - margin) * sy, y1 = (oy + 1 - margin) * sy;
      double lit = 0, area = 0, sr = 0, sg = 0, sb = 0;
      for (int y = static_cast<int>(std::floor(y0)); y < std::ceil(y1); ++y) {
        for (int x = static_cast<int>(std::floor(x0)); x < std::ceil(x1); ++x) {
          double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) *
                     (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
          area += w;
          if (x < 0 || y < 0 || x >= figureWidth || y >= figureHeight) continue;
          std::uint8_t index = picture.pixels[static_cast<std::size_t>(y) * graphics::pixelWidth + x];
          if (index == 0) continue;
          graphics::Rgb6 c = picture.palette[index];
          lit += w;
          sr += w * graphics::intensity8(c.red);
          sg += w * graphics::intensity8(c.green);
          sb += w * graphics::intensity8(c.blue);
        }
      }
      if (lit > 0) {
        double t = std::min(1.0, lit / area * gain);
        red += t * (sr / lit - red);
        green += t * (sg / lit - green);
        blue += t * (sb / lit - blue);
      }
      auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
      out[static_cast<std::size_t>(oy) * size + ox] = {byte(red), byte(green), byte(blue), byte(tile * 255)};
    }
  }
  return out;
}

bool writePng(const std::string& path, const std::vector<Rgba>& pixels, int size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
      png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels[static_cast<std::size_t>(y) * size]));
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  static_assert(sizeof(Rgba) == 4);
  if (argc != 7) {
    std::fprintf(stderr, "usage: figure_icon OUTPUT.png SIZE RATIO PHASE PERIOD CYCLES\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "figure_icon: size %s out of 16..1024\n", argv[2]);
    return 2;
  }
  const int cycles = std::atoi(argv[6]);
  if (cycles < 1) {
    std::fprintf(stderr, "figure_icon: cycles %s not a positive number\n", argv[6]);
    return 2;
  }
  if (!drawFigure(std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr), std::atoi(argv[5]), cycles)) return 1;
  auto picture = std::make_unique<graphics::DisplaySnapshot>();
  graphics::display().snapshot(*picture);
  if (picture->biosMode != graphics::biosGraphics256) {
    std::fprintf(stderr, "figure_icon: the program did not reach the drawing\n");
    return 1;
  }
  if (!writePng(argv[1], scaleFigure(*picture, size), size)) {
    std::fprintf(stderr, "figure_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
