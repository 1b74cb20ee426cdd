/*
 * The menu bar of a dialog and its pop-ups: opened with the mouse, with F10
 * or Alt, or with a pop-up's mnemonic; a chosen item reaches the dialog as
 * WM_COMMAND with the item's identifier.
 */

#include "internal.h"

#include <algorithm>

namespace core
{

/* A line of the menu bar; an item of a pop-up is two pixels lower. */
static int BarHeight()
{
    return TextHeight() + SystemPixels(5);
}

static int ItemHeight()
{
    return TextHeight() + SystemPixels(3);
}

// Lays the items side by side from x = 0. The bar spans y from -height up to, but not including,
// 0, and MenuHandleMouse relies on this when it tells the bar from the client area by the sign of
// y alone. The dialog's width must be current before the call.
void LayoutMenuBar(Dialog *d)
{
    MenuBar &m = d->menu;
    if (m.items.empty())
    {
        m.rect = Rect{};
        return;
    }
    int height = BarHeight();
    m.rect = Rect{0, -height, d->rect.width, height};
    int x = 0;
    for (MenuItem &item : m.items)
    {
        int width = TextWidth(StripMnemonic(item.text)) + SystemPixels(14);
        item.rect = Rect{x, -height, width, height};
        x += width;
    }
}

/* The pop-up under bar item index, below the bar, over the client area. */
static void LayoutPopup(Dialog *d, int index)
{
    MenuBar &m = d->menu;
    std::vector<MenuItem> &items = m.items[(size_t)index].popup;
    int textWidth = 0;
    for (const MenuItem &item : items)
    {
        std::string label = StripMnemonic(item.text);
        // What follows the first code 8 or tab is measured apart and added after a gap, so the row
        // is wide enough for both pieces. With neither code, push is npos and substr takes the
        // whole label.
        size_t push = label.find_first_of("\b\t");
        int width = TextWidth(label.substr(0, push));
        if (push != std::string::npos)
        {
            width += SystemPixels(10) + TextWidth(label.substr(push + 1));
        }
        textWidth = std::max(textWidth, width);
    }
    const int frame = SystemPixels(3);
    /* Room for a check mark before the text, and a margin after it. */
    int width = SystemPixels(15) + textWidth + SystemPixels(13);
    int y = frame;
    for (MenuItem &item : items)
    {
        int height = item.separator ? SystemPixels(9) : ItemHeight();
        // The left edge comes from the bar item, so LayoutMenuBar must have run first. If
        // SystemPixels returned its argument and text were 13 high, an item, a separator and an
        // item would start at y = 3, 19 and 28, and the frame would be 47 high.
        item.rect = Rect{m.items[(size_t)index].rect.x + frame, y, width, height};
        y += height;
    }
    m.popupRect = Rect{m.items[(size_t)index].rect.x, 0, width + 2 * frame, y + frame};
}

static bool Selectable(const MenuItem &item)
{
    return !item.separator && !item.grayed && item.popup.empty();
}

// Walks from the given index in steps of 1 or -1, wrapping at both ends. The last try is the
// starting item itself, so a sole selectable item keeps the highlight. Returns -1 for an empty
// list or when nothing can be chosen.
static int NextSelectable(const std::vector<MenuItem> &items, int from, int step)
{
    int n = (int)items.size();
    for (int k = 1; k <= n; k++)
    {
        // The remainder of a negative number is negative in C++, hence the second one: with n = 4,
        // from = 0 and step = -1, -1 becomes 3.
        int i = ((from + step * k) % n + n) % n;
        if (Selectable(items[(size_t)i]))
        {
            return i;
        }
    }
    return -1;
}

void MenuOpen(Dialog *d, int index, bool highlightFirst)
{
    MenuBar &m = d->menu;
    if (index < 0 || index >= (int)m.items.size())
    {
        return;
    }
    m.active = true;
    m.hot = index;
    m.open = index;
    // Item rectangles of a pop-up are computed here, at each opening, and the mouse tests depend
    // on them.
    LayoutPopup(d, index);
    m.highlight = highlightFirst ? NextSelectable(m.items[(size_t)index].popup, -1, 1) : -1;
    Invalidate(d);
}

void MenuClose(Dialog *d)
{
    MenuBar &m = d->menu;
    // Repaints only if something was showing, so callers may close without checking first.
    if (m.active || m.open >= 0 || m.hot >= 0)
    {
        m.active = false;
        m.hot = m.open = m.highlight = -1;
        m.popupRect = Rect{};
        Invalidate(d);
    }
}

void MenuToggleKeyboardMode(Dialog *d)
{
    MenuBar &m = d->menu;
    if (m.items.empty())
    {
        return;
    }
    // MenuOpen sets active too, so this also closes a pop-up that the mouse opened.
    if (m.active)
    {
        MenuClose(d);
        return;
    }
    m.active = true;
    m.hot = 0;
    m.open = m.highlight = -1;
    Invalidate(d);
}

// The first match that isn't grayed wins; a later item with the same letter is never reached by
// key. A separator or nested pop-up can still match, so callers choosing an item must test
// Selectable as well.
static int FindByMnemonic(const std::vector<MenuItem> &items, unsigned char ch)
{
    for (size_t i = 0; i < items.size(); i++)
    {
        char m = 0;
        StripMnemonic(items[i].text, &m);
        if (m && FoldCase((unsigned char)m) == FoldCase(ch) && !items[i].grayed)
        {
            return (int)i;
        }
    }
    return -1;
}

bool MenuOpenByMnemonic(Dialog *d, unsigned char ch)
{
    int i = FindByMnemonic(d->menu.items, ch);
    if (i < 0)
    {
        return false;
    }
    MenuOpen(d, i, true);
    return true;
}

static void Choose(Dialog *d, const MenuItem &item)
{
    // The identifier is read and the menu closed before the message goes out, because the dialog
    // procedure may do anything while handling it, such as opening another dialog. Nothing here
    // touches the item or the dialog afterwards.
    int id = item.id;
    MenuClose(d);
    Send(d, WM_COMMAND, MAKELONG(id, 0), 0);
}

/* Enter on the bar opens its pop-up; in the pop-up it chooses the
 * highlighted item, and closes one that the mouse opened with none. */
static void Enter(Dialog *d)
{
    MenuBar &m = d->menu;
    std::vector<MenuItem> *popup = m.open >= 0 ? &m.items[(size_t)m.open].popup : nullptr;
    if (!popup)
    {
        MenuOpen(d, m.hot < 0 ? 0 : m.hot, true);
    }
    else if (m.highlight >= 0 && Selectable((*popup)[(size_t)m.highlight]))
    {
        Choose(d, (*popup)[(size_t)m.highlight]);
    }
    else if (m.highlight < 0)
    {
        /* a pop-up opened with the mouse, no item under the pointer yet */
        MenuClose(d);
    }
}

bool MenuHandleKey(Dialog *d, const InputEvent &e)
{
    MenuBar &m = d->menu;
    if (!m.active && m.open < 0)
    {
        return false;
    }
    if (e.type == InputEvent::Type::Text && e.text == " ")
    {
        /* A typed space does in a menu what Enter does (the key itself is
         * swallowed: the character follows it). */
        Enter(d);
        return true;
    }
    if (e.type != InputEvent::Type::KeyDown)
    {
        return true; /* the menu swallows what it does not use */
    }
    int n = (int)m.items.size();
    std::vector<MenuItem> *popup = m.open >= 0 ? &m.items[(size_t)m.open].popup : nullptr;
    switch (e.key)
    {
    case VK_ESCAPE:
        if (popup)
        {
            // Escape goes back one level: active and hot stay set, so the arrow keys now move
            // along the bar, and a second Escape leaves the menu.
            m.open = m.highlight = -1;
            m.popupRect = Rect{};
            Invalidate(d);
        }
        else
        {
            MenuClose(d);
        }
        return true;
    case VK_F10:
        MenuClose(d);
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        // Left adds n - 1 rather than subtracting 1, which keeps the sum from going negative: with
        // three items, Left from 0 gives 2 and Right from 2 gives 0.
        int hot = ((m.hot < 0 ? 0 : m.hot) + (e.key == VK_LEFT ? n - 1 : 1)) % n;
        if (popup)
        {
            MenuOpen(d, hot, true);
        }
        else
        {
            m.hot = hot;
            Invalidate(d);
        }
        return true;
    }
    case VK_DOWN:
    case VK_UP:
        if (!popup)
        {
            MenuOpen(d, m.hot < 0 ? 0 : m.hot, true);
        }
        else
        {
            // Up with no highlight starts from 0 so that the first try is the last item; starting
            // from -1 would skip it. Down from -1 tries item 0 first.
            m.highlight =
                NextSelectable(*popup, m.highlight < 0 && e.key == VK_UP ? 0 : m.highlight,
                               e.key == VK_UP ? -1 : 1);
            Invalidate(d);
        }
        return true;
    case VK_RETURN:
        Enter(d);
        return true;
    }
    // Virtual-key codes of letters and digits equal their ASCII capitals and digits, so the code
    // serves directly as the mnemonic.
    if ((e.key >= 'A' && e.key <= 'Z') || (e.key >= '0' && e.key <= '9'))
    {
        unsigned char ch = (unsigned char)e.key;
        if (popup)
        {
            int i = FindByMnemonic(*popup, ch);
            if (i >= 0 && Selectable((*popup)[(size_t)i]))
            {
                Choose(d, (*popup)[(size_t)i]);
            }
        }
        else
        {
            MenuOpenByMnemonic(d, ch);
        }
    }
    return true;
}

