// How long the terminal front end's loop is busy making one image of the
// figure (scaling and encoding), by protocol and scale: the time it reads
// no keys while an image is made. The program thread never waits for it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/terminal/pixel_picture.h"

namespace {

using namespace platform::terminal;

// A figure-like picture: a Lissajous curve in one colour on black, and the
// colour table of the drawing.
std::unique_ptr<graphics::DisplaySnapshot> figureSnapshot() {
  auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
  snapshot->biosMode = graphics::biosGraphics256;
  for (int degree = 0; degree < 720 * 8; ++degree) {
    double angle = degree / 8.0 * 3.141592653589793 / 180;
    int x = static_cast<int>(159.5 + 159 * std::sin(angle));
    int y = static_cast<int>(82.5 - 82 * std::sin(1.5 * angle + 3.141592653589793 / 2));
    snapshot->pixels[static_cast<std::size_t>(y * graphics::pixelWidth + x)] =
        static_cast<std::uint8_t>(16 + degree / 360 % 18);
  }
  for (int i = 16; i < 34; ++i)
    snapshot->palette[static_cast<std::size_t>(i)] = {63, static_cast<std::uint8_t>(i * 2), 0};
  return snapshot;
}

// The scale: 1, 2 or 3 times 320 across, in terminals just wide enough.
ImageLayout layoutFor(int multiple) {
  return multiple == 3 ? imageLayout({120, 60}, 8, 16) : imageLayout({80, 60}, 4 * multiple, 16);
}

// Scaling and encoding one image, as the front end does for each frame.
template <typename Encode>
void encodeFigure(benchmark::State& state, Encode encode) {
  auto snapshot = figureSnapshot();
  ImageLayout layout = layoutFor(static_cast<int>(state.range(0)));
  ImagePalette palette = imagePalette(*snapshot);
  std::vector<std::uint8_t> image;
  std::size_t bytes = 0;
  for (auto _ : state) {
    scaleImage(*snapshot, layout, image);
    std::string out = encode(image, layout, palette);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["multiple"] = layout.multiple;
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Sixel(benchmark::State& state) {
  encodeFigure(state,
               [](const std::vector<std::uint8_t>& image, const ImageLayout& layout, const ImagePalette& palette) {
                 return encodeSixel(image, layout.width, layout.height, palette);
               });
}

void BM_Kitty(benchmark::State& state) {
  encodeFigure(state,
               [](const std::vector<std::uint8_t>& image, const ImageLayout& layout, const ImagePalette& palette) {
                 return encodeKitty(image, layout.width, layout.height, palette, 1, 2);
               });
}

BENCHMARK(BM_Sixel)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kitty)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
