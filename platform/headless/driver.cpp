/*
 * The driver: plays a user's input into the program through the headless
 * front end, and reads back what the user would see.
 */

#include "headless.h"

#include <algorithm>
#include <cctype>

#include "ranquil.h"
#include "text/codepage.h"

namespace headless
{

using core::InputEvent;

// Runs the real WinMain as the program; nothing starts until Start.
Driver::Driver()
    : Driver([] { return WinMain(core::ProgramModule(), nullptr, (LPSTR) "", SW_SHOWDEFAULT); })
{
}

// The callback keeps this object's address, so a Driver must stay where it was built: a copy or a
// moved one would hold a callback that still calls the old object.
Driver::Driver(Program program) : program_(std::move(program))
{
    frontEnd_.wait = [this] { return Wait(); };
}

// Ends a program that is still parked in Wait: with stop_ set, the resumed Wait returns false,
// which tells the program to finish. The program has to return after that without waiting again,
// since join blocks until its thread ends.
Driver::~Driver()
{
    if (thread_.joinable())
    {
        if (!finished_)
        {
            // Written while the program's thread is parked; the mutex that Resume takes makes the
            // new value visible to Wait.
            stop_ = true;
            Resume();
        }
        thread_.join();
    }
    // Another Driver may have installed its own front end since, which must stay in place.
    if (core::GetFrontEnd() == &frontEnd_)
    {
        core::SetFrontEnd(nullptr);
    }
}

// Called on the program's thread when it has nothing left to do. Gives the turn to the driver's
// thread and sleeps until Resume gives it back, so the two threads alternate and do not run the
// program and its inspection at once. False means that the program is to end.
bool Driver::Wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    programTurn_ = false;
    turn_.notify_all();
    turn_.wait(lock, [this] { return programTurn_; });
    return !stop_;
}

// The other half of Wait, on the driver's thread: lets the program run and returns when it waits
// again or has ended. Testing finished_ as well keeps this from blocking when no program is left
// to give the turn back.
void Driver::Resume()
{
    std::unique_lock<std::mutex> lock(mutex_);
    programTurn_ = true;
    turn_.notify_all();
    turn_.wait(lock, [this] { return !programTurn_ || finished_; });
}

// Starts the program and returns at its first Wait, so the state it reaches on startup can be
// inspected at once. A second call does nothing, even after the program has ended.
void Driver::Start()
{
    if (started_)
    {
        return;
    }
    started_ = true;
    // The core is reset and the front end installed before the thread exists, so that the program
    // finds both ready.
    core::Reset();
    core::CountMessages(true); /* for Received and the scenarios' "expect sent" */
    core::SetFrontEnd(&frontEnd_);
    thread_ = std::thread([this] {
        {
            // The lock ends with this block, before program_ runs: Wait locks the same mutex on
            // this thread and would deadlock if it were still held.
            std::unique_lock<std::mutex> lock(mutex_);
            turn_.wait(lock, [this] { return programTurn_; });
        }
        int code = program_();
        // The exit code is stored before finished_ is announced, under one lock, so whoever sees
        // finished_ also sees the code.
        std::unique_lock<std::mutex> lock(mutex_);
        exitCode_ = code;
        finished_ = true;
        programTurn_ = false;
        turn_.notify_all();
    });
    Resume();
}

// All input goes through here. The whole batch is queued before the program gets its turn, and the
// call returns when the program waits again or ends. After the program has ended, events are
// dropped silently.
void Driver::PostEvents(const std::vector<InputEvent> &events)
{
    if (!Running())
    {
        return;
    }
    // Counts start anew with each batch, so Received tells of the latest batch alone.
    core::ClearMessageCounts();
    for (const InputEvent &e : events)
    {
        core::Post(e);
    }
    Resume();
}

static InputEvent KeyEvent(InputEvent::Type type, int vk, unsigned mods)
{
    InputEvent e;
    e.type = type;
    e.key = vk;
    e.mods = mods;
    return e;
}

