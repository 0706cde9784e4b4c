// What a front end does beside the program: shows the display model, fills
// the type-ahead buffer and sounds the bell.
#pragma once

#include <atomic>

namespace platform {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // On the main thread, until programDone becomes true.
  virtual void run(const std::atomic<bool>& programDone) = 0;
  // Gives the terminal or the window back; safe to call more than once.
  virtual void shutDown() = 0;
  // The status that the front end's own end demands, else 0: 128 + the
  // signal's number after a signal, 1 when the display was lost.
  virtual int signalStatus() const { return 0; }
};

}  // namespace platform
