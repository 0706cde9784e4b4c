// Turns SDL's key and text events into the PC's key codes: character and
// scan code as the old keyboard service delivered them. Each key press
// gives one code, from its key event or from its text event, never both;
// a held key repeats at the old keyboard's rate.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/keys/key_rules.h"
#include "runtime/keyboard.h"

// SDL's event types, declared only: code that includes this header need
// not see SDL.
union SDL_Event;
struct SDL_KeyboardEvent;

namespace platform::window {

// The PC scan code (set 1) of a key position, an SDL_Scancode; 0 when the
// PC had none.
std::uint8_t pcScanCode(int scancode);

class KeyTranslator {
 public:
  static constexpr std::uint32_t repeatDelayMs = keys::Typematic::delayMs;
  static constexpr std::uint32_t repeatIntervalMs = keys::Typematic::intervalMs;

  // The window's own keys: Alt+Enter, and Ctrl+S (the picture saved).
  enum class Request { None, ToggleFullScreen, SavePicture };

  // Appends the keys of one event; `nowMs` is any steady millisecond count.
  Request handle(const SDL_Event& event, std::uint32_t nowMs, std::vector<runtime::KeyCode>& keys);
  // After the last event of a batch: a key whose text did not come.
  void endOfEvents(std::vector<runtime::KeyCode>& keys);
  // Repeats of the held key that are due.
  void repeat(std::uint32_t nowMs, std::vector<runtime::KeyCode>& keys);
  // Milliseconds until the next repeat is due; -1 when no key is held.
  std::int64_t millisecondsToRepeat(std::uint32_t nowMs) const;
  // Focus lost: nothing is held any more.
  void reset();

 private:
  void keyDown(const SDL_KeyboardEvent& key, std::uint32_t nowMs, std::vector<runtime::KeyCode>& keys,
               Request& request);
  void keyUp(const SDL_KeyboardEvent& key, std::vector<runtime::KeyCode>& keys);
  void text(const char* utf8, std::vector<runtime::KeyCode>& keys);
  void deliver(runtime::KeyCode code, std::vector<runtime::KeyCode>& keys, bool fromKeyPress = true);

  // The text of the latest key press is not wanted (its key gave the code).
  bool ignoreText_ = false;
  // The latest key press expects its character from a text event.
  bool textOfKeyPress_ = false;
  // The key press that text is expected for.
  int lastScancode_ = 0;  // SDL_SCANCODE_UNKNOWN
  std::uint32_t lastPressMs_ = 0;
  // Right Alt is AltGr on many layouts: its code waits to see whether the
  // key gives a character of its own or the plain one.
  bool altPending_ = false;
  runtime::KeyCode pendingAltCode_{};
  char32_t pendingPlain_ = 0;
  keys::AltDigits altDigits_;
  keys::Typematic typematic_;
};

}  // namespace platform::window
