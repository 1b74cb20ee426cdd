#include "x_desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#define FL_INTERNALS /* the toolkit's record of a window's back buffer */
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace fltkfe
{

static int ProtocolError(Display *display, XErrorEvent *error);
static int FilterEvent(void *event, void *);

bool OpenDesktop(std::string &message)
{
    /* The busy watch talks to the display from a thread of its own. */
    XInitThreads();
    const char *name = XDisplayName(nullptr);
    Display *display = XOpenDisplay(nullptr);
    if (display)
    {
        /* A held key repeats as presses alone, as on the platform, not as
         * press and release pairs that would click a button again and again. */
        XkbSetDetectableAutoRepeat(display, True, nullptr);
        fl_open_display(display);
        XSetErrorHandler(ProtocolError);
        Fl::add_system_handler(FilterEvent, nullptr);
        return true;
    }
    if (!name || !*name)
        message = "ranquil: cannot open a window: no X display is set (DISPLAY is empty)";
    else
        message = std::string("ranquil: cannot open a window: X display \"") + name +
                  "\" cannot be reached";
    return false;
}

/* An X error ends nothing: most come from a window that another program
 * destroyed under us (the window, its back buffer), which the front end
 * makes again; any other is told on standard error. */
static int ProtocolError(Display *display, XErrorEvent *error)
{
    const int firstExtensionError = 128;
    switch (error->error_code)
    {
    case BadWindow:
    case BadDrawable:
    case BadMatch:
    case BadPixmap:
        return 0;
    default:
        if (error->error_code >= firstExtensionError)
            return 0;
    }
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "ranquil: X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

static void (*windowLost)(Fl_Window *, void *) = nullptr;
static void *windowLostData = nullptr;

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

namespace
{

/* Text cut short after maxBytes ends at a whole UTF-8 character. */
void CutAtCharacter(std::string &text)
{
    size_t i = text.size(), following = 0;
    while (i > 0 && following < 3 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80)
    {
        --i;
        ++following;
    }
    if (i == 0)
        return;
    unsigned char lead = static_cast<unsigned char>(text[i - 1]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > following + 1)
        text.resize(i - 1);
}

/*
 * Reads the clipboard through a window of its own, never shown, which hears
 * only of its own properties: the answers never mix with the toolkit's
 * events, and the toolkit never sees them (FilterEvent drops those that come
 * too late).
 */
class ClipboardReader
{
  public:
    explicit ClipboardReader(Display *display) : display_(display)
    {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0,
                                InputOnly, CopyFromParent, CWEventMask, &attributes);
        clipboard_ = XInternAtom(display, "CLIPBOARD", False);
        property_ = XInternAtom(display, "RANQUIL_CLIPBOARD", False);
        incr_ = XInternAtom(display, "INCR", False);
        utf8_ = XInternAtom(display, "UTF8_STRING", False);
    }

    Window Handle() const
    {
        return window_;
    }

    bool Read(std::string &utf8, unsigned timeoutMs, size_t maxBytes)
    {
        Window owner = XGetSelectionOwner(display_, clipboard_);
        if (owner == None)
            return false;
        /* Pastes typed while an owner kept us waiting in vain do not wait
         * for it again, one after the other. */
        if (owner == unanswering_)
            return false;
        for (Atom target : {utf8_, static_cast<Atom>(XA_STRING)})
        {
            XDeleteProperty(display_, window_, property_);
            XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
            XFlush(display_);
            XEvent event;
            if (!WaitFor(SelectionNotify, target, NowMs() + timeoutMs, event))
            {
                unanswering_ = owner;
                return false;
            }
            if (event.xselection.property == None)
                continue; /* the owner has no text of this kind */
            std::string bytes;
            bool unanswered = false;
            if (!Take(bytes, target, maxBytes, timeoutMs, unanswered))
            {
                if (unanswered)
                {
                    unanswering_ = owner;
                    return false;
                }
                continue; /* not text of this kind, whatever the owner said */
            }
            if (target == XA_STRING)
                utf8 = Latin1ToUtf8(reinterpret_cast<const unsigned char *>(bytes.data()),
                                    bytes.size());
            else
            {
                CutAtCharacter(bytes);
                utf8 = bytes;
            }
            return true;
        }
        return false;
    }

    void Forget()
    {
        unanswering_ = None;
    }

    /* An answer that comes after we stopped waiting: its property is
     * deleted, so that an owner in the middle of a transfer is not left
     * waiting for that. */
    void Late(const XEvent &event)
    {
        if ((event.type == SelectionNotify && event.xselection.property != None) ||
            (event.type == PropertyNotify && event.xproperty.state == PropertyNewValue))
            XDeleteProperty(display_, window_, property_);
    }

  private:
    /* The property's text, the whole transfer read to its end (an
     * incremental one too) and at most maxBytes of it kept; false when it is
     * not of the type asked for, or a piece never came (unanswered). */
    bool Take(std::string &out, Atom type, size_t maxBytes, unsigned timeoutMs, bool &unanswered)
    {
        /* What changed our property so far was the owner's answer itself. */
        XEvent stale;
        while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &stale))
        {
        }
        bool incremental = false;
        if (!ReadProperty(out, type, maxBytes, incremental))
            return false;
        if (!incremental)
            return true;
        /* Deleting the INCR property (ReadProperty did) asks for the first
         * piece; each piece deleted asks for the next, and an empty one ends
         * the transfer. */
        out.clear();
        for (;;)
        {
            XEvent event;
            if (!WaitFor(PropertyNotify, None, NowMs() + timeoutMs, event))
            {
                unanswered = true;
                return false;
            }
            std::string piece;
            bool again = false;
            bool ok = ReadProperty(piece, type, maxBytes - std::min(maxBytes, out.size()), again);
            if (lastLength_ == 0)
                return ok;
            if (!ok)
                return false; /* the rest comes late, and is let go */
            out += piece;
        }
    }

    /* Reads up to maxBytes of the property and deletes it; false unless it
     * holds 8-bit text of the type asked for, or starts an incremental
     * transfer. */
    bool ReadProperty(std::string &out, Atom wanted, size_t maxBytes, bool &incremental)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        long longs = static_cast<long>((maxBytes + 3) / 4);
        int status = XGetWindowProperty(display_, window_, property_, 0, longs, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
        XDeleteProperty(display_, window_, property_);
        XFlush(display_);
        bool ok = status == Success && (type == incr_ || (format == 8 && type == wanted));
        incremental = ok && type == incr_;
        lastLength_ = count + after;
        if (ok && !incremental && data)
            out.assign(reinterpret_cast<char *>(data), std::min<size_t>(count, maxBytes));
        if (data)
            XFree(data);
        return ok;
    }

    /* Waits for an event of our window: a SelectionNotify for target, or a
     * new value of our property. */
    bool WaitFor(int type, Atom target, long deadline, XEvent &event)
    {
        for (;;)
        {
            while (XCheckTypedWindowEvent(display_, window_, type, &event))
            {
                if (type == SelectionNotify && event.xselection.target == target &&
                    event.xselection.selection == clipboard_)
                    return true;
                if (type == PropertyNotify && event.xproperty.atom == property_ &&
                    event.xproperty.state == PropertyNewValue)
                    return true;
            }
            long left = deadline - NowMs();
            if (left <= 0)
                return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
            XEventsQueued(display_, QueuedAfterReading);
        }
    }

    Display *display_;
    Window window_ = None;
    Atom clipboard_, property_, incr_, utf8_;
    Window unanswering_ = None; /* the owner that did not answer us */
    unsigned long lastLength_ = 0;
};