/* The character that a key gives without Ctrl or Alt, or 0. */
static char KeyChar(int vk, unsigned mods)
{
    if (mods & (core::ModCtrl | core::ModAlt))
    {
        return 0;
    }
    if (vk >= 'A' && vk <= 'Z')
    {
        // Letter key codes are the capitals' ASCII codes, and small letters lie 32 higher: 'A' is
        // 65, 'a' is 97.
        return (char)((mods & core::ModShift) ? vk : vk + 32);
    }
    // What Shift makes of a digit depends on the keyboard layout, so that combination falls
    // through to 0 and Key sends no text for it.
    if (vk >= '0' && vk <= '9' && !(mods & core::ModShift))
    {
        return (char)vk;
    }
    if (vk == VK_SPACE)
    {
        return ' ';
    }
    return 0;
}

// Sends a key as a keyboard would: down, the character if it gives one, then up, all in one batch.
void Driver::Key(int vk, unsigned mods)
{
    std::vector<InputEvent> events;
    // Alt is its own modifier: it counts as held in its key-down and as released in its key-up,
    // whatever mods says, and it gives no character.
    if (vk == VK_MENU)
    {
        events.push_back(KeyEvent(InputEvent::Type::KeyDown, VK_MENU, mods | core::ModAlt));
        events.push_back(KeyEvent(InputEvent::Type::KeyUp, VK_MENU, mods & ~core::ModAlt));
        PostEvents(events);
        return;
    }
    events.push_back(KeyEvent(InputEvent::Type::KeyDown, vk, mods));
    if (char c = KeyChar(vk, mods))
    {
        InputEvent t;
        t.type = InputEvent::Type::Text;
        t.text = std::string(1, c);
        t.mods = mods;
        events.push_back(t);
    }
    events.push_back(KeyEvent(InputEvent::Type::KeyUp, vk, mods));
    PostEvents(events);
}

// Reads names such as "Ctrl+Shift+F4": the last part is the key, the parts before it are
// modifiers. Names are case-sensitive, so "enter" and "a" are refused. On failure vk stays 0, but
// mods may already hold the modifiers read so far.
bool Driver::ParseCombo(const std::string &combo, int &vk, unsigned &mods)
{
    static const std::map<std::string, int> named = {
        {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},       {"Space", VK_SPACE},
        {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"Home", VK_HOME},
        {"End", VK_END},        {"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Up", VK_UP},
        {"Down", VK_DOWN},      {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Alt", VK_MENU},
        {"Shift", VK_SHIFT},    {"Ctrl", VK_CONTROL},
    };
    mods = core::ModNone;
    vk = 0;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        size_t plus = combo.find('+', start);
        // Splits at each plus sign: "Ctrl+F4" gives "Ctrl" and "F4". An empty string still gives
        // one empty part, so parts.back() below is valid; that part matches no key and the call
        // fails.
        parts.push_back(combo.substr(start, plus == std::string::npos ? plus : plus - start));
        if (plus == std::string::npos)
        {
            break;
        }
        start = plus + 1;
    }
    // Stops before the last part, so that "Alt" alone is taken as the key and not as a modifier
    // without one.
    for (size_t i = 0; i + 1 < parts.size(); i++)
    {
        if (parts[i] == "Shift")
        {
            mods |= core::ModShift;
        }
        else if (parts[i] == "Ctrl")
        {
            mods |= core::ModCtrl;
        }
        else if (parts[i] == "Alt")
        {
            mods |= core::ModAlt;
        }
        else
        {
            return false;
        }
    }
    const std::string &key = parts.back();
    auto it = named.find(key);
    if (it != named.end())
    {
        vk = it->second;
        return true;
    }
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
    {
        // The virtual key codes of capital letters and digits equal their ASCII codes.
        vk = key[0];
        return true;
    }
    // At most two digits may follow the F, which keeps stoi within range. "F10" gives n = 10 and
    // VK_F1 + 9; "F0" and "F13" pass this test but fail the range check.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
        std::all_of(key.begin() + 1, key.end(), ::isdigit))
    {
        int n = std::stoi(key.substr(1));
        if (n >= 1 && n <= 12)
        {
            vk = VK_F1 + n - 1;
            return true;
        }
    }
    return false;
}

