/*
 * The program itself, headless, under any run of user input: keys (with
 * Shift, Ctrl and Alt), typed characters of any bytes, clicks and
 * double-clicks on the controls of the active window, the wheel, the close
 * box, window moves and activations, and the clipboard of another program.
 * After each input event, what a user relies on holds:
 *   - no name in the list is longer than 49 bytes;
 *   - Add is enabled exactly while the edit box holds text;
 *   - the list's names change only by an Add (the edit box's text joins
 *     them) or a Yes to the delete question (one name goes); a sort only
 *     reorders them;
 *   - some control of the active window has the focus.
 */

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "headless.h"
#include "resource_ids.h"

namespace
{

using core::InputEvent;

const int kKeys[] = {VK_RETURN, VK_ESCAPE, VK_TAB,   VK_SPACE, VK_BACK, VK_DELETE, VK_HOME,
                     VK_END,    VK_LEFT,   VK_RIGHT, VK_UP,    VK_DOWN, VK_PRIOR,  VK_NEXT,
                     VK_MENU,   VK_SHIFT,  VK_F4,    'A',      'C',     'D',       'M',
                     'N',       'Q',       'S',      'V',      'X',     'Y',       'Z'};

struct Seen
{
    std::vector<std::string> names; /* sorted: what the list holds, in any order */
    std::string edit;
    bool deleteQuestion = false;
};

core::Dialog *MainDialog(headless::Driver &driver)
{
    std::vector<core::Dialog *> windows = driver.Windows();
    return windows.empty() ? nullptr : windows.front();
}

Seen Look(headless::Driver &driver)
{
    Seen seen;
    core::Dialog *main = MainDialog(driver);
    const auto *list = static_cast<core::ListBox *>(GetDlgItem(main, IDC_LIST));
    for (size_t i = 0; i < list->items.size(); ++i)
        seen.names.push_back(list->items[i]);
    std::sort(seen.names.begin(), seen.names.end());
    seen.edit = GetDlgItem(main, IDC_NAME)->text;
    core::Dialog *active = driver.Active();
    seen.deleteQuestion = active && active->isMessageBox &&
                          core::MessageBoxText(active) == "Do you want to delete this item";
    return seen;
}

void CheckAfter(headless::Driver &driver, const Seen &before)
{
    if (!driver.Running())
    {
        Require(driver.ExitCode() == 0 || driver.ExitCode() == 1,
                "the program ends with exit code 0 or 1");
        return;
    }
    Seen now = Look(driver);
    for (const std::string &name : now.names)
        Require(name.size() <= 49, "no name is longer than 49 bytes");

    core::Dialog *main = MainDialog(driver);
    Require(IsWindowEnabled(GetDlgItem(main, IDC_ADD)) == !now.edit.empty(),
            "Add is enabled exactly while the edit box holds text");

    if (now.names != before.names)
    {
        std::vector<std::string> added = before.names;
        added.push_back(before.edit);
        std::sort(added.begin(), added.end());
        bool byAdd = !before.edit.empty() && now.names == added;
        bool byYes = false;
        if (before.deleteQuestion && !now.deleteQuestion &&
            now.names.size() + 1 == before.names.size())
            byYes = std::includes(before.names.begin(), before.names.end(), now.names.begin(),
                                  now.names.end());
        if (!byAdd && !byYes)
        {
            std::fprintf(stderr, "names before (edit box \"%s\"):", before.edit.c_str());
            for (const std::string &name : before.names)
                std::fprintf(stderr, " \"%s\"", name.c_str());
            std::fprintf(stderr, "\nnames after (edit box \"%s\"):", now.edit.c_str());
            for (const std::string &name : now.names)
                std::fprintf(stderr, " \"%s\"", name.c_str());
            std::fprintf(stderr, "\n");
        }
        Require(byAdd || byYes, "the names change only by an Add or a Yes to the delete question");
    }

    HWND focus = GetFocus();
    Require(focus && IsWindow(focus) && focus->TopLevel() == driver.Active(),
            "a control of the active window has the focus");
}

InputEvent Key(InputEvent::Type type, int key, unsigned mods)
{
    InputEvent e;
    e.type = type;
    e.key = key;
    e.mods = mods;
    return e;
}

/* The events of one thing a user does. */
std::vector<InputEvent> NextAction(FuzzInput &in, headless::Driver &driver, unsigned &clock)
{
    std::vector<InputEvent> events;
    core::Dialog *active = driver.Active();
    clock += 10 + static_cast<unsigned>(in.Below(1000));
    switch (in.Below(9))
    {
    case 0:
    case 1: { /* a character typed: any bytes but the control codes (those come
                 as keys alone), often a letter */
        InputEvent e;
        e.type = InputEvent::Type::Text;
        e.text = in.Below(4) ? std::string(1, static_cast<char>('a' + in.Below(26))) : in.Text(4);
        for (char &c : e.text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        if (!e.text.empty())
            events.push_back(e);
        break;
    }
    case 2:
    case 3: { /* a key, with modifiers */
        int key = kKeys[in.Below(sizeof kKeys / sizeof kKeys[0])];
        unsigned mods = static_cast<unsigned>(in.Below(8));
        events.push_back(Key(InputEvent::Type::KeyDown, key, mods));
        events.push_back(Key(InputEvent::Type::KeyUp, key, mods));
        break;
    }
    case 4: { /* a click or a double-click on a control of the active window */
        if (!active || active->controls.empty())
            break;
        core::Window *control = active->controls[in.Below(active->controls.size())].get();
        int x = control->rect.x +
                static_cast<int>(in.Below(static_cast<size_t>(std::max(1, control->rect.width))));
        int y = control->rect.y +
                static_cast<int>(in.Below(static_cast<size_t>(std::max(1, control->rect.height))));
        int clicks = in.Below(2) ? 2 : 1;
        for (int click = 1; click <= clicks; ++click)
        {
            InputEvent e;
            e.window = active;
            e.x = x;
            e.y = y;
            e.timeMs = clock;
            e.type = InputEvent::Type::MouseDown;
            e.clicks = click;
            events.push_back(e);
            e.type = InputEvent::Type::MouseUp;
            events.push_back(e);
        }
        break;
    }
    case 5: { /* the wheel, the close box, a move or an activation, of any window */
        std::vector<core::Dialog *> windows = driver.Windows();
        InputEvent e;
        e.window = windows[in.Below(windows.size())];
        e.timeMs = clock;
        switch (in.Below(4))
        {
        case 0:
            e.type = InputEvent::Type::Wheel;
            e.x = static_cast<int>(in.Below(400));
            e.y = static_cast<int>(in.Below(300));
            e.wheel = (static_cast<int>(in.Below(5)) - 2) * 120;
            break;
        case 1:
            e.type = InputEvent::Type::Close;
            break;
        case 2:
            e.type = InputEvent::Type::Moved;
            e.x = static_cast<int>(in.Below(800));
            e.y = static_cast<int>(in.Below(600));
            break;
        default:
            e.type = InputEvent::Type::Activate;
            break;
        }
        events.push_back(e);
        break;
    }
    case 6: /* another program's clipboard: any bytes, lines and all */
        driver.PutClipboard(in.Text(80));
        break;
    case 7: { /* the menu by the mouse: the bar, then a place in its pop-up */
        if (!active || active->menu.items.empty())
            break;
        InputEvent e;
        e.window = active;
        e.timeMs = clock;
        e.x = active->menu.items[0].rect.x + 2;
        e.y = active->menu.items[0].rect.y + 2;
        e.type = InputEvent::Type::MouseDown;
        events.push_back(e);
        e.type = InputEvent::Type::MouseUp;
        events.push_back(e);
        e.x += static_cast<int>(in.Below(40));
        e.y = static_cast<int>(in.Below(60));
        e.type = InputEvent::Type::MouseDown;
        events.push_back(e);
        e.type = InputEvent::Type::MouseUp;
        events.push_back(e);
        break;
    }
    default: /* many names at once, as a long session has them */
        for (size_t n = in.Below(8); n > 0; --n)
        {
            InputEvent e;
            e.type = InputEvent::Type::Text;
            e.text = std::string(1, static_cast<char>('A' + in.Below(58)));
            events.push_back(e);
            events.push_back(Key(InputEvent::Type::KeyDown, VK_RETURN, 0));
            events.push_back(Key(InputEvent::Type::KeyUp, VK_RETURN, 0));
        }
        break;
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    headless::Driver driver;
    driver.Start();
    Require(driver.Running(), "the program starts");
    unsigned clock = 1000;
    while (!in.Empty() && driver.Running())
    {
        for (const InputEvent &e : NextAction(in, driver, clock))
        {
            if (!driver.Running())
                break;
            Seen before = Look(driver);
            driver.PostEvents({e});
            CheckAfter(driver, before);
        }
    }
    return 0;
}
