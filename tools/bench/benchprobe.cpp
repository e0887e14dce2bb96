// Measures one start of a program under an X server: the time from exec to
// its first window of a given width being mapped, the resident memory and the
// shared libraries mapped three seconds later (that window still up), the
// time from a click on that window to a window of a second width being
// mapped, the resident memory then, and the CPU time and wake-ups per second
// over an idle spell.
//
// Usage: benchprobe SPLASH_WIDTH TABLE_WIDTH IDLE_SECONDS PROGRAM [ARGS...]
// Prints: splash_ms click_ms rss_kib cpu_percent wakeups_per_second splash_rss_kib libraries
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Waits for a top-level window of the width to be mapped; returns it, or 0.
Window waitForMap(Display *display, int width, double timeoutMs)
{
    const auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.width == width)
                return event.xmap.window;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    return 0;
}

// Shared libraries (files named *.so*) mapped into the process.
long librariesMapped(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            files.insert(line.substr(slash));
    }
    return long(files.size());
}

long residentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// User and system CPU time of the process, in clock ticks.
long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

// Context switches of all the process's threads: each wake-up from sleep ends
// in one when the thread sleeps again.
long contextSwitches(pid_t pid)
{
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *dir = opendir(tasks.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream status(tasks + "/" + entry->d_name + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.find("ctxt_switches:") != std::string::npos)
                    total += std::atol(line.c_str() + line.find(':') + 1);
        }
        closedir(dir);
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: benchprobe SPLASH_WIDTH TABLE_WIDTH IDLE_SECONDS PROGRAM [ARGS...]\n");
        return 2;
    }
    const int splashWidth = std::atoi(argv[1]);
    const int tableWidth = std::atoi(argv[2]);
    const int idleSeconds = std::atoi(argv[3]);

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "benchprobe: no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto exec = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    int status = 0;
    auto finish = [&](int code) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
        XCloseDisplay(display);
        return code;
    };

    const Window splash = waitForMap(display, splashWidth, 30000);
    const double splashMs = msSince(exec);
    if (!splash) {
        std::fprintf(stderr, "benchprobe: no window %d pixels wide came up\n", splashWidth);
        return finish(1);
    }
    // A few seconds with the splash up, as a player would look at it.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long splashRss = residentKib(pid);
    const long libraries = librariesMapped(pid);
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(display, splash, DefaultRootWindow(display), splashWidth / 2, 100, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto click = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    const Window table = waitForMap(display, tableWidth, 30000);
    const double clickMs = msSince(click);
    if (!table) {
        std::fprintf(stderr, "benchprobe: no window %d pixels wide came up after the click\n", tableWidth);
        return finish(1);
    }

    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long rss = residentKib(pid);
    const long cpu0 = cpuTicks(pid);
    const long switches0 = contextSwitches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const long cpu1 = cpuTicks(pid);
    const long switches1 = contextSwitches(pid);
    const double cpuPercent = 100.0 * double(cpu1 - cpu0) / double(sysconf(_SC_CLK_TCK)) / idleSeconds;
    const double wakeups = double(switches1 - switches0) / idleSeconds;

    std::printf("%.1f %.1f %ld %.2f %.2f %ld %ld\n", splashMs, clickMs, rss, cpuPercent, wakeups, splashRss,
                libraries);
    return finish(0);
}
