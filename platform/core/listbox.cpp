/*
 * The list box with single selection: its messages, keys, mouse and
 * vertical scroll bar. Items live in a text::ItemList, so that the sort's
 * delete at j and insert at j - 1 cost O(1); a change only marks the window
 * for repainting, which happens once the loop is idle, and leaves the thumb
 * to be placed then.
 */

#include "internal.h"

#include <algorithm>
#include <cstring>

namespace core
{

/* The width of a vertical scroll bar and the height of its arrows, at 96 dpi. */
constexpr int kScrollBarWidth = 16;
/* The thumb's least height, at 96 dpi. */
constexpr int kMinThumb = 8;

static int Count(const ListBox *list)
{
    return (int)list->items.size();
}

static int MaxTop(const ListBox *list)
{
    return std::max(0, Count(list) - std::max(1, list->visibleItems));
}

void LayoutListBox(ListBox *list)
{
    list->thumbPending = false;
    int border = (list->style & WS_BORDER) ? BorderWidth() : 0;
    int innerHeight = std::max(0, list->rect.height - 2 * border);
    list->visibleItems = list->itemHeight > 0 ? innerHeight / list->itemHeight : 0;
    list->topIndex = std::max(0, std::min(list->topIndex, MaxTop(list)));

    ScrollBar &bar = list->scrollBar;
    bar.visible = (list->style & WS_VSCROLL) && Count(list) > list->visibleItems;
    int barWidth = bar.visible ? SystemPixels(kScrollBarWidth) : 0;
    list->itemsRect = Rect{list->rect.x + border, list->rect.y + border,
                           std::max(0, list->rect.width - 2 * border - barWidth), innerHeight};
    if (!bar.visible)
    {
        bar.rect = bar.upArrow = bar.downArrow = bar.thumb = Rect{};
        return;
    }
    bar.rect =
        Rect{list->itemsRect.x + list->itemsRect.width, list->itemsRect.y, barWidth, innerHeight};
    int arrow = std::min(SystemPixels(kScrollBarWidth), innerHeight / 2);
    bar.upArrow = Rect{bar.rect.x, bar.rect.y, barWidth, arrow};
    bar.downArrow = Rect{bar.rect.x, bar.rect.y + innerHeight - arrow, barWidth, arrow};
    int track = innerHeight - 2 * arrow;
    int count = Count(list);
    int thumb = std::max(SystemPixels(kMinThumb), track * list->visibleItems / std::max(1, count));
    thumb = std::min(thumb, track);
    int maxTop = MaxTop(list);
    int offset = maxTop > 0 ? (track - thumb) * list->topIndex / maxTop : 0;
    bar.thumb = Rect{bar.rect.x, bar.rect.y + arrow + offset, barWidth, thumb};
}

/* After items came or went: what a lay-out would change but the thumb. The
 * top index stays in range, and the bar shows or hides at once (then all is
 * laid out); a thumb that only moves or grows waits for the next layout. */
[[gnu::always_inline]] static inline bool ItemsChangedQuietly(ListBox *list)
{
    bool bar = Count(list) > list->visibleItems && (list->style & WS_VSCROLL);
    if (__builtin_expect(bar != list->scrollBar.visible, false))
    {
        return false; /* the caller lays out */
    }
    if (list->topIndex > 0)
    {
        list->topIndex = std::min(list->topIndex, MaxTop(list));
    }
    list->thumbPending |= bar;
    Invalidate(list);
    return true;
}

/* The bar shows or hides: all is laid out. Returns result, so that a
 * message's handling can end in it. */
[[gnu::noinline]] static LRESULT LaidOutAgain(ListBox *list, LRESULT result)
{
    LayoutListBox(list);
    Invalidate(list);
    return result;
}

static void ItemsChanged(ListBox *list)
{
    if (!ItemsChangedQuietly(list))
    {
        LaidOutAgain(list, 0);
    }
}

static void SetTop(ListBox *list, int top)
{
    top = std::max(0, std::min(top, MaxTop(list)));
    if (top != list->topIndex)
    {
        list->topIndex = top;
        Invalidate(list);
    }
    LayoutListBox(list);
}

static void EnsureVisible(ListBox *list, int index)
{
    if (index < 0)
    {
        return;
    }
    int top = list->topIndex;
    if (index < top)
    {
        top = index;
    }
    else if (list->visibleItems > 0 && index >= top + list->visibleItems)
    {
        top = index - list->visibleItems + 1;
    }
    SetTop(list, top);
}

/* Selects index (-1: nothing); with notify, tells the dialog if it changed. */
static void Select(ListBox *list, int index, bool notify)
{
    bool changed = index != list->selection;
    list->selection = index;
    if (index >= 0)
    {
        list->caretIndex = index;
        EnsureVisible(list, index);
    }
    Invalidate(list);
    if (changed && notify && (list->style & LBS_NOTIFY))
    {
        Notify(list, LBN_SELCHANGE);
    }
}

/* The item under a point of the list box, or -1 below the last item. */
static int ItemAt(ListBox *list, int x, int y)
{
    (void)x;
    int relative = y - (list->itemsRect.y - list->rect.y);
    if (relative < 0 || list->itemHeight <= 0)
    {
        return -1;
    }
    int index = list->topIndex + relative / list->itemHeight;
    return index < Count(list) ? index : -1;
}

static ScrollBar::Part BarPartAt(ListBox *list, int x, int y)
{
    const ScrollBar &bar = list->scrollBar;
    int px = x + list->rect.x, py = y + list->rect.y;
    if (!bar.visible || !bar.rect.Contains(px, py))
    {
        return ScrollBar::Part::None;
    }
    if (bar.upArrow.Contains(px, py))
    {
        return ScrollBar::Part::UpArrow;
    }
    if (bar.downArrow.Contains(px, py))
    {
        return ScrollBar::Part::DownArrow;
    }
    if (bar.thumb.Contains(px, py))
    {
        return ScrollBar::Part::Thumb;
    }
    return py < bar.thumb.y ? ScrollBar::Part::PageUp : ScrollBar::Part::PageDown;
}

static void ScrollBy(ListBox *list, ScrollBar::Part part)
{
    switch (part)
    {
    case ScrollBar::Part::UpArrow:
        SetTop(list, list->topIndex - 1);
        break;
    case ScrollBar::Part::DownArrow:
        SetTop(list, list->topIndex + 1);
        break;
    case ScrollBar::Part::PageUp:
        SetTop(list, list->topIndex - std::max(1, list->visibleItems));
        break;
    case ScrollBar::Part::PageDown:
        SetTop(list, list->topIndex + std::max(1, list->visibleItems));
        break;
    default:
        break;
    }
}

/* Thumb drag: the top index that puts the thumb nearest to y. */
static void DragThumb(ListBox *list, int y)
{
    const ScrollBar &bar = list->scrollBar;
    int track = bar.rect.height - bar.upArrow.height - bar.downArrow.height - bar.thumb.height;
    if (track <= 0)
    {
        return;
    }
    int pos = y + list->rect.y - bar.grabOffset - (bar.rect.y + bar.upArrow.height);
    pos = std::max(0, std::min(pos, track));
    SetTop(list, (pos * MaxTop(list) + track / 2) / track);
}

static void KeyDown(ListBox *list, int key)
{
    int count = Count(list);
    if (count == 0)
    {
        return;
    }
    int from = list->caretIndex;
    int page = std::max(1, list->visibleItems - 1);
    int to = from;
    switch (key)
    {
    case VK_UP:
    case VK_LEFT:
        to = from - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        to = from + 1;
        break;
    case VK_PRIOR:
        to = from - page;
        break;
    case VK_NEXT:
        to = from + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    case VK_SPACE:
        if (list->selection == from)
        {
            return; /* the typed space may still pick an item by its first letter */
        }
        break;
    default:
        return;
    }
    if (list->selection != from)
    {
        /* While the caret's item is not the selected one (nothing is
         * selected, or a sort moved the selected name off the caret's row),
         * the first key selects the caret's item. */
        to = from;
    }
    to = std::max(0, std::min(to, count - 1));
    Select(list, to, true);
}

/* A typed character selects the next item that starts with it. */
static void Char(ListBox *list, unsigned char c)
{
    int count = Count(list);
    if (count == 0 || c < 0x20)
    {
        return;
    }
    int start = list->selection >= 0 ? list->selection : list->caretIndex;
    for (int n = 1; n <= count; n++)
    {
        int i = (start + n) % count;
        const text::ItemText item = list->items[(size_t)i];
        if (!item.empty() && FoldCase((unsigned char)item[0]) == FoldCase(c))
        {
            Select(list, i, true);
            return;
        }
    }
}

/* The item messages. Their common case (what the sort sends) is inline in
 * the window procedure and calls nothing, so that the dispatch keeps no
 * registers; every other case is a function of its own, reached by a tail
 * call. An index is checked once, by the store: a negative one, as a
 * size_t, lies past any end. */
static const char *TextOf(LPARAM lParam)
{
    return lParam ? (const char *)lParam : "";
}

[[gnu::noinline]] static LRESULT AddString(ListBox *list, LPARAM lParam)
{
    int index = Count(list);
    list->items.Append(TextOf(lParam));
    ItemsChanged(list);
    return index;
}

/* The selection after an item came at index. */
[[gnu::always_inline]] static inline void ShiftForInsert(ListBox *list, int index)
{
    if (list->selection >= index)
    {
        list->selection++;
    }
    /* The focus rectangle stays on its row, as on the platform: it does not follow the
     * items, when they are inserted or deleted. */
}

/* The selection and the caret after the item at index went (count left). */
[[gnu::always_inline]] static inline void ShiftForDelete(ListBox *list, int index, int count)
{
    if (list->selection == index)
    {
        list->selection = -1;
    }
    else if (list->selection > index)
    {
        list->selection--;
    }
    if (list->caretIndex >= count)
    {
        list->caretIndex = std::max(0, count - 1); /* the focus rectangle keeps its row */
    }
}

[[gnu::noinline]] static LRESULT InsertStringFully(ListBox *list, int index, LPARAM lParam)
{
    int count = Count(list);
    if (index == -1)
    {
        index = count;
    }
    if (!list->items.Insert((size_t)index, TextOf(lParam)))
    {
        return LB_ERR;
    }
    ShiftForInsert(list, index);
    ItemsChanged(list);
    return index;
}

[[gnu::noinline]] static LRESULT InsertString(ListBox *list, int index, LPARAM lParam)
{
    const char *text = (const char *)lParam;
    if (!text || index < 0)
    {
        return InsertStringFully(list, index, lParam);
    }
    size_t length = std::strlen(text);
    if (!list->items.InsertQuickly((size_t)index, text, length))
    {
        return InsertStringFully(list, index, lParam);
    }
    ShiftForInsert(list, index);
    if (!ItemsChangedQuietly(list))
    {
        return LaidOutAgain(list, index);
    }
    return index;
}

[[gnu::noinline]] static LRESULT DeleteStringFully(ListBox *list, int index)
{
    if (!list->items.Erase((size_t)index))
    {
        return LB_ERR;
    }
    int count = Count(list); /* what is left */
    ShiftForDelete(list, index, count);
    ItemsChanged(list);
    return count;
}

[[gnu::always_inline]] static inline LRESULT DeleteString(ListBox *list, int index)
{
    if (!list->items.EraseQuickly((size_t)index))
    {
        return DeleteStringFully(list, index);
    }
    int count = Count(list);
    ShiftForDelete(list, index, count);
    if (!ItemsChangedQuietly(list))
    {
        return LaidOutAgain(list, count);
    }
    return count;
}

[[gnu::noinline]] static LRESULT GetLongText(const ListBox *list, int index, LPARAM lParam)
{
    const text::ItemText item = list->items[(size_t)index];
    std::memcpy((char *)lParam, item.c_str(), item.size() + 1);
    return (LRESULT)item.size();
}

[[gnu::always_inline]] static inline LRESULT GetText(const ListBox *list, int index, LPARAM lParam)
{
    if ((size_t)index >= list->items.size() || !lParam)
    {
        return LB_ERR;
    }
    const text::ItemText item = list->items[(size_t)index];
    if (item.size() > text::ItemList::kInline)
    {
        return GetLongText(list, index, lParam);
    }
    text::ItemList::CopyShort((char *)lParam, item.c_str(), item.size() + 1);
    return (LRESULT)item.size();
}

[[gnu::noinline]] static LRESULT ResetContent(ListBox *list)
{
    list->items.Clear();
    list->selection = -1;
    list->caretIndex = 0;
    list->topIndex = 0;
    LayoutListBox(list);
    Invalidate(list);
    return 0;
}

} // namespace core