ClipboardReader *clipboardReader = nullptr;

} // namespace

bool ReadClipboard(std::string &utf8, unsigned timeoutMs, size_t maxBytes)
{
    if (!clipboardReader)
        clipboardReader = new ClipboardReader(fl_display);
    return clipboardReader->Read(utf8, timeoutMs, maxBytes);
}

void ForgetUnansweredClipboard()
{
    if (clipboardReader)
        clipboardReader->Forget();
}

/* Sees each X event before the toolkit does. */
static int FilterEvent(void *event, void *)
{
    const XEvent &e = *static_cast<const XEvent *>(event);
    /* The window manager's ping, answered whenever the event loop runs: a
     * program that does not answer is busy or hung. */
    if (e.type == ClientMessage && e.xclient.format == 32 &&
        e.xclient.message_type == XInternAtom(fl_display, "WM_PROTOCOLS", False) &&
        static_cast<Atom>(e.xclient.data.l[0]) == XInternAtom(fl_display, "_NET_WM_PING", False))
    {
        XEvent pong = e;
        Window root = RootWindow(fl_display, fl_screen);
        pong.xclient.window = root;
        XSendEvent(fl_display, root, False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &pong);
        XFlush(fl_display);
        return 1;
    }
    if (clipboardReader && e.xany.window == clipboardReader->Handle())
    {
        clipboardReader->Late(e);
        return 1; /* ours alone */
    }
    /* Our own hide() forgets the window before its X window goes, so a
     * shown window whose X window is destroyed lost it to another program. */
    if (e.type == DestroyNotify && e.xdestroywindow.event == e.xdestroywindow.window && windowLost)
    {
        Fl_Window *window = fl_find(e.xdestroywindow.window);
        if (window && window->shown())
        {
            windowLost(window, windowLostData);
            return 1; /* not a close of the window, which the toolkit would take it for */
        }
    }
    return 0;
}

