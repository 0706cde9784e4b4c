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
void pollKeyFurther(std::string& key);
}  // namespace detail
// The same into `key`, whose buffer is reused. Inline: the drawing polls
// after every segment and nearly always finds nothing, which needs no call.
inline void pollKey(std::string& key) {
  if (graphics::display().frameWanted() || !runtime::os::standardInputIsConsole() || runtime::keyboard().hasKey())
      [[unlikely]] {
    detail::pollKeyFurther(key);
    return;
  }
  if (!key.empty()) key.clear();
}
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
