// The system calls that emscripten's C library declares but does not have.
// Their callers already cope with the failure.
#include <sys/eventfd.h>
#include <time.h>

#include <cerrno>

// No event descriptor: the wait for standard input looks now and then instead.
extern "C" int eventfd(unsigned int, int) {
  errno = ENOSYS;
  return -1;
}

// This C library takes an absolute deadline for a relative one (and sleeps
// for hours): the remaining time is slept instead.
extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remaining) {
  timespec relative = *request;
  if (flags & TIMER_ABSTIME) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return errno;
    long long left =
        (static_cast<long long>(request->tv_sec) - now.tv_sec) * 1'000'000'000LL + (request->tv_nsec - now.tv_nsec);
    if (left <= 0) return 0;
    relative = {static_cast<time_t>(left / 1'000'000'000LL), static_cast<long>(left % 1'000'000'000LL)};
    remaining = nullptr;
  }
  return nanosleep(&relative, remaining) == 0 ? 0 : errno;
}
