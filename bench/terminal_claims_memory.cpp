// The peak memory of the real program when the terminal claims sizes that
// no terminal has. Plays the terminal on a pseudo-terminal: tells the
// window's size in cells and pixels (and changes it, for a resize), answers
// the start-up queries as a sixel or a kitty terminal with the cell size it
// claims, and reads all the program sends while it draws at U for a few
// seconds. Then E: how long the run took to end after it. Not a benchmark of
// the usual kind: it prints a table, one row per claim.
//
//   terminal_claims_memory [--seconds S] [BINARY]
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pty_program.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct WindowSize {
  unsigned short columns, rows, pixelWidth, pixelHeight;
};

enum class Kind { Sixel, Kitty, Cells };

struct Claim {
  const char* what;
  Kind kind;
  WindowSize size;
  int cellWidth = 0, cellHeight = 0;  // the answer to the cell size query; 0 for none
  std::vector<WindowSize> resizes = {};
};

// The answers a terminal of this kind gives to the queries at start.
std::string answers(const Claim& claim) {
  std::string out;
  if (claim.kind == Kind::Kitty) out += "\x1b_Gi=31;OK\x1b\\";
  if (claim.cellWidth > 0)
    out += "\x1b[6;" + std::to_string(claim.cellHeight) + ";" + std::to_string(claim.cellWidth) + "t";
  out += claim.kind == Kind::Sixel ? "\x1b[?62;4c" : "\x1b[?62c";
  return out;
}

// Peak resident set size so far, in kB.
long peakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

void setSize(int master, const WindowSize& size) {
  winsize ws{size.rows, size.columns, size.pixelWidth, size.pixelHeight};
  ioctl(master, TIOCSWINSZ, &ws);
}

struct Result {
  long peakKb = -1;
  long long bytes = 0;
  double endSeconds = -1;
  int status = -1;
};

Result run(const std::string& binary, const Claim& claim, double seconds) {
  Result result;
  int master = -1;
  winsize ws{claim.size.rows, claim.size.columns, claim.size.pixelWidth, claim.size.pixelHeight};
  pid_t pid = bench::startOnPseudoTerminal(binary, {"--ratio", "1.5", "--phase", "90", "--period", "2", "--speed", "U"},
                                           ws, master);
  if (pid < 0) return result;
  std::atomic<long long> bytes{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    std::string tail;
    bool answered = false;
    std::vector<char> buffer(1 << 16);
    while (!stop) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      ssize_t got = read(master, buffer.data(), buffer.size());
      if (got <= 0) return;
      bytes += got;
      if (answered) continue;
      // The device attributes query comes last: all are asked by then.
      tail.append(buffer.data(), static_cast<std::size_t>(got));
      if (tail.find("\x1b[c") != std::string::npos) {
        std::string reply = answers(claim);
        if (write(master, reply.data(), reply.size()) < 0) return;
        answered = true;
      }
      if (tail.size() > 64) tail.erase(0, tail.size() - 64);
    }
  });
  auto wait = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
  wait(seconds);
  for (const WindowSize& size : claim.resizes) {
    setSize(master, size);
    wait(seconds / 2);
  }
  result.peakKb = peakKilobytes(pid);
  const auto ending = Clock::now();
  if (write(master, "e", 1) != 1) kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (Clock::now() - ending > 30s) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  result.endSeconds = std::chrono::duration<double>(Clock::now() - ending).count();
  result.peakKb = std::max(result.peakKb, usage.ru_maxrss);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  stop = true;
  reader.join();
  close(master);
  result.bytes = bytes;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3.0;
  std::string binary = LISSAJOUS_BINARY;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else
      binary = argv[i];
  }
  // clang-format off
  const std::vector<Claim> claims = {
      {"80x25 cells of 8x16 (as a terminal has them)",         Kind::Sixel, {80, 25, 640, 400}},
      {"80x25 cells, 65535x65535 pixels",                       Kind::Sixel, {80, 25, 65535, 65535}},
      {"80x25 cells, 65535x65535 pixels",                       Kind::Kitty, {80, 25, 65535, 65535}},
      {"80x25 cells, a cell of 1000x1000 answered",             Kind::Sixel, {80, 25, 0, 0}, 1000, 1000},
      {"80x25 cells, a cell of 20000x20000 answered",           Kind::Sixel, {80, 25, 0, 0}, 20000, 20000},
      {"80x25 cells, a cell of 99999999x99999999 answered",     Kind::Kitty, {80, 25, 0, 0}, 99999999, 99999999},
      {"1000x500 cells of 65x130 (65000x65000 pixels)",         Kind::Kitty, {1000, 500, 65000, 65000}},
      {"1000x500 cells of 65x130 (65000x65000 pixels)",         Kind::Sixel, {1000, 500, 65000, 65000}},
      {"30000x30000 cells",                                     Kind::Cells, {30000, 30000, 0, 0}},
      {"65535x65535 cells, 65535x65535 pixels",                 Kind::Kitty, {65535, 65535, 65535, 65535}},
      {"80x25, then 1x1 cells of 65535x65535, then 200x60 without pixels", Kind::Kitty, {80, 25, 640, 400}, 0, 0,
       {{1, 1, 65535, 65535}, {200, 60, 0, 0}}},
  };
  // clang-format on
  std::printf("| Claim | Terminal | Peak RSS | Received | E to exit | Status |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Claim& claim : claims) {
    Result r = run(binary, claim, seconds);
    const char* kind = claim.kind == Kind::Sixel ? "sixel" : claim.kind == Kind::Kitty ? "kitty" : "cells";
    std::printf("| %s | %s | %.1f MB | %.1f MB | %.2f s | %d |\n", claim.what, kind, r.peakKb / 1024.0,
                static_cast<double>(r.bytes) / 1e6, r.endSeconds, r.status);
    std::fflush(stdout);
  }
}