// True means that the name was understood; if the program has ended, the key itself is still
// dropped by PostEvents.
bool Driver::KeyCombo(const std::string &combo, std::string *error)
{
    int vk = 0;
    unsigned mods = 0;
    if (!ParseCombo(combo, vk, mods))
    {
        if (error)
        {
            *error = "a key name, saw \"" + combo + "\"";
        }
        return false;
    }
    Key(vk, mods);
    return true;
}

// Types a text as one batch, character by character. Characters without a key here, such as
// punctuation and everything outside ASCII, arrive as a Text event alone.
void Driver::Type(const std::string &utf8)
{
    std::vector<InputEvent> events;
    for (size_t i = 0; i < utf8.size();)
    {
        size_t n = 1;
        unsigned char lead = (unsigned char)utf8[i];
        // The lead byte tells the length of a UTF-8 character: 0xE2 starts one of 3 bytes. A stray
        // continuation byte passes as one byte, and a character cut off at the end is clamped by
        // substr, after which i runs past the size and the loop ends.
        if (lead >= 0xF0)
        {
            n = 4;
        }
        else if (lead >= 0xE0)
        {
            n = 3;
        }
        else if (lead >= 0xC0)
        {
            n = 2;
        }
        InputEvent e;
        e.type = InputEvent::Type::Text;
        e.text = utf8.substr(i, n);
        /* A letter, digit or space is typed with its key, as on a keyboard: a
         * button takes Space as a click, the menu bar takes the letters. */
        const char c = n == 1 ? e.text[0] : 0;
        int vk = 0;
        unsigned mods = core::ModNone;
        if (c >= 'a' && c <= 'z')
        {
            // The key is named by its capital: "a" is the A key without Shift, "A" the same key
            // with Shift.
            vk = c - 32;
        }
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        {
            vk = c == ' ' ? VK_SPACE : c;
            mods = c >= 'A' && c <= 'Z' ? core::ModShift : core::ModNone;
        }
        if (vk)
        {
            events.push_back(KeyEvent(InputEvent::Type::KeyDown, vk, mods));
            e.mods = mods;
            events.push_back(e);
            events.push_back(KeyEvent(InputEvent::Type::KeyUp, vk, mods));
        }
        else
        {
            events.push_back(e);
        }
        i += n;
    }
    PostEvents(events);
}

static InputEvent MouseEvent(InputEvent::Type type, HWND window, int x, int y, int clicks)
{
    InputEvent e;
    e.type = type;
    e.window = window;
    e.x = x;
    e.y = y;
    e.clicks = clicks;
    return e;
}

// Clicks the middle of a control of the active window. A disabled control is clicked too, and the
// program decides what comes of it.
bool Driver::Click(int id, std::string *error)
{
    core::Window *c = Control(id);
    if (!c || !c->Visible())
    {
        if (error)
        {
            *error = "the control " + std::to_string(id) + " in the active window, saw none";
        }
        return false;
    }
    // The rectangle is used as client coordinates of the top-level window, which is why the event
    // names that window and not the control.
    int x = c->rect.x + c->rect.width / 2, y = c->rect.y + c->rect.height / 2;
    HWND w = c->TopLevel();
    // Remembers the place, so that a later MoveTo or Release starts from here.
    PointerAt(w, x, y);
    PostEvents({MouseEvent(InputEvent::Type::MouseDown, w, x, y, 1),
                MouseEvent(InputEvent::Type::MouseUp, w, x, y, 0)});
    return true;
}

