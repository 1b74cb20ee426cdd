/*
 * The windows of the dialog services, as the core holds them. A front end
 * draws from these objects and nothing else: every piece of state that shows
 * on the screen lives here, and the front end keeps none of its own.
 *
 * A window object's address is its HWND. Top-level windows (dialogs and
 * message boxes) are core::Dialog; their controls are the other kinds, in
 * template order, which is also the tab order.
 *
 * Coordinates: a top-level window's rect is its client area on the screen,
 * in pixels. A control's rect is in its dialog's client coordinates. The
 * menu bar lies above the client area, at negative y in client coordinates.
 *
 * Texts are windows-1252 bytes, as the program sees them; a front end shows
 * them through text::AnsiToUtf8. A '&' in a button's, group box's or static's
 * text marks the next character as the mnemonic (drawn underlined); "&&"
 * stands for one '&'.
 *
 * Only the core changes these objects. A front end reads them from inside
 * FrontEnd::Repaint or FrontEnd::WaitForInput (the program's thread is then
 * idle), never while a message is being handled.
 */

#ifndef RANQUIL_CORE_MODEL_H
#define RANQUIL_CORE_MODEL_H

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/item_list.h"

namespace core
{

struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

/* The colours of one control (or of a dialog's background), as the dialog
 * procedure chose them through the colour messages at the last repaint. */
struct Colors
{
    COLORREF brush = 0;       /* fills the background */
    COLORREF textBack = 0;    /* behind the text (SetBkColor) */
    COLORREF text = 0;        /* the text itself (SetTextColor) */
    bool transparent = false; /* text drawn without its background (SetBkMode) */
};

/* The system's colours, used where the dialog procedure chooses none. */
constexpr COLORREF kColorWindow = RGB(255, 255, 255); /* edit and list boxes */
constexpr COLORREF kColorWindowText = RGB(0, 0, 0);
constexpr COLORREF kColorButtonFace = RGB(212, 208, 200); /* dialogs, buttons */
constexpr COLORREF kColorButtonText = RGB(0, 0, 0);
constexpr COLORREF kColorButtonShadow = RGB(128, 128, 128);
constexpr COLORREF kColorButtonHighlight = RGB(255, 255, 255);
constexpr COLORREF kColorButtonLight = RGB(212, 208, 200);   /* inner lit edge */
constexpr COLORREF kColorButtonDarkShadow = RGB(64, 64, 64); /* outer shaded edge */
constexpr COLORREF kColorWindowFrame = RGB(0, 0, 0);         /* the default push button's frame */
constexpr COLORREF kColorGrayText = RGB(128, 128, 128);
constexpr COLORREF kColorHighlight = RGB(10, 36, 106); /* selected text and items */
constexpr COLORREF kColorHighlightText = RGB(255, 255, 255);
constexpr COLORREF kColorMenu = RGB(212, 208, 200);
constexpr COLORREF kColorMenuText = RGB(0, 0, 0);
constexpr COLORREF kColorActiveCaption = RGB(10, 36, 106); /* caption bars, drawn on the page */
constexpr COLORREF kColorCaptionText = RGB(255, 255, 255);
constexpr COLORREF kColorInactiveCaption = RGB(128, 128, 128);
constexpr COLORREF kColorInactiveCaptionText = RGB(212, 208, 200);

enum class Kind
{
    Dialog,  /* a top-level dialog or message box (core::Dialog) */
    Button,  /* push, default push, check box, radio button, group box (core::Button) */
    Edit,    /* single-line edit box (core::Edit) */
    ListBox, /* list box (core::ListBox) */
    Static,  /* static text or icon (core::Static) */
};

/*
 * How many of each message a window received. A window gets a handful of
 * kinds, so the counts stand in an array sorted by message number, and the
 * system's messages (below WM_USER) find their place in it through a table
 * indexed by number: counting one costs two reads and no allocation once its
 * kind has been seen. Reads like a std::map<UINT, int> and converts to one.
 */
class MessageCounts
{
  public:
    using value_type = std::pair<UINT, int>;
    using const_iterator = std::vector<value_type>::const_iterator;

    MessageCounts()
    {
        slots_.fill(0);
    }
    void Count(UINT msg)
    {
        if (msg < kSlots && slots_[msg] != 0)
        {
            counts_[slots_[msg] - 1].second++;
            return;
        }
        auto it = std::lower_bound(counts_.begin(), counts_.end(), msg, Before);
        if (it == counts_.end() || it->first != msg)
        {
            it = counts_.insert(it, value_type(msg, 0));
            Reindex();
        }
        it->second++;
    }
    const_iterator find(UINT msg) const
    {
        auto it = std::lower_bound(counts_.begin(), counts_.end(), msg, Before);
        return it != counts_.end() && it->first == msg ? it : counts_.end();
    }
    const_iterator begin() const
    {
        return counts_.begin();
    }
    const_iterator end() const
    {
        return counts_.end();
    }
    size_t size() const
    {
        return counts_.size();
    }
    bool empty() const
    {
        return counts_.empty();
    }
    void clear()
    {
        counts_.clear();
        slots_.fill(0);
    }
    operator std::map<UINT, int>() const
    {
        return std::map<UINT, int>(counts_.begin(), counts_.end());
    }

