// The picture that the window must show, for the end-to-end tests: runs the
// real program headless with the keys that the test typed into the window,
// renders the model through the window's own rendering and scaling, and
// compares that with a screenshot of the window.
//
//   window_reference compare SHOT.ppm [--save EXPECTED.ppm] STEP...
//   window_reference colours SHOT.ppm
//   window_reference terminal SHOT.ppm --cells COLUMNSxROWS --cell WIDTHxHEIGHT --protocol sixel|kitty
//                    [--save EXPECTED.ppm] STEP...
//   window_reference canvas SHOT.ppm [--save EXPECTED.ppm] STEP...
//
// `canvas` compares the web page's canvas: at the picture's own size
// (640x400 text, 320x200 graphics) pixel for pixel; at any other size (a
// screenshot of the canvas as the page shows it) as nearest-neighbour
// scaling, where each shown pixel must have the colour of one of the
// picture's pixels that it covers: sharp, in place, no blending.
//
// `terminal` compares the image that the terminal front end shows in a
// terminal of that many cells of that size (the screenshot of its whole
// text area, no border) with the model's picture at the same scale, within
// the image limit of a terminal of that protocol that tells none. Sixel
// colours are percentages, so a channel may be off by up to 2.
//
// A STEP is text:CHARACTERS, enter, space, key:CHARACTER,SCAN (one key code)
// or idle:N (N more empty polls of the keyboard before the next step); one
// that starts with -- is an option of the program's command line (the
// answers given before the run, --ratio=1.5), read as the program reads it.
// The screenshot is a binary PPM of the whole window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "console/layers.h"
#include "figure/figure.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "platform/headless/headless_front_end.h"
#include "platform/picture/picture.h"
#include "platform/terminal/pixel_picture.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
#include "support/scripted_environment.h"