// The index counts the rows in view from the top, not the list's items: in a scrolled list, 0 is
// the first row shown.
bool Driver::ClickListItem(int id, int shownIndex, int clicks, std::string *error)
{
    core::Window *c = Control(id);
    if (!c || c->kind != core::Kind::ListBox)
    {
        if (error)
        {
            *error = "a list box " + std::to_string(id) + " in the active window, saw none";
        }
        return false;
    }
    core::ListBox *list = static_cast<core::ListBox *>(c);
    if (shownIndex < 0 || shownIndex >= list->visibleItems)
    {
        if (error)
        {
            *error = "a shown item " + std::to_string(shownIndex) + ", saw " +
                     std::to_string(list->visibleItems) + " rows";
        }
        return false;
    }
    int x = list->itemsRect.x + 4;
    // The middle of the row: with itemsRect.y 20, itemHeight 16 and index 2, y is 20 + 32 + 8 =
    // 60.
    int y = list->itemsRect.y + shownIndex * list->itemHeight + list->itemHeight / 2;
    HWND w = c->TopLevel();
    PointerAt(w, x, y);
    std::vector<InputEvent> events;
    // Each press carries its number in the series, so clicks = 2 sends presses 1 and 2, the second
    // being the double click.
    for (int k = 1; k <= clicks; k++)
    {
        events.push_back(MouseEvent(InputEvent::Type::MouseDown, w, x, y, k));
        events.push_back(MouseEvent(InputEvent::Type::MouseUp, w, x, y, 0));
    }
    PostEvents(events);
    return true;
}

/* A menu item's name: its text up to a code 8 or a tab. */
static std::string MenuName(const std::string &ansi)
{
    return text::AnsiToUtf8(ansi.substr(0, ansi.find_first_of("\b\t")));
}

// Chooses a menu item in two batches, one click on the bar and one on the item, because the pop-up
// opens only when the program has handled the first. Received then tells of the second click
// alone.
bool Driver::Menu(const std::string &barItem, const std::string &item, std::string *error)
{
    core::Dialog *d = Active();
    if (!d)
    {
        if (error)
        {
            *error = "a window with a menu, saw none";
        }
        return false;
    }
    const core::MenuItem *bar = nullptr;
    for (const core::MenuItem &m : d->menu.items)
    {
        if (MenuName(m.text) == barItem)
        {
            bar = &m;
        }
    }
    if (!bar)
    {
        if (error)
        {
            *error = "the menu \"" + barItem + "\", saw none";
        }
        return false;
    }
    // A copy, since the program runs during PostEvents and may change the menu that bar points
    // into.
    core::Rect r = bar->rect;
    PointerAt(d, r.x + r.width / 2, r.y + r.height / 2);
    PostEvents(
        {MouseEvent(InputEvent::Type::MouseDown, d, r.x + r.width / 2, r.y + r.height / 2, 1),
         MouseEvent(InputEvent::Type::MouseUp, d, r.x + r.width / 2, r.y + r.height / 2, 0)});
    // The click may have ended the program or brought up another window, so d is compared with the
    // active window before it is read again. A negative open means that no pop-up is shown.
    if (!Running() || Active() != d || d->menu.open < 0)
    {
        if (error)
        {
            *error = "the pop-up \"" + barItem + "\" open, saw it closed";
        }
        return false;
    }
    for (const core::MenuItem &m : d->menu.items[(size_t)d->menu.open].popup)
    {
        if (!m.separator && MenuName(m.text) == item)
        {
            core::Rect p = m.rect;
            PointerAt(d, p.x + p.width / 2, p.y + p.height / 2);
            PostEvents({MouseEvent(InputEvent::Type::MouseDown, d, p.x + p.width / 2,
                                   p.y + p.height / 2, 1),
                        MouseEvent(InputEvent::Type::MouseUp, d, p.x + p.width / 2,
                                   p.y + p.height / 2, 0)});
            // Returns at once: the click may have changed or destroyed the menu that this loop
            // walks.
            return true;
        }
    }
    if (error)
    {
        *error = "the item \"" + item + "\", saw none";
    }
    return false;
}