  private:
    static constexpr UINT kSlots = 0x400; /* WM_USER: the system's messages */

    static bool Before(const value_type &entry, UINT msg)
    {
        return entry.first < msg;
    }
    /* A new kind moved the ones after it: their slots follow. */
    void Reindex()
    {
        for (size_t i = 0; i < counts_.size(); i++)
        {
            if (counts_[i].first < kSlots)
            {
                slots_[counts_[i].first] = (uint16_t)(i + 1);
            }
        }
    }
    std::vector<value_type> counts_;
    std::array<uint16_t, kSlots> slots_; /* 1 + the place in counts_; 0 for none yet */
};

} // namespace core

/*
 * The base of every window. Its address is the HWND that the program holds.
 */
struct HWND__
{
    virtual ~HWND__();

    core::Kind kind;
    HWND__ *parent = nullptr; /* the dialog of a control; null for a top-level window */
    int id = 0;               /* control identifier (0xFFFF for the template's -1) */
    uint32_t style = 0;       /* WS_, BS_, ES_, LBS_, SS_ bits as in the template */
    std::string text;         /* caption or control text, 1252 */
    core::Rect rect;          /* see the coordinates above */
    core::Rect units;         /* a control's place in its template, dialog units (else empty) */
    core::Colors colors;      /* resolved at the last repaint */

    /* Every message that reached the window procedure, by number: how many. */
    core::MessageCounts received;

    bool Visible() const
    {
        return (style & WS_VISIBLE) != 0;
    }
    bool Enabled() const
    {
        return (style & WS_DISABLED) == 0;
    }
    /* The top-level window that holds this one (itself for a top-level window). */
    HWND__ *TopLevel()
    {
        HWND__ *w = this;
        while (w->parent)
        {
            w = w->parent;
        }
        return w;
    }

    /* The window procedure: every message to this window goes through it. */
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

  protected:
    explicit HWND__(core::Kind k) : kind(k)
    {
    }
};

struct HICON__
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; /* 0xAARRGGBB, top row first; transparent where masked */
};

namespace core
{

using Window = HWND__;

/* A button of any style (the low four bits of the style say which). */
struct Button : Window
{
    enum class Type
    {
        Push,        /* BS_PUSHBUTTON and BS_DEFPUSHBUTTON */
        CheckBox,    /* BS_CHECKBOX, BS_AUTOCHECKBOX */
        RadioButton, /* BS_RADIOBUTTON, BS_AUTORADIOBUTTON */
        GroupBox,    /* BS_GROUPBOX: a frame with its caption; only the arrow keys can
                        give it the focus (as on the platform), and it shows none */
    };
    Type type = Type::Push;
    bool automatic = false; /* BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON */
    bool checked = false;   /* check box or radio button */
    bool pushed = false;    /* held down (mouse button or Space), drawn pressed */
    bool isDefault = false; /* drawn as the default button (the extra black frame) */
    bool focused = false;   /* has the keyboard focus: draw the dotted rectangle */

