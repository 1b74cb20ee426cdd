#include "web_frontend.h"

#include "core/core.h"
#include "describe.h"
#include "mirror.h"
#include "text/codepage.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

/* The page's side: page.js, as Module.page. */
EM_ASYNC_JS(int, page_wait, (), { return await Module.page.waitForInput(); });
EM_JS(int, page_next_event, (int *fields), {
    var e = Module.page.nextEvent();
    if (!e)
        return 0;
    for (var i = 0; i < 7; i++)
        HEAP32[(fields >> 2) + i] = e[i] | 0;
    var text = e[7] || "";
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    stringToUTF8(text, copy, size);
    HEAP32[(fields >> 2) + 7] = copy;
    return 1;
});
EM_JS(void, page_window_opened, (unsigned handle, const char *caption),
      { Module.page.windowOpened(handle, UTF8ToString(caption)); });
EM_JS(void, page_window_closed, (unsigned handle), { Module.page.windowClosed(handle); });
EM_JS(void, page_window_activated, (unsigned handle), { Module.page.windowActivated(handle); });
EM_JS(void, page_describe, (unsigned handle, const char *json),
      { Module.page.describe(handle, UTF8ToString(json)); });
EM_JS(void, page_layout, (const char *json), { Module.page.layout(UTF8ToString(json)); });
EM_JS(void, page_mirror, (const char *json), { Module.page.mirror(UTF8ToString(json)); });
EM_JS(void, page_copy, (const char *utf8), { Module.page.copy(UTF8ToString(utf8)); });
EM_JS(void, page_desktop_size, (int *size), {
    var s = Module.page.desktopSize();
    HEAP32[(size >> 2) + 0] = s[0];
    HEAP32[(size >> 2) + 1] = s[1];
});