/* The place of a spot in the active window: its window and client point. */
bool Driver::Locate(const Spot &spot, HWND &window, int &x, int &y, std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error)
        {
            *error = why;
        }
        return false;
    };
    core::Dialog *d = Active();
    if (!d)
    {
        return fail("a window, saw none");
    }
    window = d;
    // Menu places come first because they are found by name and have no control id.
    if (spot.kind == Spot::Kind::MenuBar || spot.kind == Spot::Kind::MenuItem)
    {
        const core::MenuItem *bar = nullptr;
        int barIndex = -1;
        for (size_t i = 0; i < d->menu.items.size(); i++)
        {
            if (MenuName(d->menu.items[i].text) == spot.bar)
            {
                bar = &d->menu.items[i];
                barIndex = (int)i;
            }
        }
        if (!bar)
        {
            return fail("the menu \"" + spot.bar + "\", saw none");
        }
        const core::MenuItem *target = bar;
        if (spot.kind == Spot::Kind::MenuItem)
        {
            // An item can be pointed at only while its own menu's pop-up is open, so another open
            // pop-up fails as well.
            if (d->menu.open != barIndex)
            {
                return fail("the pop-up \"" + spot.bar + "\" open, saw it closed");
            }
            target = nullptr;
            for (const core::MenuItem &m : bar->popup)
            {
                if (!m.separator && MenuName(m.text) == spot.item)
                {
                    target = &m;
                }
            }
            if (!target)
            {
                return fail("the item \"" + spot.item + "\", saw none");
            }
        }
        x = target->rect.x + target->rect.width / 2;
        y = target->rect.y + target->rect.height / 2;
        return true;
    }
    core::Window *c = Control(spot.id);
    if (!c || !c->Visible())
    {
        return fail("the control " + std::to_string(spot.id) + " in the active window, saw none");
    }
    const core::Rect &r = c->rect;
    switch (spot.kind)
    {
    case Spot::Kind::Control:
        x = r.x + r.width / 2;
        y = r.y + r.height / 2;
        return true;
    case Spot::Kind::Below:
    case Spot::Kind::Above:
        /* a few pixels past the edge, the pointer's x kept */
        x = pointerWindow_ == d ? pointerX_ : r.x + r.width / 2;
        // With a control at y 100 and height 50, Below gives 154 and Above gives 95, both outside
        // it.
        y = spot.kind == Spot::Kind::Below ? r.y + r.height + 4 : r.y - 5;
        return true;
    case Spot::Kind::Item:
    case Spot::Kind::Thumb: {
        if (c->kind != core::Kind::ListBox)
        {
            return fail("a list box " + std::to_string(spot.id) +
                        " in the active window, saw none");
        }
        const core::ListBox *list = static_cast<const core::ListBox *>(c);
        if (spot.kind == Spot::Kind::Thumb)
        {
            if (!list->scrollBar.visible)
            {
                return fail("a scroll bar, saw none");
            }
            const core::Rect &t = list->scrollBar.thumb;
            x = t.x + t.width / 2;
            y = t.y + t.height / 2;
            return true;
        }
        if (spot.n < 0 || spot.n >= list->visibleItems)
        {
            return fail("a shown item " + std::to_string(spot.n) + ", saw " +
                        std::to_string(list->visibleItems) + " rows");
        }
        x = list->itemsRect.x + 4;
        y = list->itemsRect.y + spot.n * list->itemHeight + list->itemHeight / 2;
        return true;
    }
    case Spot::Kind::Caret: {
        if (c->kind != core::Kind::Edit)
        {
            return fail("an edit box " + std::to_string(spot.id) +
                        " in the active window, saw none");
        }
        const core::Edit *edit = static_cast<const core::Edit *>(c);
        // The text's length itself is allowed: it is the place after the last character.
        if (spot.n < 0 || (size_t)spot.n > edit->text.size())
        {
            return fail("a character " + std::to_string(spot.n) + ", saw " +
                        std::to_string(edit->text.size()));
        }
        x = core::EditCaretX(edit, (size_t)spot.n);
        y = r.y + r.height / 2;
        // A long text scrolls inside its box, so a caret place may lie outside the visible part,
        // where a click would miss it. The right edge is exclusive.
        if (x < edit->textRect.x || x >= edit->textRect.x + edit->textRect.width)
        {
            return fail("the place before character " + std::to_string(spot.n) +
                        " shown, saw it scrolled away");
        }
        return true;
    }
    default:
        return false;
    }
}

// Only records where the pointer is; no event is sent. A null window means that it is over no
// client area.
void Driver::PointerAt(HWND window, int x, int y)
{
    pointerWindow_ = window;
    pointerX_ = x;
    pointerY_ = y;
}

InputEvent Driver::PointerEvent(InputEvent::Type type) const
{
    return MouseEvent(type, pointerWindow_, pointerX_, pointerY_,
                      type == InputEvent::Type::MouseDown ? 1 : 0);
}

