// The windowed display under a private Xvfb server: an X window with the pixel format's visual,
// a window surface, a clear, a swap and a read-back.
//
// The display is chosen once per process, and the test process runs headless, so the test starts
// Xvfb and runs itself again in a child process on that server (ZYN_XVFB_CHILD set), where the
// windowed path is checked. Skips when Xvfb is not installed.
#include "gl/GLPlatform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace vcl::gl;

constexpr const char* XvfbPath = "/usr/bin/Xvfb";
constexpr int StartLimitMs = 20000;  // guards against a hang, not a speed check
constexpr int ChildLimitMs = 120000;

// A process started with posix_spawn, killed and reaped on destruction when still running.
class Child {
public:
    Child() = default;
    bool Start(const std::vector<std::string>& args, char** env, posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        return posix_spawn(&pid_, argv[0], actions, nullptr, argv.data(), env) == 0;
    }
    // Waits up to `limitMs` for the exit; -1 when it did not end (then it is killed).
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
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    pid_t pid_ = 0;
};

// Starts Xvfb on a free display number it picks itself; returns ":N", empty on failure.
std::string StartXvfb(Child& server) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    bool started = server.Start({XvfbPath, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "320x240x24", "-nolisten", "tcp"},
                                environ, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (started && poll(&p, 1, StartLimitMs) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

// The windowed checks, run in the child process on the Xvfb display.
void CheckWindowSurface() {
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(UseX11Display(x));
    ASSERT_FALSE(IsHeadless());
    ASSERT_TRUE(Available()) << ErrorMessage(LastError());

    PIXELFORMATDESCRIPTOR want;
    want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_COPY;
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = 24;
    want.cDepthBits = 32;
    want.cStencilBits = 1;
    int format = ChoosePixelFormat(0, want);
    ASSERT_GT(format, 0);
    PIXELFORMATDESCRIPTOR pfd;
    DescribePixelFormat(0, format, &pfd);
    EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_GE(pfd.cStencilBits, 1);

    XVisualInfo templ{};
    templ.visualid = GetX11VisualID(format);
    ASSERT_NE(templ.visualid, 0u);
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(x, VisualIDMask, &templ, &found);
    ASSERT_TRUE(info && found > 0);
    Window root = DefaultRootWindow(x);
    XSetWindowAttributes attrs{};
    attrs.colormap = XCreateColormap(x, root, info->visual, AllocNone);
    Window window = XCreateWindow(x, root, 0, 0, 64, 48, 0, info->depth, InputOutput, info->visual,
                                  CWColormap, &attrs);
    XMapWindow(x, window);
    XSync(x, False);

    HDC dc = CreateWindowDC(window);
    ASSERT_NE(dc, 0u);
    ASSERT_TRUE(SetPixelFormat(dc, format)) << ErrorMessage(LastError());
    HGLRC rc = CreateContext(dc);
    ASSERT_NE(rc, 0u) << ErrorMessage(LastError());
    ASSERT_TRUE(MakeCurrent(dc, rc)) << ErrorMessage(LastError());
    int w = 0, h = 0;
    EXPECT_TRUE(GetDCSize(dc, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    glViewport(0, 0, 64, 48);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char rgba[4] = {};
    ASSERT_TRUE(ReadPixels(dc, 10, 10, 1, 1, GL_RGBA, rgba, sizeof rgba));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    ASSERT_TRUE(SwapBuffers(dc)) << ErrorMessage(LastError());
    glFinish();
    XSync(x, False);

    // The swap put the picture on the X window itself.
    XImage* image = XGetImage(x, window, 10, 10, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    unsigned long pixel = XGetPixel(image, 0, 0);
    EXPECT_EQ(pixel & info->red_mask, info->red_mask);
    EXPECT_EQ(pixel & (info->green_mask | info->blue_mask), 0u);
    XDestroyImage(image);

    // The stencil written before a swap still masks drawing after it.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glRectf(-1, -1, 0, 1);  // left half
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ASSERT_TRUE(SwapBuffers(dc));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColor3f(0, 0, 1);
    glRectf(-1, -1, 1, 1);
    glFinish();
    ASSERT_TRUE(ReadPixels(dc, 10, 20, 1, 1, GL_RGBA, rgba, sizeof rgba));
    EXPECT_EQ(rgba[2], 255) << "stencil lost in the swap";
    ASSERT_TRUE(ReadPixels(dc, 50, 20, 1, 1, GL_RGBA, rgba, sizeof rgba));
    EXPECT_EQ(rgba[2], 0);

    EXPECT_TRUE(MakeCurrent(0, 0));
    EXPECT_TRUE(DeleteContext(rc));
    EXPECT_TRUE(ReleaseDC(dc));
    XDestroyWindow(x, window);
    XFreeColormap(x, attrs.colormap);
    XFree(info);
    XSync(x, False);
}

} // namespace

TEST(Xvfb, WindowSurfaceClearsSwapsAndShowsOnTheWindow) {
    if (std::getenv("ZYN_XVFB_CHILD")) return CheckWindowSurface();
    if (access(XvfbPath, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";

    Child server;
    std::string display = StartXvfb(server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    std::vector<std::string> env = {"DISPLAY=" + display, "ZYN_XVFB_CHILD=1"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "ZYN_HEADLESS=", 13) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    Child child;
    ASSERT_TRUE(child.Start({"/proc/self/exe",
                             "--gtest_filter=Xvfb.WindowSurfaceClearsSwapsAndShowsOnTheWindow"},
                            envp.data()));
    EXPECT_EQ(child.Wait(ChildLimitMs), 0) << "the windowed checks failed in the child; see its output";
}
