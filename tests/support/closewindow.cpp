// vorplex_closewindow WINDOW_ID: asks a window on $DISPLAY to close as a window manager's close
// button does, for scripts that drive the game on a display without a window manager.
#include <cstdio>
#include <cstdlib>

#include "support/e2e.h"

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (argc != 2 || !display) {
    std::fprintf(stderr, "usage: DISPLAY=:N vorplex_closewindow WINDOW_ID\n");
    return 2;
  }
  if (!e2e::sendCloseRequest(display, argv[1])) {
    std::fprintf(stderr, "vorplex_closewindow: cannot reach window %s on %s\n", argv[1], display);
    return 1;
  }
  return 0;
}
