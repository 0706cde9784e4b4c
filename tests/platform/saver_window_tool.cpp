// A window made by another program, as a screen saver makes one for its
// hack: mapped, black, its id on standard output. It stays until standard
// input ends or a line "destroy" comes, then is destroyed and the tool
// waits for standard input to end.
//
//   saver_window_tool WIDTHxHEIGHT
#include <X11/Xlib.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
    std::fputs("usage: saver_window_tool WIDTHxHEIGHT\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("saver_window_tool: cannot open the display\n", stderr);
    return 2;
  }
  int screen = DefaultScreen(display);
  Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, window, "saver_window_tool");
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  std::string line;
  bool destroyed = false;
  while (std::getline(std::cin, line)) {
    if (line == "destroy" && !destroyed) {
      XDestroyWindow(display, window);
      XSync(display, False);
      destroyed = true;
      std::puts("destroyed");
      std::fflush(stdout);
    }
  }
  XCloseDisplay(display);
  return 0;
}
