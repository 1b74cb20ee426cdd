/*
 * How fast the desktop program shows itself and answers the keyboard, and
 * what it costs while idle, seen from outside as a user sees it:
 *
 *   - start to first frame: from starting the process to the moment the
 *     screen shows the dialog's grey at the bottom of its client area;
 *   - keystroke to repaint: from a key pressed (XTest, as a real keyboard)
 *     to the moment the edit box's pixels change;
 *   - idle CPU: the process's CPU time over two seconds without input.
 *
 *   ranquil_startup_probe PROGRAM [STARTS [KEYS]]
 *
 * Runs on the X display in $DISPLAY, which must have nothing else on it
 * (bench/startup.sh starts an Xvfb of its own). Prints the figures.
 */

#include "dialog_font.h"
#include "x_desktop.h"

#include <FL/Enumerations.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace
{

double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

int MulDiv(int a, int b, int c)
{
    return (a * b + c / 2) / c;
}

/* The main dialog's size in dialog units, and the edit box's rectangle. */
constexpr int kDialogHeight = 155;
constexpr int kEdit[4] = {10, 23, 88, 12};

struct Found
{
    Window window = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

/* The viewable top-level window named "Ranquil!", if there is one. */
Found FindMainWindow(Display *display)
{
    Found found;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count && !found.window; ++i)
    {
        char *name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && std::strcmp(name, "Ranquil!") == 0 &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
        {
            found.window = children[i];
            found.x = attributes.x;
            found.y = attributes.y;
            found.w = attributes.width;
            found.h = attributes.height;
        }
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

/* The pixels of a rectangle of the screen, as they are now. */
std::vector<unsigned long> Grab(Display *display, int x, int y, int w, int h)
{
    std::vector<unsigned long> pixels;
    XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            pixels.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return pixels;
}

bool IsDialogGrey(unsigned long pixel)
{
    return (pixel & 0xFFFFFF) == 0xC0C0C0;
}

/* The process's CPU time (user and system), in clock ticks. */
long CpuTicks(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    size_t end = line.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i)
    {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
        {
            stime = std::atol(field.c_str());
            break;
        }
    }
    return utime + stime;
}

void Tap(Display *display, KeySym symbol)
{
    KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

struct Figures
{
    std::vector<double> samples;
    void Print(const char *what) const
    {
        if (samples.empty())
        {
            std::printf("%-26s no samples\n", what);
            return;
        }
        std::vector<double> s = samples;
        std::sort(s.begin(), s.end());
        auto at = [&](double q) { return s[static_cast<size_t>(q * (s.size() - 1) + 0.5)]; };
        std::printf("%-26s median %7.2f ms   min %7.2f   p90 %7.2f   max %7.2f   (n=%zu)\n", what,
                    at(0.5) * 1e3, s.front() * 1e3, at(0.9) * 1e3, s.back() * 1e3, s.size());
    }
};

/* Waits until the condition holds, at most timeout seconds; false if it never did. */
template <typename Condition> bool WaitUntil(Condition condition, double timeout)
{
    double deadline = Now() + timeout;
    while (Now() < deadline)
    {
        if (condition())
            return true;
        usleep(200);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s PROGRAM [STARTS [KEYS]]\n", argv[0]);
        return 2;
    }
    const char *program = argv[1];
    int starts = argc > 2 ? std::atoi(argv[2]) : 10;
    int keys = argc > 3 ? std::atoi(argv[3]) : 40;

    std::string message;
    if (!fltkfe::OpenDesktop(message))
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    Display *display = fl_display;
    fltkfe::ToolkitFont font("MS Sans Serif", 8, FL_FREE_FONT);
    int cx = font.Units().cx, cy = font.Units().cy;

    Figures startup, keystroke;
    double idlePercent = -1;
    for (int run = 0; run < starts; ++run)
    {
        double started = Now();
        pid_t pid = 0;
        char *args[] = {const_cast<char *>(program), nullptr};
        if (posix_spawn(&pid, program, nullptr, nullptr, args, environ) != 0)
        {
            std::fprintf(stderr, "cannot start %s\n", program);
            return 1;
        }

        Found main;
        bool painted = WaitUntil(
            [&] {
                if (!main.window)
                    main = FindMainWindow(display);
                if (!main.window)
                    return false;
                std::vector<unsigned long> px =
                    Grab(display, main.x + 2, main.y + main.h - 2, 1, 1);
                return !px.empty() && IsDialogGrey(px[0]);
            },
            10.0);
        if (!painted)
        {
            std::fprintf(stderr, "the program showed no dialog\n");
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return 1;
        }
        startup.samples.push_back(Now() - started);

        if (run == 0)
        {
            /* The edit box's inside, below the menu bar. */
            int clientTop = main.y + main.h - MulDiv(kDialogHeight, cy, 8);
            int ex = main.x + MulDiv(kEdit[0], cx, 4) + 3;
            int ey = clientTop + MulDiv(kEdit[1], cy, 8) + 3;
            int ew = MulDiv(kEdit[2], cx, 4) - 6;
            int eh = MulDiv(kEdit[3], cy, 8) - 6;
            XSetInputFocus(display, main.window, RevertToParent, CurrentTime);
            XSync(display, False);
            for (int k = 0; k < keys; ++k)
            {
                std::vector<unsigned long> before = Grab(display, ex, ey, ew, eh);
                double pressed = Now();
                Tap(display, k % 2 == 0 ? XK_a : XK_BackSpace);
                if (WaitUntil([&] { return Grab(display, ex, ey, ew, eh) != before; }, 5.0))
                    keystroke.samples.push_back(Now() - pressed);
                usleep(20000);
            }

            usleep(500000);
            long ticks0 = CpuTicks(pid);
            double t0 = Now();
            sleep(2);
            long ticks1 = CpuTicks(pid);
            double seconds = Now() - t0;
            idlePercent =
                (ticks1 - ticks0) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds * 100.0;
        }

        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        WaitUntil([&] { return FindMainWindow(display).window == 0; }, 5.0);
    }

    std::printf("dialog font %s %d px, base units %d x %d\n", font.Font().family.c_str(),
                font.Font().pixelSize, cx, cy);
    startup.Print("start to first frame");
    keystroke.Print("keystroke to repaint");
    if (idlePercent >= 0)
        std::printf("%-26s %.2f %% of one CPU over 2 s\n", "idle CPU", idlePercent);
    return 0;
}
