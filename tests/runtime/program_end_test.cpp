/*
 * Checks the ways a run can end, by run-time error, break, normal end or end request, and what
 * remains afterwards: exit status, error number, exit message and screen. A test may queue a
 * script of actions and keys before it calls run with the program body. An action placed ahead of
 * a key looks at the screen while the run waits for that key, and copies what it sees into locals
 * that are checked once the run is over. With an empty script a key wait shows up as a run that
 * did not exit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>

#include "graphics/display_adapter.h"
#include "graphics/screen.h"
#include "graphics/test_hooks.h"
#include "runtime/keyboard.h"
#include "runtime/os_services.h"
#include "runtime/program_end.h"
#include "support/program_fixture.h"

namespace {

using testing_support::Action;
using testing_support::key;
using testing_support::ProgramFixture;
using testing_support::RunResult;

const std::string prompt = "Hit any key to return to system";
// Group 1 is the message and group 2 the offset; the segment has to be four hex digits but is not
// captured. regex_match covers the whole text, so trailing blanks must be removed from a screen
// row first.
const std::regex reportPattern("(.+) in module KOVRANT  at address [0-9A-F]{4}:([0-9A-F]{4})");

// Zero characters count as blanks too, so an untouched row and a row of spaces both become the
// empty string.
std::string withoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// The mask is needed because %04X sets a minimum width, not a maximum: 0x12345 would print five
// digits, and gives 2345 here.
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

class ProgramEnd : public ProgramFixture {
 protected:
  // Rows count from 1 here, while cursor positions count from 0: the row read as row(8) is the one
  // where cursorRow() gives 7.
  std::string row(int r) const { return withoutTrailingBlanks(rowText(r)); }
  // Looks at one row at a time, so text that wraps onto the next row is not found.
  bool screenShows(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (rowText(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The buffer's contents without asking the script for more.
  bool keysWaiting() {
    stopScript();
    return runtime::keyboard().hasKey();
  }
};

TEST_F(ProgramEnd, ErrorStopReportsPromptsWaitsForAKeyAndFails) {
  unsigned markedLine = 0;
  bool waited = false;
  std::string reportRow, gapRow, promptRow;
  int cursorRow = -1, cursorColumn = -1;
  // The action runs when the key wait turns to the script, after the report and prompt are
  // written. The x behind it then ends the wait.
  script({Action{[&] {
            waited = true;
            reportRow = row(6);
            gapRow = row(7);
            promptRow = row(8);
            cursorRow = graphics::display().cursorRow();
            cursorColumn = graphics::display().cursorColumn();
          }},
          key('x')});
  RunResult result = run([&] {
    // Counted from 1 this is row 5. The report starts on the row below, 6, then come an empty row
    // and the prompt in row 8.
    graphics::display().setCursorPosition(4, 10);
    // This call and the assignment below must stay on adjacent lines: __LINE__ - 1 has to give the
    // line of the mark, or the offset check fails.
    runtime::markCallSite();
    markedLine = __LINE__ - 1;  // the line of the mark
    runtime::raiseRunTimeError(runtime::ErrorCode::Overflow);
  });

  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(runtime::errorState(), 6);
  // Fatal, because without the wait the strings copied by the action are empty and the checks
  // below would mean nothing.
  ASSERT_TRUE(waited) << "no key wait after the report";
  std::smatch parts;
  // parts keeps iterators into reportRow, so that string must stay unchanged while the groups are
  // read.
  ASSERT_TRUE(std::regex_match(reportRow, parts, reportPattern)) << reportRow;
  EXPECT_EQ(parts[1].str(), "Overflow");
  // The offset names the marked call site.
  EXPECT_EQ(parts[2].str(), hex4(markedLine));
  EXPECT_EQ(gapRow, "");
  EXPECT_EQ(promptRow, prompt);
  EXPECT_EQ(cursorRow, 7);
  EXPECT_EQ(cursorColumn, static_cast<int>(prompt.size()));
  // After the key: a line break, and the text screen left as it was.
  EXPECT_EQ(graphics::display().cursorRow(), 8);
  EXPECT_EQ(graphics::display().cursorColumn(), 0);
  EXPECT_EQ(row(6), reportRow);
  EXPECT_EQ(row(8), prompt);
  EXPECT_EQ(runtime::os::exitMessage(), reportRow);
}

TEST_F(ProgramEnd, KeysTypedBeforeThePromptDoNotEndTheWait) {
  bool waited = false;
  script({Action{[&] { waited = true; }}, key('k')});
  RunResult result = run([] {
    // These keys are already in the buffer when the error comes. If one of them ended the wait,
    // the script would not be asked and waited would stay false.
    for (std::uint8_t ch : {'a', 'b', 'c'}) runtime::keyboard().pushKey({ch, 0});
    runtime::raiseRunTimeError(runtime::ErrorCode::DivisionByZero);
  });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(waited) << "a key typed before the prompt ended the wait";
  // Nothing may be left over: the three early keys were discarded and k was used up by the wait.
  EXPECT_FALSE(keysWaiting());
}

TEST_F(ProgramEnd, WithoutTheConsoleThereIsNoPromptAndNoWait) {
  struct Case {
    bool inputIsConsole, outputIsConsole;
  };
  const Case cases[] = {{false, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inputIsConsole) + "/" + std::to_string(c.outputIsConsole));
    // The fixture's set-up runs once for the whole test, so screen and end state are cleared for
    // each pass. Otherwise a report from the previous case could satisfy the checks.
    graphics::resetScreenForTest();
    runtime::resetProgramEnd();
    setStandardStreams(c.inputIsConsole, c.outputIsConsole);
    // An empty script: a key wait would stop the run with ScriptEnd.
    RunResult result = run([] {
      // Here the cursor is already in column 0 of row 3, counted from 1, and the report still goes
      // one row down, to row 4.
      graphics::display().setCursorPosition(2, 0);
      runtime::raiseRunTimeError(runtime::ErrorCode::IllegalFunctionCall);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    std::smatch parts;
    std::string report = row(4);
    ASSERT_TRUE(std::regex_match(report, parts, reportPattern)) << report;
    EXPECT_EQ(parts[1].str(), "Illegal function call");
    EXPECT_FALSE(screenShows(prompt));
    EXPECT_EQ(runtime::os::exitMessage(), report);
  }
}

TEST_F(ProgramEnd, ErrorMessages) {
  struct Case {
    std::uint16_t code;
    const char* message;
  };
  // Numbers without a message of their own share one text, among them 0 and the state that a break
  // leaves.
  const Case cases[] = {
      {5, "Illegal function call"}, {6, "Overflow"},
      {7, "Out of memory"},         {11, "Division by zero"},
      {14, "Out of string space"},  {62, "Input past end of file"},
      {0, "Unprintable error"},     {1, "Unprintable error"},
      {99, "Unprintable error"},    {runtime::breakErrorState, "Unprintable error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(runtime::errorMessage(c.code), c.message);
  }
  // Segment and offset are both padded to four digits, so 0x42 appears as 0042.
  EXPECT_EQ(runtime::reportLine(6, {0x1A2B, 0x42}), "Overflow in module KOVRANT  at address 1A2B:0042");
  EXPECT_EQ(runtime::reportLine(11, {0xFFFF, 0}), "Division by zero in module KOVRANT  at address FFFF:0000");
}

TEST_F(ProgramEnd, AnUnknownErrorNumberStillStopsTheRun) {
  setStandardStreams(false, false);
  // The cast makes a value for which the message table has no text. The number is still recorded
  // unchanged, and just the message falls back.
  RunResult result = run([] { runtime::raiseRunTimeError(static_cast<runtime::ErrorCode>(99)); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(runtime::errorState(), 99);
  EXPECT_EQ(runtime::os::exitMessage().rfind("Unprintable error in module KOVRANT  at address ", 0), 0u);
}

TEST_F(ProgramEnd, BreakWritesAtTheCursorPromptsAndEndsWell) {
  std::string typedRow, promptRow;
  script({Action{[&] {
            typedRow = row(10);
            promptRow = row(11);
          }},
          key('x')});
  RunResult result = run([] {
    graphics::display().setCursorPosition(9, 0);
    // Teletype output moves the cursor along, so the break text continues directly after the typed
    // characters instead of starting a new row as an error report does.
    for (char ch : std::string("? 12")) graphics::display().writeTeletype(static_cast<std::uint8_t>(ch));
    runtime::breakStop();
  });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runtime::errorState(), runtime::breakErrorState);
  EXPECT_EQ(typedRow, "? 12*Break*");
  EXPECT_EQ(promptRow, prompt);
  // The exit message holds the break text alone, without the input that shares its row on the
  // screen.
  EXPECT_EQ(runtime::os::exitMessage(), "*Break*");
}

TEST_F(ProgramEnd, BreakDiscardsWaitingKeys) {
  // Without the console there is no key wait that could take the two keys, so the empty buffer at
  // the end is the work of breakStop itself.
  setStandardStreams(false, false);
  RunResult result = run([] {
    runtime::keyboard().pushKey({'a', 0});
    runtime::keyboard().pushKey({'b', 0});
    runtime::breakStop();
  });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(keysWaiting());
}

TEST_F(ProgramEnd, EndProgramLeavesQuietly) {
  RunResult result = run([] {
    graphics::display().setCursorPosition(3, 3);
    runtime::endProgram();
  });
  EXPECT_TRUE(result.exited) << "the run waited for a key";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runtime::errorState(), 0);
  EXPECT_EQ(runtime::os::exitMessage(), "");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << "row " << r;
}

TEST_F(ProgramEnd, AnErrorInTheGraphicsModeIsShownBeforeTheTextModeComesBack) {
  std::uint8_t modeDuringWait = 0;
  bool promptShown = false;
  // The mode has to be read during the wait: once run returns, the text mode is back and the
  // graphics screen with the prompt can no longer be observed.
  script({Action{[&] {
            modeDuringWait = graphics::display().biosMode();
            promptShown = screenShows(prompt);
          }},
          key(' ')});
  RunResult result = run([] {
    graphics::setScreenMode(graphics::ScreenMode::Graphics256);
    runtime::raiseRunTimeError(runtime::ErrorCode::Overflow);
  });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(modeDuringWait, graphics::biosGraphics256);
  EXPECT_TRUE(promptShown);
  EXPECT_EQ(graphics::display().biosMode(), graphics::biosText80);
}

TEST_F(ProgramEnd, AnEndRequestEndsTheRunAtTheNextKeyTest) {
  long tests = 0;
  script({testing_support::Idle{3}, Action{[] { runtime::os::requestProgramEnd(); }}, testing_support::Idle{1}});
  RunResult result = run([&] {
    for (;;) {
      runtime::keyboard().hasKey();
      // Counts tests that have returned. The fourth makes the request and still returns; the next
      // one ends the run before it gets here.
      ++tests;
    }
  });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runtime::errorState(), 0);
  // Three quiet polls, the one that made the request, and no more.
  EXPECT_EQ(tests, 4);
}

TEST_F(ProgramEnd, AnEndRequestDuringTheErrorPromptLetsTheCleanUpFinish) {
  // The script holds no key, so the request alone has to end the wait. The status stays 1 from the
  // error, where a request during normal running gives 0.
  script({Action{[] { runtime::os::requestProgramEnd(); }}, testing_support::Idle{1}});
  RunResult result = run([] { runtime::raiseRunTimeError(runtime::ErrorCode::Overflow); });
  EXPECT_TRUE(result.exited) << "the key wait did not end";
  // Still the error's end, not a second clean-up as for the E key.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(runtime::errorState(), 6);
  EXPECT_TRUE(screenShows(prompt));
}

}  // namespace
