// Drives the real program through the machine model: scripted keys, a
// settable clock, and the screen read back as cells and pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/display_adapter.h"
#include "platform/headless/headless_front_end.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "support/scripted_environment.h"

namespace testing_support {

// Thrown at an empty key test when the script has nothing more to give: the
// test has seen what it wanted and stops the program there.
struct ScriptEnd {};

struct Key {
  runtime::KeyCode code;
};
inline Key key(std::uint8_t character, std::uint8_t scan = 0) { return Key{{character, scan}}; }
inline Key extended(std::uint8_t scan) { return Key{{0, scan}}; }
inline const Key enter{{13, 28}};
inline const Key escape{{27, 1}};
inline const Key backspace{{8, 14}};
inline const Key ctrlBreak{{0, 0}};

// Let the program find the keyboard empty this many more times first.
struct Idle {
  long times;
};
// Run an action on the program thread when the script reaches it.
struct Action {
  std::function<void()> run;
};
// Keys that arrive all at once, as a front end delivers a paste or a burst
// of typing: pushed together the next time the program finds the buffer
// empty. A character 13 is Enter.
struct Paste {
  std::string text;
};

// One entry of a key script: a key, a text typed key by key (each pushed
// when the program finds the buffer empty), a paste, idle polls or an
// action.
struct Step {
  enum class Kind { Key, Text, Paste, Idle, Action };
  Step(Key k) : kind(Kind::Key), key(k.code) {}
  Step(std::string t) : kind(Kind::Text), text(std::move(t)) {}
  Step(const char* t) : kind(Kind::Text), text(t) {}
  Step(Paste p) : kind(Kind::Paste), text(std::move(p.text)) {}
  Step(Idle i) : kind(Kind::Idle), idle(i.times) {}
  Step(Action a) : kind(Kind::Action), action(std::move(a.run)) {}
  Kind kind;
  runtime::KeyCode key{};
  std::string text;
  long idle = 0;
  std::function<void()> action;
};

struct RunResult {
  bool exited = false;  // the program ended itself (status below)
  int status = 0;
  bool scriptEnded = false;  // stopped by the test when the script ran out
};

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Queue keys: a std::string types each of its characters.
  void script(std::initializer_list<Step> steps);
  void script(const Step& step);

  // Runs body (the real program by default) on this thread until it ends or
  // the script runs out.
  RunResult run(const std::function<void()>& body);
  RunResult runProgram();

  // The settable clock, in hundredths of a second since midnight.
  void setClockHundredths(long hundredths);
  void advanceClock(long hundredths);
  // The run's environment: the clock above, and what a test scripts (a
  // monotonic clock and sleep, a redirected standard input).
  ScriptedEnvironment& environment() { return environment_; }
  // Whether standard input and output are the console, from now on (the
  // console both, unless set).
  void setStandardStreams(bool inputIsConsole, bool outputIsConsole);
  // From now on the script is left alone: nothing is pushed at the empty key
  // tests, and the key waits block (for keys from a thread of the test's).
  void stopScript() { frontEnd_->setIdle({}); }

  // The screen, 1-based as the console counts.
  std::string rowText(int row) const;  // whole row as characters
  std::string textAt(int row, int column, int length) const;
  std::uint8_t attributeAt(int row, int column) const;
  std::uint8_t pixel(int x, int y) const;
  long idleCount() const { return idles_; }
  std::uint32_t bells() const;
  // Keys that a paste or a push could not hand over (the buffer was full).
  long keysRefused() const { return refused_; }

 private:
  void onIdle();
  std::deque<Step> steps_;
  long idles_ = 0;
  long refused_ = 0;
  long clock_ = 12 * 3600 * 100;
  std::uint32_t bellsAtStart_ = 0;
  ScriptedEnvironment environment_;
  std::optional<platform::headless::HeadlessFrontEnd> frontEnd_;
};

}  // namespace testing_support