// The pop-up's frame belongs to no item, so a point inside popupRect can still give -1.
static int PopupItemAt(Dialog *d, int x, int y)
{
    MenuBar &m = d->menu;
    if (m.open < 0)
    {
        return -1;
    }
    std::vector<MenuItem> &items = m.items[(size_t)m.open].popup;
    for (size_t i = 0; i < items.size(); i++)
    {
        if (items[i].rect.Contains(x, y))
        {
            return (int)i;
        }
    }
    return -1;
}

static int BarItemAt(Dialog *d, int x, int y)
{
    for (size_t i = 0; i < d->menu.items.size(); i++)
    {
        if (d->menu.items[i].rect.Contains(x, y))
        {
            return (int)i;
        }
    }
    return -1;
}

bool MenuHandleMouse(Dialog *d, const InputEvent &e)
{
    MenuBar &m = d->menu;
    bool onBar = e.y < 0;
    bool inPopup = m.open >= 0 && m.popupRect.Contains(e.x, e.y);
    switch (e.type)
    {
    case InputEvent::Type::MouseDown:
        if (onBar)
        {
            int i = BarItemAt(d, e.x, e.y);
            // Pressing the open item again closes the menu, as does pressing the bar beyond its
            // last item.
            if (i >= 0 && i != m.open)
            {
                MenuOpen(d, i, false);
            }
            else
            {
                MenuClose(d);
            }
            return true;
        }
        if (inPopup)
        {
            int i = PopupItemAt(d, e.x, e.y);
            // A press only highlights; the choice is made on release, so the pointer can still
            // slide to another item.
            m.highlight = i >= 0 && Selectable(m.items[(size_t)m.open].popup[(size_t)i]) ? i : -1;
            Invalidate(d);
            return true;
        }
        if (m.active || m.open >= 0)
        {
            /* a press outside closes the menu and goes no further */
            MenuClose(d);
            return true;
        }
        return false;
    case InputEvent::Type::MouseMove:
        if (m.open < 0)
        {
            return onBar;
        }
        if (inPopup)
        {
            int i = PopupItemAt(d, e.x, e.y);
            int h = i >= 0 && Selectable(m.items[(size_t)m.open].popup[(size_t)i]) ? i : -1;
            if (h != m.highlight)
            {
                m.highlight = h;
                Invalidate(d);
            }
        }
        else if (onBar)
        {
            int i = BarItemAt(d, e.x, e.y);
            // While a pop-up is open, moving along the bar switches to the pop-up under the
            // pointer without a click.
            if (i >= 0 && i != m.open)
            {
                MenuOpen(d, i, false);
            }
        }
        return true;
    case InputEvent::Type::MouseUp:
        if (inPopup)
        {
            int i = PopupItemAt(d, e.x, e.y);
            // Release over a separator, a grayed item or the frame leaves the pop-up open.
            if (i >= 0 && Selectable(m.items[(size_t)m.open].popup[(size_t)i]))
            {
                Choose(d, m.items[(size_t)m.open].popup[(size_t)i]);
            }
            return true;
        }
        // A release on the bar is excluded so that a plain click there leaves the pop-up open.
        if (m.open >= 0 && !onBar)
        {
            /* a release away from the menu (after a drag from the bar) closes it */
            MenuClose(d);
            return true;
        }
        return onBar;
    default:
        return false;
    }
}

} // namespace core
