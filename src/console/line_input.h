// Everything read from the user: numeric line input with the line editor and
// the number parser, key polling, upper-casing and the bell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/display_adapter.h"
#include "runtime/numbers.h"
#include "runtime/os_services.h"

namespace console {

// The values a caller accepts; a number outside gets `message` on a row of
// its own, then "Redo from start".
struct AcceptedRange {
  double minimum;
  double maximum;
  std::string_view message;
};

// An entry's text read and range-checked as the dialogue does it: the value
// when accepted; else why not ("Overflow", "Type mismatch" or the range's
// message), empty for text that is no number (the dialogue only asks again).
template <class Value>
struct CheckedEntry {
  std::optional<Value> value;
  std::string_view refusal;
};
template <class Value>
CheckedEntry<Value> checkEntry(std::string_view text, const AcceptedRange* range);
extern template CheckedEntry<runtime::Single> checkEntry(std::string_view, const AcceptedRange*);
extern template CheckedEntry<std::int16_t> checkEntry(std::string_view, const AcceptedRange*);
// The command line's larger counts (a snapshot's cycles, the demo's seconds).
extern template CheckedEntry<std::int32_t> checkEntry(std::string_view, const AcceptedRange*);

// Repeats "? " and the edited line until the text is acceptable.
void inputNumber(runtime::Single& target, const AcceptedRange* range = nullptr);
void inputNumber(std::int16_t& target, const AcceptedRange* range = nullptr);

// Never waits: empty when no key is waiting, one character for an ordinary
// key, two (0 and the scan code) for a known extended key. Texts of at most
// two characters never allocate.
std::string pollKey();
namespace detail {
void takeWaitingKey(std::string& key);
// 1 when a poll has nothing to hand over first: no frame asked for, and
// keys come from the console. As a number, to join other flags without a
// branch.
inline unsigned nothingAskedOfPoll() {
  return static_cast<unsigned>(!graphics::display().frameWanted()) &
         static_cast<unsigned>(runtime::os::standardInputIsConsole());
}
}  // namespace detail
// The same into `key`, whose buffer is reused. Inline: the drawing polls
// after every segment and nearly always finds nothing.
inline void pollKey(std::string& key) {
  // The usual answer in one test: nothing asked for, nothing waiting.
  // Three flags joined without branches.
  const bool quiet = (detail::nothingAskedOfPoll() & static_cast<unsigned>(runtime::keyboard().surelyEmpty())) != 0;
  if (quiet) [[likely]] {
    if (!key.empty()) key.clear();
    return;
  }
  // Key polling is where a program that only waits for a key spends its
  // time, so a front end that asked for the picture gets it here.
  graphics::display().publishIfWanted();
  if (runtime::os::standardInputIsConsole() && !runtime::keyboard().hasKey()) {
    // Nearly always empty already: then the text is not written at all.
    if (!key.empty()) key.clear();
    return;
  }
  detail::takeWaitingKey(key);
}
// pollKey where it gives the empty text without a call: true when it did
// (`key` is cleared); false leaves the poll to pollKey. Nothing that may
// wait is called.
inline bool pollFindsNothing(std::string& key) {
  // pollKey's own one test first, then the counted one.
  const unsigned asked = detail::nothingAskedOfPoll();
  const bool quiet = (asked & static_cast<unsigned>(runtime::keyboard().surelyEmpty())) != 0 ||
                     (asked != 0 && runtime::keyboard().emptyWithoutCall());
  if (!quiet) [[unlikely]]
    return false;
  if (!key.empty()) key.clear();
  return true;
}
// pollFindsNothing for a run of polls at once: how many of the coming ones
// surely find nothing, taken as made (the text cleared as they would clear
// it). Only where nothing can arrive between them (a shared thread, up to
// its next yield); elsewhere none. giveBackQuietPolls returns the unused.
inline int takeQuietPolls(std::string& key) {
  if (detail::nothingAskedOfPoll() == 0) return 0;
  const int taken = runtime::keyboard().takeQuietTests();
  if (taken > 0 && !key.empty()) key.clear();
  return taken;
}
inline void giveBackQuietPolls(int unused) { runtime::keyboard().giveBackQuietTests(unused); }
// Sleeps until pollKey has something to give: a key, or a byte (or the end)
// of a redirected standard input. pollKey may still give the empty text (a
// key it discards).
void waitForKey();
std::string toUpperText(std::string_view text);
// toUpperText in place.
inline void makeUpperCase(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}
void beep();

// One line being edited.
struct LineEditState {
  std::string text;  // at most 255 characters
  int cursor = 0;
  bool insertMode = false;
};
inline constexpr int maxLineLength = 255;

// Edits one line until Enter and returns its text; the program reads keys
// from its start to Enter (see runtime::ReadingKeys). From a redirected
// standard input it reads one line (ending at LF, CR or CR LF) instead,
// echoed all the same; at the end of that input it stops the run with
// error 62.
std::string readLine();

}  // namespace console
