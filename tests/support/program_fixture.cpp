#include "program_fixture.h"

#include "console/console.h"
#include "console/layers.h"
#include "console/line_input.h"
#include "console/test_hooks.h"
#include "figure/figure.h"
#include "graphics/screen.h"
#include "graphics/test_hooks.h"
#include "runtime/program_end.h"
#include "runtime/test_hooks.h"

namespace testing_support {

void ProgramFixture::SetUp() {
  console::connectLayers();
  runtime::resetRunForTest();
  graphics::resetScreenForTest();
  console::resetLineInputForTest();
  figure::figureState() = figure::FigureState{};
  bellsAtStart_ = runtime::os::bellCount();
  environment_.setClock([this] {
    long t = clock_ % (24L * 3600 * 100);
    return runtime::TimeOfDay{static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60),
                              static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
  });
  frontEnd_.emplace(environment_, [this] { onIdle(); });
}

void ProgramFixture::TearDown() {
  frontEnd_.reset();
  runtime::resetRunForTest();
}

void ProgramFixture::setStandardStreams(bool inputIsConsole, bool outputIsConsole) {
  environment_.setStandardStreams(inputIsConsole, outputIsConsole);
  runtime::os::detectStandardStreams();
}

void ProgramFixture::script(std::initializer_list<Step> steps) {
  for (const Step& step : steps) script(step);
}

void ProgramFixture::script(const Step& step) {
  if (step.kind == Step::Kind::Text) {
    for (char ch : step.text) steps_.push_back(Key{{static_cast<std::uint8_t>(ch), 0}});
    return;
  }
  steps_.push_back(step);
}

void ProgramFixture::onIdle() {
  ++idles_;
  while (!steps_.empty()) {
    Step& step = steps_.front();
    if (step.kind == Step::Kind::Idle) {
      if (step.idle-- > 0) return;
      steps_.pop_front();
      continue;
    }
    if (step.kind == Step::Kind::Action) {
      auto run = std::move(step.action);
      steps_.pop_front();
      run();
      continue;
    }
    if (step.kind == Step::Kind::Paste) {
      std::string text = std::move(step.text);
      steps_.pop_front();
      for (char ch : text) {
        auto character = static_cast<std::uint8_t>(ch);
        if (!runtime::keyboard().pushKey({character, static_cast<std::uint8_t>(character == 13 ? 28 : 0)})) ++refused_;
      }
      return;
    }
    runtime::KeyCode code = step.key;
    steps_.pop_front();
    if (!runtime::keyboard().pushKey(code)) ++refused_;
    return;
  }
  throw ScriptEnd{};
}

RunResult ProgramFixture::run(const std::function<void()>& body) {
  RunResult result;
  try {
    bool returned = false;
    // Not the front end's run, which would ask the world for the standard
    // streams again: they stay as the test set them, also after a reset.
    result.status = runtime::runProgram([&] {
      body();
      returned = true;
    });
    result.exited = !returned;
  } catch (const ScriptEnd&) {
    // Also from the error stop's key wait.
    result.scriptEnded = true;
  }
  return result;
}

RunResult ProgramFixture::runProgram() {
  return run([] { figure::runFigureProgram(); });
}

void ProgramFixture::setClockHundredths(long hundredths) { clock_ = hundredths; }
void ProgramFixture::advanceClock(long hundredths) { clock_ += hundredths; }

std::string ProgramFixture::rowText(int row) const {
  auto& d = graphics::display();
  std::string text;
  for (int column = 0; column < d.columns(); ++column) text += static_cast<char>(d.cellCharacter(row - 1, column));
  return text;
}

std::string ProgramFixture::textAt(int row, int column, int length) const {
  return rowText(row).substr(column - 1, length);
}

std::uint8_t ProgramFixture::attributeAt(int row, int column) const {
  return graphics::display().cellAttribute(row - 1, column - 1);
}

std::uint8_t ProgramFixture::pixel(int x, int y) const { return graphics::display().pixel(x, y); }

std::uint32_t ProgramFixture::bells() const { return runtime::os::bellCount() - bellsAtStart_; }

}  // namespace testing_support