namespace web
{

namespace
{

/* The page's events, as page.js queues them: a type and six numbers. */
enum PageEvent
{
    KeyDown = 1,   /* key, mods, time */
    KeyUp = 2,     /* key, mods, time */
    Text = 3,      /* text */
    MouseDown = 4, /* window, x, y, button, mods, time: x, y on the desktop */
    MouseUp = 5,
    MouseMove = 6,
    Wheel = 7,    /* window, x, y, turn, mods, time */
    Paste = 8,    /* text: what the browser's paste event carried; the key follows */
    Activate = 9, /* window */
    Cancel = 10,  /* the pointer was taken away: a drag ends where it is */
    Assist = 11,  /* node, action: an assistive technology's click on the mirror */
    Desktop = 12, /* width, height: the desktop's visible size, device pixels */
    Restore = 13, /* window: brought back from its place on the desktop, minimized */
    Scale = 14,   /* ratio x 10000: the devicePixelRatio changed (zoom, another screen) */
};

/* The dialogs' font, 8 points, in device pixels at 96 dots per inch times the scale. */
constexpr int kDialogPoints = 8;

unsigned HandleOf(const core::Dialog *d)
{
    return (unsigned)(uintptr_t)d;
}

} // namespace

WebFrontEnd::WebFrontEnd(double scale)
{
    SetScale(scale);
    int size[2] = {0, 0};
    page_desktop_size(size);
    desktopWidth_ = size[0];
    desktopHeight_ = size[1];
}

void WebFrontEnd::SetScale(double scale)
{
    scale_ = scale;
    painter_ = look::Painter(look::Sizes::ForScale(scale));
    int pixels = (int)std::lround(kDialogPoints * 96.0 * scale / 72.0);
    font_ = SelectPageFont(std::max(pixels, 1));
    /* The average width of the alphabet's 52 letters across, the line down. */
    if (font_.sampleWidth > 0 && font_.metrics.lineHeight > 0)
    {
        baseX_ = (int)std::lround(font_.sampleWidth / 52.0);
        baseY_ = font_.metrics.lineHeight;
    }
}

int WebFrontEnd::TextWidth(const std::string &ansi) const
{
    return MeasureRun(text::AnsiToUtf8(ansi));
}

void WebFrontEnd::SetClipboard(const std::string &utf8)
{
    clipboard_ = utf8;
    page_copy(utf8.c_str());
}

core::Dialog *WebFrontEnd::Live(unsigned handle)
{
    for (core::Dialog *d : core::TopLevelWindows())
    {
        if (HandleOf(d) == handle)
        {
            return d;
        }
    }
    return nullptr;
}

void WebFrontEnd::WindowOpened(core::Dialog *window)
{
    description_.WindowOpened(window);
    page_window_opened(HandleOf(window), text::AnsiToUtf8(window->text).c_str());
    KeepInView(window);
}

void WebFrontEnd::WindowClosed(core::Dialog *window)
{
    if (dragging_ == window)
    {
        dragging_ = nullptr;
    }
    if (closing_ == window)
    {
        closing_ = nullptr;
    }
    description_.WindowClosed(window);
    paintedActive_.erase(window);
    page_window_closed(HandleOf(window));
}

void WebFrontEnd::WindowActivated(core::Dialog *window)
{
    page_window_activated(HandleOf(window));
}

void WebFrontEnd::Repaint(core::Dialog *window)
{
    look::WindowFrame f = look::FrameOf(*window, painter_.GetSizes());
    paintedActive_[window] = window == core::ActiveWindow();
    {
        CanvasSurface surface(HandleOf(window), f.outer.width, f.outer.height, font_);
        painter_.PaintFrame(surface, *window, f, window == core::ActiveWindow(), -f.outer.x,
                            -f.outer.y);
        int top = look::IsEmpty(f.menuBar) ? f.client.y : f.menuBar.y;
        painter_.PaintWindow(surface, *window, f.client.x - f.outer.x, top - f.outer.y);
    }
    page_describe(HandleOf(window), DescribeWindow(*window).c_str());
}

void WebFrontEnd::SendLayout()
{
    page_layout(DescribeLayout(painter_.GetSizes()).c_str());
}

bool WebFrontEnd::WaitForInput()
{
    /* A caption shows whether its window is active: one drawn otherwise is drawn again. */
    for (core::Dialog *d : core::TopLevelWindows())
    {
        auto painted = paintedActive_.find(d);
        if (painted != paintedActive_.end() && painted->second != (d == core::ActiveWindow()))
        {
            Repaint(d);
        }
    }
    SendLayout();
    SendMirror();
    posted_ = false;
    while (!posted_)
    {
        /* An assistive technology's request goes in as the user's input, a step a turn. */
        if (description_.Pending() &&
            description_.PostNext([](const core::InputEvent &e) { core::Post(e); }))
        {
            return true;
        }
        if (!page_wait())
        {
            return false;
        }
        TakeEvents();
    }
    return true;
}

void WebFrontEnd::SendMirror()
{
    if (!description_.Update().empty() || !mirrorSent_)
    {
        page_mirror(MirrorJson(description_.Published()).c_str());
        mirrorSent_ = true;
    }
}

bool WebFrontEnd::TakeEvents()
{
    int fields[8];
    while (page_next_event(fields))
    {
        char *textCopy = reinterpret_cast<char *>((uintptr_t)(unsigned)fields[7]);
        std::string utf8 = textCopy ? textCopy : "";
        std::free(textCopy);
        core::InputEvent e;
        switch (fields[0])
        {
        case KeyDown:
        case KeyUp:
            e.type = fields[0] == KeyDown ? core::InputEvent::Type::KeyDown
                                          : core::InputEvent::Type::KeyUp;
            e.key = fields[1];
            e.mods = (unsigned)fields[2];
            e.timeMs = (unsigned)fields[3];
            core::Post(e);
            posted_ = true;
            break;
        case Text:
            if (!utf8.empty())
            {
                e.type = core::InputEvent::Type::Text;
                e.text = utf8;
                core::Post(e);
                posted_ = true;
            }
            break;
        case Paste:
            clipboard_ = utf8;
            break;
        case MouseDown:
        case MouseUp:
        case MouseMove:
        case Wheel:
            Mouse(fields[0], (unsigned)fields[1], fields[2], fields[3], fields[4],
                  (unsigned)fields[5], (unsigned)fields[6]);
            break;
        case Restore:
        case Activate:
            if (core::Dialog *d = Live((unsigned)fields[1]))
            {
                /* A window brought back comes to the front too. */
                e.window = d;
                if (fields[0] == Restore)
                {
                    e.type = core::InputEvent::Type::Restore;
                    core::Post(e);
                }
                e.type = core::InputEvent::Type::Activate;
                core::Post(e);
                posted_ = true;
            }
            break;
        case Cancel:
            dragging_ = nullptr;
            closing_ = nullptr;
            break;
        case Scale:
            if (fields[1] > 0 && std::abs(fields[1] / 10000.0 - scale_) > 1e-6)
            {
                double was = scale_;
                dragging_ = nullptr;
                closing_ = nullptr;
                SetScale(fields[1] / 10000.0);
                core::RelayoutWindows(scale_ / was);
                paintedActive_.clear();
                posted_ = true;
            }
            break;
        case Desktop:
            if (fields[1] != desktopWidth_ || fields[2] != desktopHeight_)
            {
                desktopWidth_ = std::max(0, fields[1]);
                desktopHeight_ = std::max(0, fields[2]);
                for (core::Dialog *d : core::TopLevelWindows())
                {
                    KeepInView(d);
                }
            }
            break;
        case Assist: {
            a11y::Request r;
            r.type = a11y::Request::Type::Action;
            r.node = (a11y::NodeId)(unsigned)fields[1];
            r.action = fields[2];
            description_.Request(r);
            break;
        }
        }
    }
    return posted_;
}

void WebFrontEnd::PostMove(core::Dialog *window, int x, int y)
{
    const look::Sizes &sizes = painter_.GetSizes();
    look::WindowFrame f = look::FrameOf(*window, sizes);
    /* The caption stays within reach: the frame's top never above the
     * desktop, the caption never below it, and a grip of it (two captions'
     * height, of its part left of its boxes) always on the desktop. */
    int above = window->rect.y - f.outer.y; /* the client area below the frame's top */
    int grip = 2 * sizes.captionHeight;
    int boxes = std::min(f.minimizeBox.x, f.closeBox.x);
    if (desktopWidth_ > 0 && desktopHeight_ > 0)
    {
        int captionBottom = f.caption.y + f.caption.height - f.outer.y;
        x = std::min(x, desktopWidth_ - grip);
        y = std::min(y, above + desktopHeight_ - captionBottom);
    }
    y = std::max(y, above);
    x = std::max(x, grip - (boxes - f.caption.x));
    PostMoved(window, x, y);
}

void WebFrontEnd::KeepInView(core::Dialog *window)
{
    if (desktopWidth_ <= 0 || desktopHeight_ <= 0)
    {
        return;
    }
    look::WindowFrame f = look::FrameOf(*window, painter_.GetSizes());
    auto into = [](int at, int size, int room) {
        return size >= room ? 0 : std::max(0, std::min(at, room - size));
    };
    int x = into(f.outer.x, f.outer.width, desktopWidth_);
    int y = into(f.outer.y, f.outer.height, desktopHeight_);
    PostMoved(window, window->rect.x + x - f.outer.x, window->rect.y + y - f.outer.y);
}

void WebFrontEnd::PostMoved(core::Dialog *window, int x, int y)
{
    if (x == window->rect.x && y == window->rect.y)
    {
        return;
    }
    core::InputEvent e;
    e.type = core::InputEvent::Type::Moved;
    e.window = window;
    e.x = x;
    e.y = y;
    core::Post(e);
    posted_ = true;
}

void WebFrontEnd::Mouse(int type, unsigned handle, int x, int y, int button, unsigned mods,
                        unsigned time)
{
    core::Dialog *d = Live(handle);
    if (dragging_)
    {
        if (type == MouseMove || type == MouseUp)
        {
            PostMove(dragging_, x - grabX_, y - grabY_);
        }
        if (type == MouseUp)
        {
            dragging_ = nullptr;
        }
        return;
    }
    if (!d)
    {
        return;
    }
    look::WindowFrame f = look::FrameOf(*d, painter_.GetSizes());
    look::FramePart part = look::HitFrame(f, x, y);
    if (type == MouseDown && d != core::ActiveWindow())
    {
        /* A window that waits for its modal box hands the activation on to it. */
        core::InputEvent a;
        a.type = core::InputEvent::Type::Activate;
        a.window = d;
        core::Post(a);
        posted_ = true;
    }
    if (closing_)
    {
        if (type == MouseUp)
        {
            core::Dialog *target = closing_;
            closing_ = nullptr;
            if (target == d && part == closingBox_)
            {
                core::InputEvent c;
                c.type = part == look::FramePart::CloseBox ? core::InputEvent::Type::Close
                                                           : core::InputEvent::Type::Minimize;
                c.window = d;
                core::Post(c);
                posted_ = true;
            }
        }
        return;
    }
    if (type == MouseDown && button == 1 && d->Enabled())
    {
        if (part == look::FramePart::Caption)
        {
            dragging_ = d;
            grabX_ = x - d->rect.x;
            grabY_ = y - d->rect.y;
            return;
        }
        /* A box acts when the button is released over it; a greyed one does nothing. */
        bool works = (part == look::FramePart::CloseBox && d->hasCloseBox && d->closeEnabled) ||
                     (part == look::FramePart::MinimizeBox && d->hasMinimizeBox);
        if (works)
        {
            closing_ = d;
            closingBox_ = part;
        }
        if (works || part == look::FramePart::CloseBox || part == look::FramePart::MinimizeBox ||
            part == look::FramePart::MaximizeBox)
        {
            return;
        }
    }
    if (part != look::FramePart::Outside && type != MouseUp && type != MouseMove)
    {
        return;
    }
    core::InputEvent e;
    e.window = d;
    e.x = x - d->rect.x;
    e.y = y - d->rect.y;
    e.button = button;
    e.mods = mods;
    e.timeMs = time;
    switch (type)
    {
    case MouseDown:
        e.type = core::InputEvent::Type::MouseDown;
        e.clicks = 0; /* the core counts, by its double-click time */
        break;
    case MouseUp:
        e.type = core::InputEvent::Type::MouseUp;
        break;
    case MouseMove:
        e.type = core::InputEvent::Type::MouseMove;
        break;
    default:
        e.type = core::InputEvent::Type::Wheel;
        e.wheel = button; /* the turn travels in the button's place */
        break;
    }
    core::Post(e);
    posted_ = true;
}

} // namespace web