using namespace core;

/* The messages of the items and the selection, which need no layout; the
 * others come after the thumb is in place. */
LRESULT ListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case LB_GETTEXT:
        return GetText(this, (int)wParam, lParam);

    case LB_DELETESTRING:
        return DeleteString(this, (int)wParam);

    case LB_INSERTSTRING:
        return InsertString(this, (int)wParam, lParam);

    case LB_ADDSTRING:
        return AddString(this, lParam);

    case LB_GETCOUNT:
        return Count(this);

    case LB_RESETCONTENT:
        return ResetContent(this);

    case LB_GETCURSEL:
        return selection;

    case LB_GETTEXTLEN: {
        size_t index = (size_t)(int)wParam;
        return index < items.size() ? (LRESULT)items[index].size() : LB_ERR;
    }

    case LB_GETTOPINDEX:
        return topIndex;

    case LB_GETITEMHEIGHT:
        return itemHeight;

    case LB_GETCARETINDEX:
        return caretIndex;
    }
    return ViewMessage(msg, wParam, lParam);
}

/* The messages that read or change what is shown: keys, mouse, focus, the
 * selection and the scrolling. */
LRESULT ListBox::ViewMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    UpdateListBoxLayout(this);
    int count = Count(this);
    switch (msg)
    {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;

    case LB_SETCURSEL: {
        int index = (int)wParam;
        if (index < 0 || index >= count)
        {
            Select(this, -1, false);
            return LB_ERR;
        }
        Select(this, index, false);
        return index;
    }

    case LB_SETTOPINDEX:
        if ((int)wParam < 0 || (int)wParam >= std::max(1, count))
        {
            return LB_ERR;
        }
        SetTop(this, (int)wParam);
        return 0;

    case WM_KEYDOWN:
        KeyDown(this, (int)wParam);
        return 0;

    case WM_MOUSEWHEEL: {
        /* Three lines a notch, as the platform's default, but never more than
         * a page; the selection stays. */
        int delta = (short)HIWORD(wParam);
        int lines = std::min(3, std::max(1, visibleItems));
        SetTop(this, topIndex - delta * lines / WHEEL_DELTA);
        return 0;
    }

    case WM_CHAR:
        Char(this, (unsigned char)wParam);
        return 0;

    case WM_SETFOCUS:
        focused = true;
        Invalidate(this);
        if (style & LBS_NOTIFY)
        {
            Notify(this, LBN_SETFOCUS);
        }
        return 0;

    case WM_KILLFOCUS:
        focused = false;
        ReleaseCapture(this);
        scrollBar.pressed = ScrollBar::Part::None;
        Invalidate(this);
        if (style & LBS_NOTIFY)
        {
            Notify(this, LBN_KILLFOCUS);
        }
        return 0;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
        ScrollBar::Part part = BarPartAt(this, x, y);
        if (part != ScrollBar::Part::None)
        {
            /* The scroll bar scrolls; it takes the focus from no one. */
            scrollBar.pressed = part;
            if (part == ScrollBar::Part::Thumb)
            {
                scrollBar.grabOffset = y + rect.y - scrollBar.thumb.y;
            }
            ScrollBy(this, part);
            SetCapture(this);
            Invalidate(this);
            return 0;
        }
        SetFocusTo(this);
        int index = ItemAt(this, x, y);
        if (index >= 0)
        {
            /* a drag from an item moves the selection; one from below the
               last item selects nothing */
            Select(this, index, true);
            SetCapture(this);
        }
        /* A double-click anywhere among the rows is reported, below the last
           item too, where the selection stays as it was. */
        if (msg == WM_LBUTTONDBLCLK && (style & LBS_NOTIFY))
        {
            /* The dialog may open a modal box now: let go of the mouse first. */
            ReleaseCapture(this);
            Notify(this, LBN_DBLCLK);
        }
        return 0;
    }

    case WM_MOUSEMOVE:
        if (S().capture == this)
        {
            int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
            if (scrollBar.pressed == ScrollBar::Part::Thumb)
            {
                DragThumb(this, y);
            }
            else if (scrollBar.pressed == ScrollBar::Part::None)
            {
                int index = ItemAt(this, x, y);
                if (index >= 0)
                {
                    Select(this, index, true);
                }
            }
        }
        return 0;

    case WM_LBUTTONUP:
        if (S().capture == this)
        {
            ReleaseCapture(this);
            if (scrollBar.pressed != ScrollBar::Part::None)
            {
                scrollBar.pressed = ScrollBar::Part::None;
                Invalidate(this);
            }
        }
        return 0;
    }
    return DefaultWindowProc(this, msg, wParam, lParam);
}