namespace {

using platform::window::Argb;

struct Image {
  int width = 0, height = 0;
  std::vector<Argb> pixels;
};

bool readPpm(const std::string& path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  if (magic != "P6") return false;
  int values[3];
  for (int& value : values) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> value;
  }
  in.get();
  if (!in || values[2] != 255) return false;
  image.width = values[0];
  image.height = values[1];
  std::vector<unsigned char> bytes(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return false;
  image.pixels.resize(bytes.size() / 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = platform::window::argb(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
  return true;
}

void writePpm(const std::string& path, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  for (Argb p : image.pixels) {
    char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
    out.write(rgb, 3);
  }
}

struct Stop {};

// Runs the program until the steps are used up.
bool runSteps(const std::vector<std::string>& steps) {
  std::deque<runtime::KeyCode> keys;
  std::deque<long> idles;  // idle polls before each key; -1 ends
  long pendingIdle = 0;
  std::vector<std::string_view> options;
  for (const std::string& step : steps) {
    if (step.rfind("--", 0) == 0) {
      options.push_back(step);
    } else if (step.rfind("text:", 0) == 0) {
      for (char ch : step.substr(5)) {
        keys.push_back(runtime::KeyCode{static_cast<std::uint8_t>(ch), 0});
        idles.push_back(pendingIdle);
        pendingIdle = 0;
      }
    } else if (step == "enter" || step == "space" || step.rfind("key:", 0) == 0) {
      runtime::KeyCode code{13, 28};
      if (step == "space") code = {32, 57};
      if (step[0] == 'k') {
        unsigned character = 0, scan = 0;
        if (std::sscanf(step.c_str(), "key:%u,%u", &character, &scan) != 2 || character > 255 || scan > 255) {
          std::cerr << "window_reference: bad step " << step << '\n';
          return false;
        }
        code = {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
      }
      keys.push_back(code);
      idles.push_back(pendingIdle);
      pendingIdle = 0;
    } else if (step.rfind("idle:", 0) == 0) {
      pendingIdle += std::atol(step.c_str() + 5);
    } else {
      std::cerr << "window_reference: unknown step " << step << '\n';
      return false;
    }
  }
  const cli::CommandLine line = cli::parseCommandLine(options);
  if (line.action != cli::CommandLine::Action::Run) {
    std::cerr << "window_reference: options not for a run: " << line.error << '\n';
    return false;
  }
  figure::setPresetAnswers(line.answers);

  // A line being typed takes its last characters in when it finds no key
  // after them: let the program see the keyboard empty before stopping it.
  long finalIdle = std::max(pendingIdle, 2L);

  // The console both, as the front ends' runs have them.
  testing_support::ScriptedEnvironment world;
  platform::headless::HeadlessFrontEnd frontEnd(world, [&] {
    if (!keys.empty()) {
      if (idles.front()-- > 0) return;
      idles.pop_front();
      runtime::keyboard().pushKey(keys.front());
      keys.pop_front();
      return;
    }
    if (finalIdle-- > 0) return;
    throw Stop{};
  });
  try {
    console::connectLayers();
    runtime::setFloatingPointEnvironment();
    runtime::recordStartState();
    graphics::adoptStartupMode();
    // With the end's clean-up: the screen a front end shows last is the one
    // given back.
    frontEnd.run(figure::runFigureProgram);
  } catch (const Stop&) {
  }
  return true;
}

// The moments a front end may have caught: the blink phases of the text
// mode; in the drawing, the figure in whichever of its colours is current.
void candidateMoments(const graphics::DisplaySnapshot& snapshot,
                      std::vector<std::unique_ptr<graphics::DisplaySnapshot>>& candidates,
                      std::vector<platform::window::BlinkPhase>& phases) {
  if (snapshot.biosMode == graphics::biosGraphics256) {
    for (int colour = 16; colour <= 33; ++colour) {
      auto variant = std::make_unique<graphics::DisplaySnapshot>(snapshot);
      for (auto& p : variant->pixels)
        if (p >= 16 && p <= 33) p = static_cast<std::uint8_t>(colour);
      candidates.push_back(std::move(variant));
      phases.push_back({});
    }
  } else {
    for (bool cursor : {true, false})
      for (bool text : {true, false}) {
        candidates.push_back(std::make_unique<graphics::DisplaySnapshot>(snapshot));
        phases.push_back({cursor, text});
      }
  }
}

// The whole window: black round the letterboxed picture.
Image windowImage(const platform::window::Picture& picture, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, platform::window::argb(0, 0, 0));
  platform::window::Rect r = platform::window::fitFourByThree(width, height);
  platform::window::Scaler scaler;
  scaler.scale(picture, r.width, r.height, &image.pixels[static_cast<std::size_t>(r.y) * width + r.x], width);
  return image;
}

long countDifferences(const Image& a, const Image& b, int& firstX, int& firstY) {
  long count = 0;
  firstX = firstY = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * a.width + x;
      if ((a.pixels[i] & 0xFFFFFF) == (b.pixels[i] & 0xFFFFFF)) continue;
      if (count++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  return count;
}

// The picture of the moment (of the cursor's and the text's blinks) that
// comes closest to the screenshot: `expectedFor` turns the window's
// picture into the image to compare, `count` counts the differences.
struct Closest {
  long differences = -1;
  int firstX = -1, firstY = -1;
  Image image;
};
template <typename Expected, typename Count>
bool closestMoment(const std::string& shotPath, const std::vector<std::string>& steps, Image& shot, Closest& closest,
                   Expected expectedFor, Count count) {
  if (!readPpm(shotPath, shot)) {
    std::cerr << "window_reference: cannot read " << shotPath << '\n';
    return false;
  }
  if (!runSteps(steps)) return false;
  auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
  graphics::display().snapshot(*snapshot);
  std::vector<std::unique_ptr<graphics::DisplaySnapshot>> candidates;
  std::vector<platform::window::BlinkPhase> phases;
  candidateMoments(*snapshot, candidates, phases);

  platform::window::Picture picture;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    platform::window::renderPicture(*candidates[i], phases[i], picture);
    Image expected = expectedFor(picture);
    int x, y;
    long differences = count(expected, shot, x, y);
    if (closest.differences < 0 || differences < closest.differences) {
      closest.differences = differences;
      closest.image = std::move(expected);
      closest.firstX = x;
      closest.firstY = y;
    }
  }
  return true;
}

int report(const Closest& closest, const Image& shot, const std::string& how) {
  if (closest.differences == 0) {
    std::cout << "window_reference: all " << shot.pixels.size() << " pixels match (" << shot.width << 'x' << shot.height
              << how << ")\n";
    return 0;
  }
  std::cout << "window_reference: " << closest.differences << " of " << shot.pixels.size() << " pixels differ ("
            << shot.width << 'x' << shot.height << how << "), first at (" << closest.firstX << ", " << closest.firstY
            << ")\n";
  return 1;
}

int compare(const std::string& shotPath, const std::string& savePath, const std::vector<std::string>& steps) {
  Image shot;
  Closest closest;
  if (!closestMoment(
          shotPath, steps, shot, closest,
          [&](const platform::window::Picture& picture) { return windowImage(picture, shot.width, shot.height); },
          countDifferences))
    return 2;
  if (!savePath.empty()) writePpm(savePath, closest.image);
  return report(closest, shot, "");
}

Image pictureImage(const platform::window::Picture& picture) {
  Image image;
  image.width = picture.width;
  image.height = picture.height;
  for (std::uint8_t index : picture.indices) image.pixels.push_back(picture.colours[index]);
  return image;
}

// Shown pixels whose colour is that of none of the picture's pixels under
// them. At the picture's own size that is a plain comparison.
long countScaledDifferences(const Image& picture, const Image& shot, int& firstX, int& firstY) {
  long count = 0;
  firstX = firstY = -1;
  for (int y = 0; y < shot.height; ++y) {
    const int top = static_cast<int>(static_cast<long>(y) * picture.height / shot.height);
    const int bottom = static_cast<int>((static_cast<long>(y + 1) * picture.height - 1) / shot.height);
    for (int x = 0; x < shot.width; ++x) {
      const int left = static_cast<int>(static_cast<long>(x) * picture.width / shot.width);
      const int right = static_cast<int>((static_cast<long>(x + 1) * picture.width - 1) / shot.width);
      const Argb got = shot.pixels[static_cast<std::size_t>(y) * shot.width + x] & 0xFFFFFF;
      bool found = false;
      for (int sy = top; sy <= bottom && !found; ++sy)
        for (int sx = left; sx <= right && !found; ++sx)
          found = (picture.pixels[static_cast<std::size_t>(sy) * picture.width + sx] & 0xFFFFFF) == got;
      if (found) continue;
      if (count++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  return count;
}

// The picture scaled by its pixel centres, to look at beside a screenshot.
Image nearestScaled(const Image& picture, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int sx = static_cast<int>((2L * x + 1) * picture.width / (2L * width));
      int sy = static_cast<int>((2L * y + 1) * picture.height / (2L * height));
      image.pixels.push_back(picture.pixels[static_cast<std::size_t>(sy) * picture.width + sx]);
    }
  return image;
}

int compareCanvas(const std::string& shotPath, const std::string& savePath, const std::vector<std::string>& steps) {
  Image shot;
  Closest closest;
  if (!closestMoment(shotPath, steps, shot, closest, pictureImage, countScaledDifferences)) return 2;
  // A screenshot smaller than the picture would drop rows or columns.
  if (shot.width < closest.image.width || shot.height < closest.image.height) {
    std::cout << "window_reference: the canvas (" << shot.width << 'x' << shot.height
              << ") is smaller than the picture (" << closest.image.width << 'x' << closest.image.height << ")\n";
    return 1;
  }
  const bool ownSize = shot.width == closest.image.width && shot.height == closest.image.height;
  if (!savePath.empty())
    writePpm(savePath, ownSize ? closest.image : nearestScaled(closest.image, shot.width, shot.height));
  return report(
      closest, shot,
      ownSize ? ""
              : " as " + std::to_string(closest.image.width) + "x" + std::to_string(closest.image.height) + " scaled");
}

int compareTerminal(const std::string& shotPath, int columns, int rows, int cellWidth, int cellHeight,
                    platform::terminal::ImageProtocol protocol, const std::string& savePath,
                    const std::vector<std::string>& steps) {
  Image shot;
  if (!readPpm(shotPath, shot)) {
    std::cerr << "window_reference: cannot read " << shotPath << '\n';
    return 2;
  }
  if (!runSteps(steps)) return 2;
  auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
  graphics::display().snapshot(*snapshot);
  namespace terminal = platform::terminal;
  terminal::ImageLayout layout =
      terminal::imageLayout({columns, rows}, cellWidth, cellHeight, terminal::imageLimit(protocol, 0, 0));
  if (!layout.fits || snapshot->biosMode != graphics::biosGraphics256) {
    std::cout << "window_reference: no image in that terminal\n";
    return 1;
  }
  const int left = layout.column * cellWidth, top = layout.row * cellHeight;
  if (left + layout.width > shot.width || top + layout.height > shot.height) {
    std::cout << "window_reference: the screenshot (" << shot.width << 'x' << shot.height << ") is too small\n";
    return 1;
  }
  long best = -1, bestFigure = 0;
  int bestX = -1, bestY = -1;
  Image bestImage;
  for (int colour = 16; colour <= 33; ++colour) {
    auto variant = std::make_unique<graphics::DisplaySnapshot>(*snapshot);
    for (auto& p : variant->pixels)
      if (p >= 16 && p <= 33) p = static_cast<std::uint8_t>(colour);
    std::vector<std::uint8_t> indices;
    terminal::scaleImage(*variant, layout, indices);
    terminal::ImagePalette palette = terminal::imagePalette(*variant);
    Image expected;
    expected.width = layout.width;
    expected.height = layout.height;
    long differences = 0, figure = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < layout.height; ++y)
      for (int x = 0; x < layout.width; ++x) {
        std::uint8_t index = indices[static_cast<std::size_t>(y * layout.width + x)];
        terminal::Rgb8 want = palette[index];
        expected.pixels.push_back(platform::window::argb(want.red, want.green, want.blue));
        if (index != 0) ++figure;
        Argb got = shot.pixels[static_cast<std::size_t>((top + y) * shot.width + left + x)];
        auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
        if (near(got >> 16 & 0xFF, want.red) && near(got >> 8 & 0xFF, want.green) && near(got & 0xFF, want.blue))
          continue;
        if (differences++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    if (best < 0 || differences < best) {
      best = differences;
      bestFigure = figure;
      bestX = firstX;
      bestY = firstY;
      bestImage = std::move(expected);
    }
  }
  // Around the image, above the status rows, the background alone: no
  // image left from before a resize.
  const terminal::Rgb8 background = terminal::imagePalette(*snapshot)[0];
  long strays = 0;
  for (int y = 0; y < std::min(layout.statusRow * cellHeight, shot.height); ++y)
    for (int x = 0; x < std::min(columns * cellWidth, shot.width); ++x) {
      if (x >= left && x < left + layout.width && y >= top && y < top + layout.height) continue;
      Argb got = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
      auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
      if (!near(got >> 16 & 0xFF, background.red) || !near(got >> 8 & 0xFF, background.green) ||
          !near(got & 0xFF, background.blue))
        ++strays;
    }
  if (!savePath.empty()) writePpm(savePath, bestImage);
  if (strays > 0) {
    std::cout << "window_reference: " << strays << " pixels around the image are not the background\n";
    return 1;
  }
  if (best == 0) {
    std::cout << "window_reference: all " << bestImage.pixels.size() << " pixels of the " << layout.width << 'x'
              << layout.height << " image at (" << left << ", " << top << ") match, " << bestFigure
              << " of them the figure's\n";
    return 0;
  }
  std::cout << "window_reference: " << best << " of " << bestImage.pixels.size() << " image pixels differ, first at ("
            << bestX << ", " << bestY << ") of the image at (" << left << ", " << top << ")\n";
  return 1;
}

int colours(const std::string& shotPath) {
  Image shot;
  if (!readPpm(shotPath, shot)) {
    std::cerr << "window_reference: cannot read " << shotPath << '\n';
    return 2;
  }
  std::map<Argb, long> counts;
  for (Argb p : shot.pixels) ++counts[p & 0xFFFFFF];
  for (auto [colour, count] : counts)
    std::cout << (colour >> 16 & 0xFF) << ',' << (colour >> 8 & 0xFF) << ',' << (colour & 0xFF) << ' ' << count << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "colours") return colours(args[1]);
  if (args.size() >= 2 && args[0] == "compare") {
    std::string save;
    std::size_t next = 2;
    if (args.size() >= 4 && args[2] == "--save") {
      save = args[3];
      next = 4;
    }
    return compare(args[1], save, std::vector<std::string>(args.begin() + static_cast<long>(next), args.end()));
  }
  if (args.size() >= 2 && args[0] == "canvas") {
    std::string save;
    std::size_t next = 2;
    if (args.size() >= 4 && args[2] == "--save") {
      save = args[3];
      next = 4;
    }
    return compareCanvas(args[1], save, std::vector<std::string>(args.begin() + static_cast<long>(next), args.end()));
  }
  if (args.size() >= 8 && args[0] == "terminal" && args[2] == "--cells" && args[4] == "--cell" &&
      args[6] == "--protocol" && (args[7] == "sixel" || args[7] == "kitty")) {
    int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
    if (std::sscanf(args[3].c_str(), "%dx%d", &columns, &rows) != 2 ||
        std::sscanf(args[5].c_str(), "%dx%d", &cellWidth, &cellHeight) != 2) {
      std::cerr << "window_reference: bad size\n";
      return 2;
    }
    const auto protocol =
        args[7] == "sixel" ? platform::terminal::ImageProtocol::Sixel : platform::terminal::ImageProtocol::Kitty;
    std::string save;
    std::size_t next = 8;
    if (args.size() >= 10 && args[8] == "--save") {
      save = args[9];
      next = 10;
    }
    return compareTerminal(args[1], columns, rows, cellWidth, cellHeight, protocol, save,
                           std::vector<std::string>(args.begin() + static_cast<long>(next), args.end()));
  }
  std::cerr << "usage: window_reference compare SHOT.ppm [--save EXPECTED.ppm] STEP...\n"
               "       window_reference colours SHOT.ppm\n"
               "       window_reference terminal SHOT.ppm --cells CxR --cell WxH --protocol sixel|kitty\n"
               "                        [--save EXPECTED.ppm] STEP...\n"
               "       window_reference canvas SHOT.ppm [--save EXPECTED.ppm] STEP...\n";
  return 2;
}
