// The program frame: start-up and shut-down in their fixed orders, and the fatal error report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "platform/platform.h"

inline constexpr const char* PRODUCT_NAME = "Vorplex 1.0";
inline constexpr const char* FATAL_REPORT_CAPTION = "Vorplex unrecoverable error";

// Told the name of each open or close operation ("openEvents", "closeEvents") just before it
// runs, so that a test can watch the order.
using VPXStepObserver = std::function<void(const char* step)>;

// Opens every module, the platform first and the coordinator last, the graphics in the given
// display mode (a VPXDevices id; the window when the player asked for it), the platform on the
// given back ends (a recorded game's input and seed).
void startUp(std::int32_t startDeviceID = VPXDevices::MEDIUM_RESOLUTION_ID, const VPXStepObserver& step = {},
             const EGCPlatformImplementations& implementations = {});
// Closes them in the reverse order.
void shutDown(const VPXStepObserver& step = {});

// The report's text: the apology, the product, and where and what failed.
std::string fatalReportText(const DBGException& e);

// The text broken into lines of at most width characters, at spaces where it can: SDL's message
// box does not wrap, and the apology alone is wider than any screen.
std::string wrapLines(const std::string& text, std::size_t width);

// Writes the report to standard error, stops the music, minimises the window, shows the report
// in a message box and ends the process at once with status 1, closing nothing: whatever failed
// may have left the modules in any state. While the box shows, SIGTERM, SIGINT and SIGHUP end
// the process (and the box) with status 1 too.
[[noreturn]] void reportFatalError(const DBGException& e);

// What the report does to the program it ends, one step each, so that a test can watch the
// order. The defaults act on the program's modules.
class VPXReportServices {
 public:
  virtual ~VPXReportServices() = default;
  virtual void stopMusic();
  // Minimises the window, if it is open, and lets it handle that.
  virtual void minimiseWindow();
  // Waits until the player confirms; returns at once where there is no display.
  virtual void showMessageBox(const char* caption, const std::string& text);
};
[[noreturn]] void reportFatalError(const DBGException& e, VPXReportServices& services);