// Moves the pointer to a spot and lets the program handle the move. When the pointer is already
// there, no batch is sent and the message counts stay as they were.
bool Driver::MoveTo(const Spot &spot, std::string *error)
{
    HWND window = nullptr;
    int x = 0, y = 0;
    if (!Locate(spot, window, x, y, error))
    {
        return false;
    }
    /* A pointer that stays where it is moves nothing: the platform reports no move. */
    if (window == pointerWindow_ && x == pointerX_ && y == pointerY_)
    {
        return true;
    }
    PointerAt(window, x, y);
    PostEvents({PointerEvent(InputEvent::Type::MouseMove)});
    return true;
}

// Moves first, then presses in a batch of its own, so the program has handled the move before the
// button goes down. With MoveTo and Release after it, this makes a drag.
bool Driver::Press(const Spot &spot, std::string *error)
{
    if (!MoveTo(spot, error))
    {
        return false;
    }
    PostEvents({PointerEvent(InputEvent::Type::MouseDown)});
    return true;
}

// Lets the button go at the last recorded place, which need not be where it was pressed. After
// Close there is no such place and nothing is sent.
void Driver::Release()
{
    if (pointerWindow_)
    {
        PostEvents({PointerEvent(InputEvent::Type::MouseUp)});
    }
}

void Driver::Close()
{
    core::Dialog *d = Active();
    if (d)
    {
        PointerAt(nullptr, 0, 0); /* on the frame's close box, outside every client area */
        InputEvent e;
        e.type = InputEvent::Type::Close;
        e.window = d;
        PostEvents({e});
    }
}

// Reads the core's state directly, which works because the program's thread is parked between
// calls. The window may be gone after the next batch, so look it up again instead of keeping the
// pointer.
core::Dialog *Driver::Active() const
{
    return Running() ? core::ActiveWindow() : nullptr;
}

std::vector<core::Dialog *> Driver::Windows() const
{
    return Running() ? core::TopLevelWindows() : std::vector<core::Dialog *>{};
}

// Looks only in the active window: while a dialog is in front, the controls of the window behind
// it are not found. The queries below build on this and give a neutral value for a missing
// control.
core::Window *Driver::Control(int id) const
{
    core::Dialog *d = Active();
    return d ? GetDlgItem(d, id) : nullptr;
}

// Gives -1 both without an active window and when none of its controls has the focus.
int Driver::FocusId() const
{
    core::Dialog *d = Active();
    return d && d->focus ? d->focus->id : -1;
}

std::string Driver::Text(int id) const
{
    core::Window *c = Control(id);
    return c ? text::AnsiToUtf8(c->text) : std::string();
}

// Gives all items, also those scrolled out of view, so an index here is not the row number that
// ClickListItem takes.
std::vector<std::string> Driver::ListItems(int id) const
{
    std::vector<std::string> items;
    core::Window *c = Control(id);
    if (c && c->kind == core::Kind::ListBox)
    {
        const core::ListBox *list = static_cast<core::ListBox *>(c);
        for (size_t i = 0; i < list->items.size(); i++)
        {
            items.push_back(text::AnsiToUtf8(list->items[i]));
        }
    }
    return items;
}

int Driver::Selection(int id) const
{
    core::Window *c = Control(id);
    return c && c->kind == core::Kind::ListBox ? static_cast<core::ListBox *>(c)->selection : -1;
}

bool Driver::Enabled(int id) const
{
    core::Window *c = Control(id);
    return c && c->Enabled();
}

bool Driver::Checked(int id) const
{
    core::Window *c = Control(id);
    return c && c->kind == core::Kind::Button && static_cast<core::Button *>(c)->checked;
}

// Gives 0 both for a message that did not arrive and for a control that is not in the active
// window now, such as one whose dialog the latest batch closed.
int Driver::Received(int id, UINT msg) const
{
    core::Window *c = Control(id);
    if (!c)
    {
        return 0;
    }
    auto it = c->received.find(msg);
    return it == c->received.end() ? 0 : it->second;
}

} // namespace headless
