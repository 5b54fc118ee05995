#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace zyntest {

namespace {

constexpr const char* XvfbPath = "/usr/bin/Xvfb";
// Bounds that only guard against a hang, not speed checks.
constexpr int StartLimitMs = 20000;
constexpr int ChildLimitMs = 120000;

// A process started with posix_spawn, killed and reaped on destruction when still running.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Stop(); }

    bool Start(const std::vector<std::string>& args, char** env,
               const posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        return posix_spawn(&pid_, argv[0], actions, nullptr, argv.data(), env) == 0;
    }

    // The exit code, or -1 when it had not ended within the limit (then it is killed).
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

private:
    pid_t pid_ = 0;
};

// Starts Xvfb on a display number it picks itself; returns ":N", or "" on failure. With
// -displayfd the server takes the first number whose lock file and sockets it can claim (the
// lock is taken atomically, so parallel servers never share one) and writes the number once it
// accepts connections; nothing here guesses a free number.
std::string StartXvfbOnce(Process& server, const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool started = server.Start({XvfbPath, "-displayfd", std::to_string(fds[1]), "-screen",
                                       "0", screen, "-nolisten", "tcp"},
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
    if (number.empty()) server.Stop();
    return number.empty() ? std::string() : ":" + number;
}

// A server that ends before it reports a number (one starting at the same moment took the lock
// of the number it had found free, or it failed for a reason of its own) is started again, a
// few times.
std::string StartXvfb(Process& server, const char* screen) {
    constexpr int Attempts = 3;
    std::string display;
    for (int attempt = 0; attempt < Attempts && display.empty(); ++attempt)
        display = StartXvfbOnce(server, screen);
    return display;
}

bool HasName(const char* entry, const char* name) {
    const size_t n = std::strlen(name);
    return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
}

// This process's environment for the child: on the Xvfb display, not headless, marked as the
// child, with the given leak suppressions when there are any.
std::vector<std::string> ChildEnvironment(const XvfbRun& run, const std::string& display) {
    std::vector<std::string> env = {"DISPLAY=" + display, std::string(run.childVar) + "=1"};
    const bool ownLsan = !run.lsanSuppressions.empty();
    if (ownLsan)
        env.push_back("LSAN_OPTIONS=suppressions=" + run.lsanSuppressions + ":print_suppressions=0");
    for (char** e = environ; *e; ++e) {
        if (HasName(*e, "DISPLAY") || HasName(*e, "ZYN_HEADLESS")) continue;
        if (ownLsan && HasName(*e, "LSAN_OPTIONS")) continue;
        env.push_back(*e);
    }
    return env;
}

std::string CurrentTestFilter() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
}

// Runs the current test again in a child process with the environment for `display`; its
// standard error goes to `errorFile` when one is named. Returns the exit code, -1 when it
// could not start or did not end in time.
int RerunOnDisplay(const XvfbRun& run, const std::string& display, const std::string& errorFile) {
    std::vector<std::string> env = ChildEnvironment(run, display);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Process child;
    const bool started = child.Start({"/proc/self/exe", CurrentTestFilter()}, envp.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    return started ? child.Wait(ChildLimitMs) : -1;
}

} // namespace

bool InXvfbChild(const char* childVar) {
    return std::getenv(childVar) != nullptr;
}

bool XvfbInstalled() {
    return access(XvfbPath, X_OK) == 0;
}

void RerunOnXvfb(const XvfbRun& run) {
    Process server;
    const std::string display = StartXvfb(server, run.screen);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    EXPECT_EQ(RerunOnDisplay(run, display, ""), 0)
        << "the windowed checks failed in the child; see its output";
}

int RerunWithUnreachableDisplay(const char* childVar, const std::string& display, std::string& errors) {
    const std::string errorFile = testing::TempDir() + "zyn_display_" + std::to_string(getpid());
    const int code = RerunOnDisplay({childVar, "", ""}, display, errorFile);
    std::ifstream in(errorFile);
    errors.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(errorFile.c_str());
    return code;
}

} // namespace zyntest
