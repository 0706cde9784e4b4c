// Shared by the graphics tests: the machine reset of ProgramFixture, the
// error stop caught with the screen as it stood at the report, and the lit
// pixels read back.
#pragma once

#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "runtime/os_services.h"
#include "support/program_fixture.h"

namespace graphics_test {

using Pixel = std::pair<int, int>;

struct ErrorStop {
  testing_support::RunResult result;
  std::string screen;         // every cell, row after row, while the report is shown
  std::uint8_t biosMode = 0;  // the mode at the report
  graphics::GraphicsState state;
  std::string exitMessage;
};

struct ConsoleResetCall {
  int columns, rows;
  graphics::ScreenMode mode;
  friend bool operator==(const ConsoleResetCall&, const ConsoleResetCall&) = default;
};

inline std::vector<ConsoleResetCall>& consoleResets() {
  static std::vector<ConsoleResetCall> calls;
  return calls;
}

inline void recordConsoleReset(std::uint8_t columns, std::uint8_t rows, graphics::ScreenMode mode) {
  consoleResets().push_back({columns, rows, mode});
  console::resetConsole(columns, rows, mode);
}

class GraphicsFixture : public testing_support::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    graphics::setConsoleReset(&recordConsoleReset);
    consoleResets().clear();
  }
  void TearDown() override {
    graphics::setConsoleReset(&console::resetConsole);
    ProgramFixture::TearDown();
  }

  static std::string screenText() {
    auto& d = graphics::display();
    std::string text;
    for (int row = 0; row < d.rows(); ++row)
      for (int column = 0; column < d.columns(); ++column) text += static_cast<char>(d.cellCharacter(row, column));
    return text;
  }

  // Runs body up to its error stop; the key that the stop waits for is given
  // after the screen has been read.
  ErrorStop runToErrorStop(const std::function<void()>& body) {
    ErrorStop stop;
    script({testing_support::Action{[&stop] {
              stop.screen = screenText();
              stop.biosMode = graphics::display().biosMode();
              stop.state = graphics::graphicsState();
            }},
            testing_support::key(' ')});
    stop.result = run(body);
    stop.exitMessage = runtime::os::exitMessage();
    return stop;
  }

  static void expectReport(const ErrorStop& stop, const std::string& message) {
    EXPECT_TRUE(stop.result.exited);
    EXPECT_EQ(stop.result.status, 1);
    EXPECT_TRUE(std::regex_match(stop.exitMessage,
                                 std::regex(message + " in module KOVRANT  at address [0-9A-F]{4}:[0-9A-F]{4}")))
        << stop.exitMessage;
    EXPECT_NE(stop.screen.find(stop.exitMessage), std::string::npos) << stop.screen;
  }

  // Ordered by x, then y.
  static std::vector<Pixel> litPixels() {
    std::vector<Pixel> lit;
    for (int x = 0; x < graphics::pixelWidth; ++x)
      for (int y = 0; y < graphics::pixelHeight; ++y)
        if (graphics::display().pixel(x, y) != 0) lit.emplace_back(x, y);
    return lit;
  }

  // The figure's own set-up: 320x200, the drawing area above the status
  // rows, world -1..1 with y upward.
  static void programScreen() {
    graphics::setScreenMode(graphics::ScreenMode::Graphics256);
    graphics::setViewport(0, 0, 319, 165);
    graphics::setWorldWindow(-1, -1, 1, 1);
  }
};

}  // namespace graphics_test
