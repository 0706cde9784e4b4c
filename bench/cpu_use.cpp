// The CPU time that the real program takes in each state of a run, as a user
// would see it: the whole process's user and system time from /proc over a
// few seconds, with the share of the main thread (the front end) and of the
// program thread. Runs the binary in the terminal front end on a
// pseudo-terminal (160x50) and in the window under a private Xvfb, and
// drives it with keys (xdotool for the window) from state to state. Not a
// benchmark of the usual kind: it prints a table per front end.
//
//   cpu_use [--seconds S] [--terminal-only | --window-only] [BINARY]
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_program.h"
#include "xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double measureSeconds = 4.0;
constexpr auto settle = 1500ms;  // after a key, before measuring

struct ThreadTimes {
  long ticks = 0;  // utime + stime
  std::string name;
};

// utime + stime of one /proc stat file, and the name in it.
bool readStat(const std::string& path, ThreadTimes& out) {
  std::ifstream file(path);
  std::string text;
  if (!std::getline(file, text)) return false;
  auto open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  out.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields from the state (3rd) on; utime and stime are the 14th and 15th.
  for (int index = 3; index <= 15 && rest >> field; ++index) {
    if (index == 14) utime = std::atol(field.c_str());
    if (index == 15) stime = std::atol(field.c_str());
  }
  out.ticks = utime + stime;
  return true;
}

struct Sample {
  long process = 0, mainThread = 0, programThread = 0;
};

// The program thread is the other thread that carries the program's name
// (std::thread keeps it); library threads (sound, rendering) have their own.
Sample sample(pid_t pid, const std::string& programName) {
  Sample s;
  ThreadTimes whole;
  if (readStat("/proc/" + std::to_string(pid) + "/stat", whole)) s.process = whole.ticks;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      ThreadTimes thread;
      if (!readStat(tasks + "/" + entry->d_name + "/stat", thread)) continue;
      if (std::atoi(entry->d_name) == pid)
        s.mainThread = thread.ticks;
      else if (thread.name == programName)
        s.programThread += thread.ticks;
    }
    closedir(dir);
  }
  return s;
}

struct Row {
  std::string state;
  double process = 0, mainThread = 0, programThread = 0;
  bool reached = true;
};

Row measure(pid_t pid, const std::string& programName, const std::string& state, bool reached) {
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  Sample before = sample(pid, programName);
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(measureSeconds));
  Sample after = sample(pid, programName);
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  auto percent = [&](long a, long b) { return 100.0 * static_cast<double>(b - a) / ticksPerSecond / wall; };
  return Row{state, percent(before.process, after.process), percent(before.mainThread, after.mainThread),
             percent(before.programThread, after.programThread), reached};
}

void printTable(const char* title, const std::vector<Row>& rows) {
  std::printf("\n%s\n\n", title);
  std::printf("| State | Whole process | Main thread (front end) | Program thread | Other threads |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Row& row : rows)
    std::printf("| %s%s | %.1f %% | %.1f %% | %.1f %% | %.1f %% |\n", row.state.c_str(),
                row.reached ? "" : " (not confirmed)", row.process, row.mainThread, row.programThread,
                std::max(0.0, row.process - row.mainThread - row.programThread));
  std::fflush(stdout);
}

std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  // The kernel keeps 15 characters of a thread's name.
  return (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 15);
}

// --- the terminal front end on a pseudo-terminal ---

// Plays the terminal: reads everything the program sends and keeps its text
// without the control sequences, so that a state can be recognised.
class PseudoTerminal {
 public:
  bool start(const std::string& binary) {
    pid_ = bench::startOnPseudoTerminal(binary, {}, winsize{50, 160, 0, 0}, master_);
    if (pid_ < 0) return false;
    reader_ = std::thread([this] { readAll(); });
    return true;
  }
  pid_t pid() const { return pid_; }
  void send(const std::string& keys) {
    for (char c : keys) {
      if (write(master_, &c, 1) != 1) return;
      std::this_thread::sleep_for(30ms);
    }
  }
  // Waits until `text` has appeared since the last call.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        auto at = text_.find(text, seen_);
        if (at != std::string::npos) {
          seen_ = at + text.size();
          return true;
        }
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  int finish() {
    int status = bench::awaitEnd(pid_, 5s);
    close(master_);  // ends the reader
    if (reader_.joinable()) reader_.join();
    return status;
  }

