// A view in a real FLTK window on a private Xvfb server: a form with the view is shown, the view
// renders a known scene, and the window's contents are read back from the X server.
//
// The back end is chosen once per process and the suite runs headless, so the test starts Xvfb
// and runs itself again in a child process on that display (ZYN_VIEW_XVFB_CHILD set). Skips
// when Xvfb is not installed.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "forms/Backend.h"
#include "forms/Forms.h"
#include "Zynstartup.h"
#include "Zynview.h"

// After the library headers: Xlib's macros clash with names used there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace vcl;
using namespace zyn;

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kChildVar = "ZYN_VIEW_XVFB_CHILD";
constexpr int kStartLimitMs = 20000;   // bounds that only guard against a hang
constexpr int kChildLimitMs = 120000;

class TProcess {
public:
    bool Start(const std::vector<std::string>& args, char** env,
               const posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        return posix_spawn(&pid_, argv[0], actions, nullptr, argv.data(), env) == 0;
    }
    int Wait(int limitMs) {
        for (int waited = 0; pid_ > 0; waited += 20) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (waited >= limitMs) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        return -1;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    ~TProcess() { Stop(); }

private:
    pid_t pid_ = 0;
};

std::string StartXvfb(TProcess& server) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool started = server.Start({kXvfb, "-displayfd", std::to_string(fds[1]), "-screen",
                                       "0", "640x480x24", "-nolisten", "tcp"},
                                      environ, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (started && poll(&p, 1, kStartLimitMs) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

bool PumpUntil(const std::function<bool()>& Done) {
    for (int i = 0; i < 400; ++i) {
        if (Done()) return true;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Done();
}

// Red, green, blue of a pixel of the X window.
struct TRgb {
    int r, g, b;
};
TRgb WindowPixel(Display* x, unsigned long window, int px, int py) {
    XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    const TRgb rgb{int((p & image->red_mask) >> 16), int((p & image->green_mask) >> 8),
                   int(p & image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

void RunOnDisplay() {
    ASSERT_FALSE(Backend().IsHeadless());
    ZynInitialize();
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);

    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 300, 200);
    auto* view = new TZynView(form);
    view->SetParent(form);
    view->SetBounds(10, 10, 200, 100);
    view->SetBackgroundColor(0xFF0000);  // blue
    int frames = 0;
    view->OnRender = [&](TZynView*) {
        ++frames;
        // The left half red, in window coordinates.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 0, 0);
        glRectf(-1, -1, 0, 1);
    };
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return view->Active() && view->NativeWindow() != 0; }));
    view->InvalidateGL();
    ASSERT_TRUE(PumpUntil([&] { return frames > 0; }));
    XSync(x, False);

    const unsigned long window = view->NativeWindow();
    TRgb left{}, right{};
    PumpUntil([&] {
        left = WindowPixel(x, window, 50, 50);
        right = WindowPixel(x, window, 150, 50);
        return left.r > 200 && right.b > 200;
    });
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 50);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 50);

    form->Free();
    Application->ProcessMessages();
    XCloseDisplay(x);
}

} // namespace

TEST(ViewXvfb, RendersAKnownSceneInARealWindow) {
    if (std::getenv(kChildVar)) return RunOnDisplay();
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";

    TProcess server;
    const std::string display = StartXvfb(server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    std::vector<std::string> env = {"DISPLAY=" + display, std::string(kChildVar) + "=1",
                                    std::string("LSAN_OPTIONS=suppressions=") + ZYN_FIXTURES_DIR +
                                        "/../lsan.supp:print_suppressions=0"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "ZYN_HEADLESS=", 13) != 0 &&
            std::strncmp(*e, "LSAN_OPTIONS=", 13) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    TProcess child;
    ASSERT_TRUE(child.Start(
        {"/proc/self/exe", "--gtest_filter=ViewXvfb.RendersAKnownSceneInARealWindow"},
        envp.data()));
    EXPECT_EQ(child.Wait(kChildLimitMs), 0) << "the windowed checks failed in the child";
}
