// Windowed tests on a private Xvfb server.
//
// The display is chosen once per process and the suites run headless, so a windowed test starts
// Xvfb and runs itself again in a child process on that server, where the windowed checks run:
//
//   TEST(FormsXvfb, Something) {
//       if (InXvfbChild("ZYN_FORMS_XVFB_CHILD")) return RunOnDisplay();
//       if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
//       RerunOnXvfb({"ZYN_FORMS_XVFB_CHILD", "640x480x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
//   }
#pragma once

#include <string>

namespace zyntest {

struct XvfbRun {
    const char* childVar;  // set to "1" in the child; the test checks it with InXvfbChild
    const char* screen;    // Xvfb's screen 0, "WxHxDepth"
    // The leak suppressions the child uses instead of the inherited LSAN_OPTIONS (the X and font
    // libraries keep caches for the process); empty keeps the environment's.
    std::string lsanSuppressions;
};

// True in the child process started by RerunOnXvfb.
bool InXvfbChild(const char* childVar);

bool XvfbInstalled();

// Starts Xvfb (a bounded wait), runs the current test again in a child process on its display
// and expects the child to pass. Failures are reported on the current test.
void RerunOnXvfb(const XvfbRun& run);

// Runs the current test again in a child process whose DISPLAY is `display`, with no server
// started for it and ZYN_HEADLESS unset: how a program meets a display it cannot open. Returns
// the child's exit code (-1 when it did not end in time) and its standard error in `errors`.
int RerunWithUnreachableDisplay(const char* childVar, const std::string& display, std::string& errors);

} // namespace zyntest
