// circuiteer-firstmap: starts a program on the X display and says how long it took until its
// top-level windows were mapped, and how much memory it held by then.
//
//   circuiteer-firstmap [--maps K] [--settle-ms N] [--timeout-ms T] -- CMD ARGS...
//
// Listens for SubstructureNotify on the root window of $DISPLAY, forks and runs CMD, and
// counts the MapNotify events of the root's children (top-level windows: without a window
// manager nothing reparents them). After the K-th map and N more milliseconds it reads the
// child's VmHWM and VmRSS from /proc, prints one line of JSON
//
//   {"first_map_ms":..,"kth_map_ms":..,"peak_rss_kb":..,"rss_kb":..}
//
// and ends the child (SIGTERM, then SIGKILL). Times count from the fork. The child's standard
// output goes to standard error, so standard output holds the JSON alone. Exit 1 with a message
// on standard error when CMD cannot start, ends before its K-th map, or T passes first. Run it
// on a display of its own (an Xvfb): any client's top-level windows count.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: circuiteer-firstmap [--maps K] [--settle-ms N] [--timeout-ms T] -- CMD ARGS...\n"
    "  Runs CMD on $DISPLAY and prints one line of JSON: the milliseconds from the start to the\n"
    "  first and to the K-th map of a top-level window, and the child's peak and present\n"
    "  resident memory (kB) N ms after the K-th map. Defaults: K 1, N 500, T 30000.\n";

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void UsageError(const std::string& what) {
    std::fprintf(stderr, "circuiteer-firstmap: %s\n%s", what.c_str(), kUsage);
    std::exit(2);
}

long ParseCount(const char* option, const char* text, long low) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low) {
        UsageError(std::string(option) + " takes a whole number of at least " + std::to_string(low) + ", not '" +
                   text + "'");
    }
    return value;
}

// A "Vm...:" line of /proc/PID/status, in kB; nullopt when the process is gone.
std::optional<long> StatusKb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
        }
    }
    return std::nullopt;
}

pid_t child = -1;

// Ends the child: SIGTERM, up to two seconds to go, then SIGKILL; always reaped.
void EndChild() {
    if (child <= 0) {
        return;
    }
    kill(child, SIGTERM);
    const double until = NowMs() + 2000;
    while (NowMs() < until) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            child = -1;
            return;
        }
        usleep(10 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    child = -1;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "circuiteer-firstmap: %s\n", what.c_str());
    EndChild();
    std::exit(1);
}

// Whether the child has ended (and is reaped); its status in `status`.
bool ChildEnded(int& status) {
    if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        return true;
    }
    return false;
}

std::string Ended(int status) {
    if (WIFEXITED(status)) {
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("was ended by signal ") + strsignal(WTERMSIG(status));
    }
    return "ended";
}

} // namespace

int main(int argc, char** argv) {
    long maps = 1;
    long settleMs = 500;
    long timeoutMs = 30000;
    int at = 1;
    for (; at < argc; ++at) {
        const std::string arg = argv[at];
        if (arg == "--") {
            ++at;
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--maps" || arg == "--settle-ms" || arg == "--timeout-ms") {
            if (at + 1 >= argc) {
                UsageError(arg + " needs a value");
            }
            const char* value = argv[++at];
            if (arg == "--maps") {
                maps = ParseCount("--maps", value, 1);
            } else if (arg == "--settle-ms") {
                settleMs = ParseCount("--settle-ms", value, 0);
            } else {
                timeoutMs = ParseCount("--timeout-ms", value, 1);
            }
            continue;
        }
        UsageError("unknown argument '" + arg + "' (the command follows --)");
    }
    if (at >= argc) {
        UsageError("no command to run after --");
    }
    std::vector<char*> command(argv + at, argv + argc);
    command.push_back(nullptr);

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "circuiteer-firstmap: cannot connect to the X display %s\n",
                     display != nullptr ? display : "(DISPLAY is not set)");
        return 1;
    }
    // The connection stays ours: the child does not inherit it.
    const int xfd = xcb_get_file_descriptor(connection);
    fcntl(xfd, F_SETFD, fcntl(xfd, F_GETFD) | FD_CLOEXEC);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int n = 0; n < screenNumber && screens.rem > 0; ++n) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "circuiteer-firstmap: cannot listen on the root window (X error %d)\n", error->error_code);
        std::free(error);
        return 1;
    }

    // The child reports a failed exec through this pipe; a successful one closes it.
    int execPipe[2];
    if (pipe2(execPipe, O_CLOEXEC) != 0) {
        Fail(std::string("pipe: ") + std::strerror(errno));
    }
    std::fflush(nullptr);
    const double start = NowMs();
    child = fork();
    if (child < 0) {
        Fail(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(command[0], command.data());
        const int error = errno;
        (void)!write(execPipe[1], &error, sizeof error);
        _exit(127);
    }
    close(execPipe[1]);
    int execError = 0;
    ssize_t got = 0;
    do {
        got = read(execPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    close(execPipe[0]);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        waitpid(child, nullptr, 0);
        child = -1;
        Fail(std::string("cannot run ") + command[0] + ": " + std::strerror(execError));
    }

    double firstMap = -1;
    double kthMap = -1;
    long mapped = 0;
    while (kthMap < 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const double when = NowMs();
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (map->event == root) {
                    ++mapped;
                    if (mapped == 1) {
                        firstMap = when - start;
                    }
                    if (mapped == maps) {
                        kthMap = when - start;
                    }
                }
            }
            std::free(event);
            if (kthMap >= 0) {
                break;
            }
        }
        if (kthMap >= 0) {
            break;
        }
        if (xcb_connection_has_error(connection) != 0) {
            Fail("the connection to the X display broke");
        }
        int status = 0;
        if (ChildEnded(status)) {
            Fail(std::string(command[0]) + " " + Ended(status) + " after " + std::to_string(mapped) + " of " +
                 std::to_string(maps) + " maps");
        }
        const double left = start + static_cast<double>(timeoutMs) - NowMs();
        if (left <= 0) {
            Fail("timed out after " + std::to_string(timeoutMs) + " ms with " + std::to_string(mapped) + " of " +
                 std::to_string(maps) + " maps");
        }
        pollfd wait{xfd, POLLIN, 0};
        // A short wait: the child's end is noticed by polling waitpid.
        poll(&wait, 1, static_cast<int>(std::min(left, 20.0)) + 1);
    }

    // Let the program settle (its first paint, timers after the show), then read its memory.
    const double settleUntil = NowMs() + static_cast<double>(settleMs);
    for (double now = NowMs(); now < settleUntil; now = NowMs()) {
        int status = 0;
        if (ChildEnded(status)) {
            Fail(std::string(command[0]) + " " + Ended(status) + " before its memory was read");
        }
        usleep(static_cast<useconds_t>(std::min(20.0, settleUntil - now) * 1000) + 1);
    }
    const std::optional<long> peak = StatusKb(child, "VmHWM");
    const std::optional<long> rss = StatusKb(child, "VmRSS");
    if (!peak || !rss) {
        Fail("cannot read /proc/" + std::to_string(child) + "/status");
    }
    EndChild();
    xcb_disconnect(connection);
    std::printf("{\"first_map_ms\":%.1f,\"kth_map_ms\":%.1f,\"peak_rss_kb\":%ld,\"rss_kb\":%ld}\n", firstMap, kthMap,
                *peak, *rss);
    return 0;
}