void WatchForDestroyedWindows(void (*lost)(Fl_Window *window, void *data), void *data)
{
    windowLost = lost;
    windowLostData = data;
}

std::string DisplayName()
{
    const char *name = DisplayString(fl_display);
    return name ? name : "";
}

unsigned long XWindowOf(Fl_Window *window)
{
    return window && window->shown() ? fl_xid(window) : 0;
}

unsigned long BackBufferOf(Fl_Window *window)
{
    Fl_X *x = window && window->shown() ? Fl_X::i(window) : nullptr;
    return x ? x->other_xid : 0;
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

void SetWindowSize(Fl_Window *window, int width, int height)
{
    if (!window || !window->shown() || width <= 0 || height <= 0)
        return;
    XResizeWindow(fl_display, fl_xid(window), static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XFlush(fl_display);
}

static void SetWindowFunctions(Window xid, bool minimize)
{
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
    XChangeProperty(fl_display, xid, property, property, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(hints), 5);
}

static void SetAtoms(Window xid, const char *property, std::initializer_list<const char *> names)
{
    std::vector<Atom> atoms;
    for (const char *name : names)
        atoms.push_back(XInternAtom(fl_display, name, False));
    XChangeProperty(fl_display, xid, XInternAtom(fl_display, property, False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char *>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

void ShowWithHints(Fl_Window *window, const WindowHints &hints)
{
    XGrabServer(fl_display);
    window->show();
    Window xid = fl_xid(window);
    SetWindowFunctions(xid, hints.minimize);
    Atom protocols[] = {XInternAtom(fl_display, "WM_DELETE_WINDOW", False),
                        XInternAtom(fl_display, "_NET_WM_PING", False)};
    XSetWMProtocols(fl_display, xid, protocols, 2);
    if (hints.modalDialog)
    {
        SetAtoms(xid, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
        SetAtoms(xid, "_NET_WM_STATE", {"_NET_WM_STATE_MODAL"});
    }
    if (!hints.startupId.empty())
        XChangeProperty(fl_display, xid, XInternAtom(fl_display, "_NET_STARTUP_ID", False),
                        XInternAtom(fl_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(hints.startupId.data()),
                        static_cast<int>(hints.startupId.size()));
    XUngrabServer(fl_display);
    XFlush(fl_display);
}

std::string TakeStartupId()
{
    const char *id = std::getenv("DESKTOP_STARTUP_ID");
    std::string taken = id ? id : "";
    unsetenv("DESKTOP_STARTUP_ID");
    return taken;
}

void EndStartup(const std::string &startupId)
{
    if (startupId.empty())
        return;
    /* The message, its value quoted, goes to the root window in pieces of
     * 20 bytes, the first of one type and the rest of another, its zero
     * byte included; they are sent from a window of ours. */
    std::string message = "remove: ID=\"";
    for (char c : startupId)
    {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += '"';
    message += '\0';
    Window root = RootWindow(fl_display, fl_screen);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    Window sender = XCreateWindow(fl_display, root, -100, -100, 1, 1, 0, CopyFromParent, InputOnly,
                                  CopyFromParent, CWOverrideRedirect, &attributes);
    Atom first = XInternAtom(fl_display, "_NET_STARTUP_INFO_BEGIN", False);
    Atom more = XInternAtom(fl_display, "_NET_STARTUP_INFO", False);
    for (size_t at = 0; at < message.size(); at += 20)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = sender;
        event.xclient.message_type = at == 0 ? first : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, message.data() + at,
                    std::min<size_t>(20, message.size() - at));
        XSendEvent(fl_display, root, False, PropertyChangeMask, &event);
    }
    XDestroyWindow(fl_display, sender);
    XFlush(fl_display);
}

} // namespace fltkfe
