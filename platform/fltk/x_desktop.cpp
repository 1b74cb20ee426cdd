#include "x_desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace fltkfe
{

bool OpenDesktop(std::string &message)
{
    const char *name = XDisplayName(nullptr);
    Display *display = XOpenDisplay(nullptr);
    if (display)
    {
        /* A held key repeats as presses alone, as on the platform, not as
         * press and release pairs that would click a button again and again. */
        XkbSetDetectableAutoRepeat(display, True, nullptr);
        fl_open_display(display);
        return true;
    }
    if (!name || !*name)
        message = "ranquil: cannot open a window: no X display is set (DISPLAY is empty)";
    else
        message = std::string("ranquil: cannot open a window: X display \"") + name +
                  "\" cannot be reached";
    return false;
}

static int DisplayLost(Display *display)
{
    const char *name = DisplayString(display);
    std::fprintf(stderr, "ranquil: lost the connection to X display \"%s\"\n", name ? name : "");
    _exit(1);
    return 0;
}

void ExitWhenDisplayLost()
{
    XSetIOErrorHandler(DisplayLost);
}

namespace
{

/* Reads the numbers of an XSETTINGS property in its own byte order, never
 * past the end: a read past it marks the reader failed. */
class SettingsReader
{
  public:
    SettingsReader(const std::vector<uint8_t> &bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian)
    {
    }
    bool Ok() const
    {
        return ok_;
    }
    bool Skip(size_t n)
    {
        if (!ok_ || bytes_.size() - pos_ < n)
            return ok_ = false;
        pos_ += n;
        return true;
    }
    uint32_t Card(size_t n)
    {
        uint32_t value = 0;
        if (!ok_ || bytes_.size() - pos_ < n)
        {
            ok_ = false;
            return 0;
        }
        for (size_t i = 0; i < n; ++i)
        {
            uint32_t b = bytes_[pos_ + (bigEndian_ ? i : n - 1 - i)];
            value = (value << 8) | b;
        }
        pos_ += n;
        return value;
    }
    std::string Text(size_t n)
    {
        if (!ok_ || bytes_.size() - pos_ < n)
        {
            ok_ = false;
            return std::string();
        }
        std::string s(reinterpret_cast<const char *>(bytes_.data()) + pos_, n);
        pos_ += n;
        return s;
    }

  private:
    const std::vector<uint8_t> &bytes_;
    bool bigEndian_;
    size_t pos_ = 0;
    bool ok_ = true;
};

size_t Padded(size_t n)
{
    return (n + 3) & ~static_cast<size_t>(3);
}

} // namespace

bool FindIntegerSetting(const std::vector<uint8_t> &settings, const std::string &wanted,
                        int32_t &value)
{
    if (settings.size() < 12)
        return false;
    SettingsReader in(settings, settings[0] != 0);
    in.Skip(4);
    in.Card(4); /* serial */
    uint32_t count = in.Card(4);
    for (uint32_t i = 0; i < count && in.Ok(); ++i)
    {
        uint32_t type = in.Card(1);
        in.Skip(1);
        uint32_t nameLength = in.Card(2);
        std::string name = in.Text(nameLength);
        in.Skip(Padded(nameLength) - nameLength);
        in.Card(4); /* last change serial */
        switch (type)
        {
        case 0: { /* integer */
            int32_t number = static_cast<int32_t>(in.Card(4));
            if (in.Ok() && name == wanted)
            {
                value = number;
                return true;
            }
            break;
        }
        case 1: { /* string */
            uint32_t length = in.Card(4);
            in.Skip(Padded(length));
            break;
        }
        case 2: /* colour: four 16-bit channels */
            in.Skip(8);
            break;
        default:
            return false;
        }
    }
    return false;
}

unsigned ParseDoubleClickTime(const std::vector<uint8_t> &settings, unsigned fallback)
{
    int32_t value = 0;
    if (FindIntegerSetting(settings, "Net/DoubleClickTime", value) && value > 0 && value <= 10000)
        return static_cast<unsigned>(value);
    return fallback;
}

std::vector<uint8_t> DesktopSettings()
{
    Display *display = fl_display;
    char selectionName[32];
    std::snprintf(selectionName, sizeof selectionName, "_XSETTINGS_S%d", DefaultScreen(display));
    Atom selection = XInternAtom(display, selectionName, False);
    Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Window manager = XGetSelectionOwner(display, selection);
    if (manager == None)
        return std::vector<uint8_t>();

    /* The manager may go away between the two calls: its error must not
     * end the program. */
    XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int status = XGetWindowProperty(display, manager, property, 0, 0x10000, False, property, &type,
                                    &format, &count, &after, &data);
    XSync(display, False);
    XSetErrorHandler(previous);

    std::vector<uint8_t> bytes;
    if (status == Success && data && format == 8)
        bytes.assign(data, data + count);
    if (data)
        XFree(data);
    return bytes;
}

unsigned DesktopDoubleClickTime(unsigned fallback)
{
    return ParseDoubleClickTime(DesktopSettings(), fallback);
}

static long NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

/* Waits for the owner's answer to one conversion request. */
static bool WaitForSelection(Display *display, Window requestor, long deadline, XEvent &event)
{
    for (;;)
    {
        if (XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event))
            return true;
        long left = deadline - NowMs();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

static std::string Latin1ToUtf8(const unsigned char *data, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char c = data[i];
        if (c < 0x80)
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

unsigned EventTimeMs()
{
    return static_cast<unsigned>(fl_event_time);
}

/* The window through which the toolkit holds our last copy. */
static Window ourClipboardOwner = None;

void CopyToClipboard(const std::string &utf8)
{
    Fl::copy(utf8.data(), static_cast<int>(utf8.size()), 1);
    Atom clipboard = XInternAtom(fl_display, "CLIPBOARD", False);
    ourClipboardOwner = XGetSelectionOwner(fl_display, clipboard);
}

bool ClipboardIsOurs()
{
    Atom clipboard = XInternAtom(fl_display, "CLIPBOARD", False);
    Window owner = XGetSelectionOwner(fl_display, clipboard);
    return owner != None && owner == ourClipboardOwner;
}

std::string ReadClipboard(Fl_Window *window, unsigned timeoutMs)
{
    Display *display = fl_display;
    if (!window || !window->shown())
        return std::string();
    Window requestor = fl_xid(window);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom property = XInternAtom(display, "RANQUIL_CLIPBOARD", False);
    Atom incr = XInternAtom(display, "INCR", False);
    const Atom targets[] = {XInternAtom(display, "UTF8_STRING", False), XA_STRING};
    if (XGetSelectionOwner(display, clipboard) == None)
        return std::string();

    long deadline = NowMs() + timeoutMs;
    for (Atom target : targets)
    {
        XDeleteProperty(display, requestor, property);
        XConvertSelection(display, clipboard, target, property, requestor, CurrentTime);
        XFlush(display);
        XEvent event;
        if (!WaitForSelection(display, requestor, deadline, event))
            return std::string();
        if (event.xselection.property == None)
            continue; /* the owner has no text of this kind */

        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        /* The edit box takes one short line: 64 KiB of it is more than enough,
         * whatever the other program offers. */
        const long kMaxLongs = 64 * 1024 / 4;
        int status = XGetWindowProperty(display, requestor, property, 0, kMaxLongs, True,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
        std::string text;
        bool usable = status == Success && data && format == 8 && type != incr;
        if (usable)
        {
            text = target == XA_STRING ? Latin1ToUtf8(data, count)
                                       : std::string(reinterpret_cast<char *>(data), count);
        }
        if (data)
            XFree(data);
        if (usable)
            return text;
    }
    return std::string();
}

/* Whether a window manager that follows the desktop conventions runs. */
static bool WindowManagerRuns()
{
    Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int status = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1,
                                    False, XA_WINDOW, &type, &format, &count, &after, &data);
    bool runs = status == Success && data && type == XA_WINDOW && format == 32 && count == 1;
    if (data)
        XFree(data);
    return runs;
}

void FocusWindow(Fl_Window *window)
{
    if (!window || !window->shown())
        return;
    Window xid = fl_xid(window);
    if (!WindowManagerRuns())
    {
        /* The window may not be viewable yet: its error must not end the program. */
        XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
        XSync(fl_display, False);
        XSetErrorHandler(previous);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; /* the request comes from an application */
    event.xclient.data.l[1] = static_cast<long>(fl_event_time);
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(fl_display);
}

void SetWindowFunctions(Fl_Window *window, bool minimize)
{
    if (!window || !window->shown())
        return;
    /* The Motif window manager hints, which window managers still read:
     * flags, functions, decorations, input mode, status. */
    const long hintFunctions = 1, hintDecorations = 2;
    const long functionMove = 4, functionMinimize = 8, functionClose = 32;
    const long decorationBorder = 2, decorationTitle = 8, decorationMenu = 16,
               decorationMinimize = 32;
    long hints[5] = {hintFunctions | hintDecorations, functionMove | functionClose,
                     decorationBorder | decorationTitle | decorationMenu, 0, 0};
    if (minimize)
    {
        hints[1] |= functionMinimize;
        hints[2] |= decorationMinimize;
    }
    Atom property = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(window), property, property, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(hints), 5);
}

} // namespace fltkfe
