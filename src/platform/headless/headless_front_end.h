// A front end that shows nothing, for the program's tests, benchmarks and
// fuzzers: the program runs on the caller's thread and, as with the page,
// lends it at its key tests and waits; there whatever plays the world (a
// script of keys, a clock it moves) takes its turn, from the caller's
// Environment.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/environment.h"

namespace platform::headless {

class HeadlessFrontEnd {
 public:
  // `world` is the program's environment for as long as this front end
  // lives; one lives at a time.
  explicit HeadlessFrontEnd(runtime::Environment& world, std::function<void()> idle = {});
  // Puts the system's environment and the blocking waits back.
  ~HeadlessFrontEnd();
  HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
  HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;

  // Called on the program thread whenever it finds the type-ahead buffer
  // empty, in place of every key wait: it may push keys, move a clock or
  // throw to stop the run, but not replace itself. A sleep sleeps (the
  // environment's). Empty: nothing takes the thread, and the waits block
  // as beside a front end on a thread of its own.
  void setIdle(std::function<void()> idle);

  // Runs `program` on this thread until it ends, with the standard streams
  // that the world says; returns the exit status.
  int run(const std::function<void()>& program);

 private:
  static void lend(std::int64_t until);
  runtime::Environment& world_;
  std::function<void()> idle_;
};

}  // namespace platform::headless
