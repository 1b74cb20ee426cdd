/*
 * clipboard_owner MODE ...: another program that holds the clipboard, and
 * holds it badly, for the desktop tests. It takes the clipboard, prints
 * "owned", then serves requests until it is killed:
 *
 *   clipboard_owner silent
 *       never answers; prints "request" for each request it gets.
 *   clipboard_owner slow TEXT PIECE DELAY_MS
 *       hands TEXT over as UTF8_STRING in an incremental transfer of
 *       PIECE-byte pieces, each DELAY_MS after the requestor asked for it;
 *       prints "sent" when a transfer has reached its end. Other kinds of
 *       text it refuses.
 *
 * Everything it prints is flushed at once, so that a test can follow it.
 */

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

void Say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void Notify(Display *display, const XSelectionRequestEvent &request, Atom property)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* One incremental transfer, to its end (or until the requestor goes). */
void SendSlowly(Display *display, const XSelectionRequestEvent &request, const std::string &text,
                size_t piece, unsigned delayMs)
{
    Atom incr = XInternAtom(display, "INCR", False);
    Atom property = request.property ? request.property : request.target;
    XSelectInput(display, request.requestor, PropertyChangeMask);
    long size = static_cast<long>(text.size());
    XChangeProperty(display, request.requestor, property, incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&size), 1);
    Notify(display, request, property);
    size_t sent = 0;
    bool done = false;
    while (!done)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != PropertyNotify || event.xproperty.window != request.requestor ||
            event.xproperty.atom != property || event.xproperty.state != PropertyDelete)
            continue;
        usleep(delayMs * 1000);
        size_t n = std::min(piece, text.size() - sent);
        XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(text.data() + sent),
                        static_cast<int>(n));
        XFlush(display);
        done = n == 0;
        sent += n;
    }
    XSelectInput(display, request.requestor, NoEventMask);
    Say("sent");
}

} // namespace

int main(int argc, char **argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "silent" && argc == 2) && !(mode == "slow" && argc == 5))
    {
        std::fprintf(stderr, "usage: clipboard_owner silent | slow TEXT PIECE DELAY_MS\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "clipboard_owner: no display\n");
        return 1;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window)
    {
        std::fprintf(stderr, "clipboard_owner: cannot take the clipboard\n");
        return 1;
    }
    Say("owned");
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent &request = event.xselectionrequest;
        if (mode == "silent")
            Say("request");
        else if (request.target == utf8)
            SendSlowly(display, request, argv[2], static_cast<size_t>(std::atoi(argv[3])),
                       static_cast<unsigned>(std::atoi(argv[4])));
        else
            Notify(display, request, None);
    }
}