    Button() : Window(Kind::Button)
    {
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

/* A single-line edit box. */
struct Edit : Window
{
    /* Window::text is the content. */
    size_t limit = 0x7FFFFFFE; /* EM_LIMITTEXT: the most bytes it accepts */
    size_t selStart = 0;       /* the selection is [min, max) of these two */
    size_t caret = 0;          /* the caret, at the moving end of the selection */
    int scrollX = 0;           /* pixels of text scrolled off to the left (ES_AUTOHSCROLL) */
    bool focused = false;      /* show the caret and the selection */
    Rect textRect;             /* where text is drawn, inside the border, client coords */
    /* The one step that an undo takes back: undoInserted bytes at undoAt
     * stand where undoRemoved stood. Undoing swaps the two, so that a second
     * undo does the step again. */
    size_t undoAt = 0;
    size_t undoInserted = 0;
    std::string undoRemoved;

    size_t SelMin() const
    {
        return selStart < caret ? selStart : caret;
    }
    size_t SelMax() const
    {
        return selStart < caret ? caret : selStart;
    }

    Edit() : Window(Kind::Edit)
    {
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

/* The vertical scroll bar of a list box. */
struct ScrollBar
{
    bool visible = false; /* shown only while the items do not all fit */
    Rect rect;            /* the whole bar, client coords of the dialog */
    Rect upArrow, downArrow, thumb;
    enum class Part
    {
        None,
        UpArrow,
        DownArrow,
        PageUp,
        PageDown,
        Thumb
    };
    Part pressed = Part::None; /* the part held down with the mouse */
    int grabOffset = 0;        /* where the thumb was taken, from its top, while dragged */
};

/* A list box with single selection. */
struct ListBox : Window
{
    text::ItemList items; /* the only store of the item texts, 1252 */
    int selection = -1;   /* LB_GETCURSEL; -1 for none */
    int caretIndex = 0;   /* the item with the focus rectangle */
    int topIndex = 0;     /* the first item shown */
    int itemHeight = 13;  /* pixels, from the font */
    int visibleItems = 0; /* whole items that fit the client area */
    bool focused = false;
    Rect itemsRect; /* where items are drawn (inside the border, left of the bar) */
    ScrollBar scrollBar;
    /* Items came or went since the thumb was placed. The top index, the
     * bar's visibility and its other parts are always current; the thumb is
     * placed again before the window is painted and before the list box
     * handles anything but its item and selection queries, so that a loop
     * of inserts and deletes does no display work. */
    bool thumbPending = false;

    ListBox() : Window(Kind::ListBox)
    {
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    LRESULT ViewMessage(UINT msg, WPARAM wParam, LPARAM lParam);
};

/* Static text (SS_LEFT, SS_CENTER, SS_RIGHT) or an icon (SS_ICON). */
struct Static : Window
{
    enum class Type
    {
        Text,
        Icon
    };
    Type type = Type::Text;
    HICON icon = nullptr;      /* for an icon: the image, or null for a system icon */
    uint16_t iconId = 0;       /* the icon's resource, loaded again at another size */
    bool questionIcon = false; /* the message box's question mark, drawn by the front end */
    Static() : Window(Kind::Static)
    {
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

/* The menu bar and its pop-ups. */
struct MenuItem
{
    std::string text; /* 1252, with '&' mnemonics; a code 8 pushes what follows to the right */
    int id = 0;       /* command identifier; 0 for a separator or a pop-up */
    bool separator = false;
    bool grayed = false;
    std::vector<MenuItem> popup; /* the items of a pop-up (a top-level item only) */
    Rect rect; /* on the bar: client coords (negative y); in a pop-up: client coords */
};

struct MenuBar
{
    std::vector<MenuItem> items;
    Rect rect;           /* the whole bar, above the client area (negative y) */
    bool active = false; /* keyboard menu mode (F10, Alt): the bar takes the keys */
    int hot = -1;        /* the highlighted bar item, or -1 */
    int open = -1;       /* the bar item whose pop-up is open, or -1 */
    int highlight = -1;  /* the highlighted item of the open pop-up, or -1 */
    Rect popupRect;      /* the open pop-up's frame, client coords */
};

/*
 * A top-level window: a dialog built from a template, or a message box.
 */
struct Dialog : Window
{
    Window *owner = nullptr;                       /* disabled while this one is open */
    DLGPROC procedure = nullptr;                   /* the dialog procedure */
    std::vector<std::unique_ptr<Window>> controls; /* template order */
    Window *lastItem = nullptr;                    /* the control GetDlgItem found last, or null */
    Window *focus = nullptr; /* the control with the keyboard focus, or null */
    int defaultId = 0;       /* the default push button's identifier (DM_GETDEFID) */
    MenuBar menu;            /* items empty: no menu */
    bool isMessageBox = false;
    bool hasCloseBox = true;     /* WS_SYSMENU */
    bool closeEnabled = true;    /* the close box works (a message box without Cancel: greyed) */
    bool hasMinimizeBox = false; /* WS_MINIMIZEBOX */
    bool hasMaximizeBox = false; /* WS_MAXIMIZEBOX; either one shows both, the other greyed */
    int baseUnitX = 7, baseUnitY = 13; /* the dialog font's base units, pixels */
    std::string fontName;              /* the template's typeface, 1252 */
    int fontPointSize = 8;
    int templateId = 0;         /* the template it was built from; 0 for a message box */
    HINSTANCE module = nullptr; /* the module of the template */

    /* Something in the window changed since it was last painted. */
    bool repaintPending = false;

    /* Modal state */
    bool ended = false;
    INT_PTR result = 0;

    Dialog() : Window(Kind::Dialog)
    {
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

/* The open top-level windows, from the first opened to the last. The last
 * enabled one is the active window, which takes the keyboard. */
const std::vector<Dialog *> &TopLevelWindows();
Dialog *ActiveWindow();

/* Whether h is a live window of the core (the program may pass anything). */
bool IsLiveWindow(HWND h);

} // namespace core

#endif