 private:
  void readAll() {
    char buffer[65536];
    for (;;) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return;
      std::lock_guard lock(mutex_);
      for (ssize_t i = 0; i < got; ++i) keep(static_cast<unsigned char>(buffer[i]));
    }
  }
  // Drops escape sequences (CSI up to its final byte, OSC up to BEL or ST,
  // two-byte ones); keeps printable text and turns cursor moves into blanks.
  void keep(unsigned char c) {
    switch (mode_) {
      case Mode::Text:
        if (c == 0x1B)
          mode_ = Mode::Escape;
        else if (c >= 0x20)
          text_ += static_cast<char>(c);
        return;
      case Mode::Escape: mode_ = c == '[' ? Mode::Csi : c == ']' ? Mode::Osc : Mode::Text; return;
      case Mode::Csi:
        if (c >= 0x40 && c <= 0x7E) {
          mode_ = Mode::Text;
          // A colour change between two words is no gap.
          if (c != 'm') text_ += ' ';
        }
        return;
      case Mode::Osc:
        if (c == 0x07 || c == 0x1B) mode_ = Mode::Text;
        return;
    }
  }

  enum class Mode { Text, Escape, Csi, Osc };
  pid_t pid_ = -1;
  int master_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string text_;
  std::size_t seen_ = 0;
  Mode mode_ = Mode::Text;
};

std::vector<Row> runTerminal(const std::string& binary) {
  std::vector<Row> rows;
  PseudoTerminal terminal;
  if (!terminal.start(binary)) return rows;
  const std::string name = baseName(binary);
  auto state = [&](const std::string& label, bool reached) {
    std::this_thread::sleep_for(settle);
    rows.push_back(measure(terminal.pid(), name, label, reached));
  };
  state("at the ratio question", terminal.waitFor("Frequency Ratio"));
  terminal.send("1.5\r");
  terminal.send("90\r");
  state("at \"(S)et or (A)utomatic ?\"", terminal.waitFor("(A)utomatic"));
  terminal.send("s");
  terminal.send("2\r");
  state("at \"Any key to start\"", terminal.waitFor("Any key to start"));
  terminal.send(" ");
  state("drawing at M", terminal.waitFor("Delay Factor"));
  terminal.send("s");
  state("drawing at S", true);
  terminal.send("u");
  state("drawing at U", true);
  terminal.send("e");
  terminal.finish();
  return rows;
}

// --- the window under Xvfb ---

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::vector<Row> runWindow(const std::string& binary) {
  std::vector<Row> rows;
  if (!run("command -v Xvfb >/dev/null && command -v xdotool >/dev/null")) {
    std::fputs("cpu_use: the window needs Xvfb and xdotool\n", stderr);
    return rows;
  }
  bench::XvfbServer server = bench::startXvfb();
  if (server.display.empty()) {
    std::fputs("cpu_use: Xvfb did not start\n", stderr);
    return rows;
  }
  setenv("DISPLAY", server.display.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  pid_t program = fork();
  if (program == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string name = baseName(binary);
  bool up = run("xdotool search --sync --name '^Lissajous Figures$' windowfocus --sync >/dev/null 2>&1");
  auto keys = [](const std::string& arguments) { run("xdotool " + arguments + " >/dev/null 2>&1"); };
  auto state = [&](const std::string& label, bool reached) {
    std::this_thread::sleep_for(settle);
    rows.push_back(measure(program, name, label, reached));
  };
  state("at the ratio question", up);
  keys("type --delay 40 1.5");
  keys("key --delay 40 Return");
  keys("type --delay 40 90");
  keys("key --delay 40 Return");
  state("at \"(S)et or (A)utomatic ?\"", up);
  keys("type --delay 40 s2");
  keys("key --delay 40 Return");
  state("at \"Any key to start\"", up);
  keys("key space");
  state("drawing at M", up);
  keys("type s");
  state("drawing at S", up);
  keys("type u");
  state("drawing at U", up);
  keys("type e");
  bench::awaitEnd(program, 5s);
  bench::stopXvfb(server);
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  bench::FrontEndsToMeasure run{LISSAJOUS_BINARY};
  if (!bench::parseFrontEndsToMeasure(
          argc, argv, "cpu_use", "--seconds", [](const char* value) { measureSeconds = std::atof(value); }, run))
    return 2;
  const std::string& binary = run.binary;
  const bool terminal = run.terminal, window = run.window;
  std::printf("CPU use of %s, %.1f s per state (100 %% = one core)\n", binary.c_str(), measureSeconds);
  if (terminal) printTable("Terminal front end (pseudo-terminal, 160x50):", runTerminal(binary));
  if (window) printTable("Window front end (Xvfb 1600x1000, no window manager):", runWindow(binary));
  return 0;
}
