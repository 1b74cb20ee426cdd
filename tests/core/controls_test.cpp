/*
 * The controls and painting, on a dialog of the program's own template with
 * a dialog procedure of the test's: list box messages, the colour messages,
 * and the sort's counts of reads and moves through SendDlgItemMessageA.
 */

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "headless.h"
#include "ranquil.h"
#include "resource_ids.h"

namespace
{

/* What the test's dialog procedure does with the colour messages. */
COLORREF textBack = RGB(1, 2, 3);
LRESULT answer = 0;
int destroyed = 0;

INT_PTR CALLBACK TestDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)hDlg;
    (void)lParam;
    switch (msg)
    {
    case WM_INITDIALOG:
        return TRUE;
    case WM_DESTROY:
        destroyed++;
        return TRUE;
    case WM_CTLCOLORSTATIC:
        SetBkColor((HDC)wParam, textBack);
        SetTextColor((HDC)wParam, RGB(0, 0, 128));
        return (INT_PTR)answer;
    }
    return FALSE;
}

class Controls : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        core::Reset();
        core::CountMessages(true);
        dialog = core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr,
                                                TestDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        core::DestroyDialog(dialog);
    }

    LRESULT List(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendDlgItemMessageA(dialog, IDC_LIST, msg, wParam, lParam);
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        char buffer[64];
        for (int i = 0; i < (int)List(LB_GETCOUNT); i++)
        {
            List(LB_GETTEXT, i, (LPARAM)buffer);
            items.push_back(buffer);
        }
        return items;
    }
    int Count(UINT msg)
    {
        HWND list = GetDlgItem(dialog, IDC_LIST);
        auto it = list->received.find(msg);
        return it == list->received.end() ? 0 : it->second;
    }

    core::Dialog *dialog = nullptr;
};

TEST_F(Controls, ListBoxMessages)
{
    EXPECT_EQ(List(LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(List(LB_DELETESTRING, 0), LB_ERR);
    EXPECT_EQ(List(LB_INSERTSTRING, 1, (LPARAM) "x"), LB_ERR);
    char untouched[8] = "keep";
    EXPECT_EQ(List(LB_GETTEXT, 0, (LPARAM)untouched), LB_ERR);
    EXPECT_STREQ(untouched, "keep");

    EXPECT_EQ(List(LB_ADDSTRING, 0, (LPARAM) "b"), 0);
    EXPECT_EQ(List(LB_ADDSTRING, 0, (LPARAM) "a"), 1); /* appended: no sorting */
    EXPECT_EQ(List(LB_INSERTSTRING, 0, (LPARAM) "c"), 0);
    EXPECT_EQ(List(LB_INSERTSTRING, (WPARAM)-1, (LPARAM) "d"), 3); /* -1 appends */
    EXPECT_EQ(Items(), (std::vector<std::string>{"c", "b", "a", "d"}));

    /* The text is copied in: the caller's buffer may change afterwards. */
    char name[8] = "e";
    List(LB_ADDSTRING, 0, (LPARAM)name);
    std::strcpy(name, "zzz");
    EXPECT_EQ(Items().back(), "e");

    /* The selection follows its item as others come and go. */
    EXPECT_EQ(List(LB_SETCURSEL, 2), 2); /* "a" */
    List(LB_INSERTSTRING, 0, (LPARAM) "f");
    EXPECT_EQ(List(LB_GETCURSEL), 3);
    EXPECT_EQ(List(LB_DELETESTRING, 0), 5); /* the count left */
    EXPECT_EQ(List(LB_GETCURSEL), 2);
    List(LB_DELETESTRING, 2);
    EXPECT_EQ(List(LB_GETCURSEL), LB_ERR); /* its item is gone */
    EXPECT_EQ(List(LB_SETCURSEL, 9), LB_ERR);

    /* GETTEXT copies the text and its terminator, and nothing more. */
    char buffer[8];
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(List(LB_GETTEXT, 1, (LPARAM)buffer), 1);
    EXPECT_EQ(std::string(buffer, 3), std::string("b\0#", 3));
    EXPECT_EQ(List(LB_GETTEXTLEN, 1), 1);
    EXPECT_EQ(List(LB_GETTEXTLEN, 7), LB_ERR);
    EXPECT_EQ(List(LB_GETTEXT, 1, 0), LB_ERR);

    /* A negative index is past any end (only insert takes -1, to append). */
    const std::vector<std::string> before = Items();
    EXPECT_EQ(List(LB_INSERTSTRING, (WPARAM)-2, (LPARAM) "x"), LB_ERR);
    EXPECT_EQ(List(LB_DELETESTRING, (WPARAM)-1), LB_ERR);
    std::strcpy(untouched, "keep");
    EXPECT_EQ(List(LB_GETTEXT, (WPARAM)-1, (LPARAM)untouched), LB_ERR);
    EXPECT_STREQ(untouched, "keep");
    EXPECT_EQ(Items(), before);
}

/* The edit box's undo through its messages: what the user's changes and
 * EM_REPLACESEL leave to undo, and what empties it. */
TEST_F(Controls, EditUndoMessages)
{
    auto edit = [&](UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendDlgItemMessageA(dialog, IDC_NAME, msg, wParam, lParam);
    };
    auto text = [&] {
        char buffer[64];
        GetDlgItemTextA(dialog, IDC_NAME, buffer, sizeof buffer);
        return std::string(buffer);
    };
    EXPECT_FALSE(edit(EM_CANUNDO));
    EXPECT_TRUE(edit(EM_UNDO)) << "a one-line box always answers TRUE";
    EXPECT_EQ(text(), "");

    edit(EM_REPLACESEL, TRUE, (LPARAM) "ab");
    edit(EM_REPLACESEL, TRUE, (LPARAM) "cd");
    EXPECT_TRUE(edit(EM_CANUNDO));
    edit(EM_UNDO);
    EXPECT_EQ(text(), "") << "one step: the second insertion went on where the first ended";
    DWORD lo = 0, hi = 0;
    edit(WM_UNDO);
    edit(EM_GETSEL, (WPARAM)&lo, (LPARAM)&hi);
    EXPECT_EQ(text(), "abcd");
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 4u) << "what an undo puts back is selected";

    edit(EM_EMPTYUNDOBUFFER);
    EXPECT_FALSE(edit(EM_CANUNDO));
    edit(EM_SETSEL, 1, 3);
    edit(EM_REPLACESEL, FALSE, (LPARAM) "x");
    EXPECT_EQ(text(), "axd");
    EXPECT_FALSE(edit(EM_CANUNDO)) << "a replacement that cannot be undone";

    edit(EM_SETSEL, 0, -1);
    SendDlgItemMessageA(dialog, IDC_NAME, WM_CLEAR, 0, 0);
    EXPECT_TRUE(edit(EM_CANUNDO));
    SetDlgItemTextA(dialog, IDC_NAME, "new");
    EXPECT_FALSE(edit(EM_CANUNDO));
    edit(EM_UNDO);
    EXPECT_EQ(text(), "new");
}

TEST_F(Controls, ListBoxHeightIsWholeItems)
{
    auto *list = static_cast<core::ListBox *>(GetDlgItem(dialog, IDC_LIST));
    EXPECT_EQ(list->itemHeight, 13);
    EXPECT_EQ((list->rect.height - 4) % list->itemHeight, 0);
    EXPECT_EQ(list->visibleItems, 10);
    EXPECT_FALSE(list->scrollBar.visible);
    for (int i = 0; i < 11; i++)
    {
        List(LB_ADDSTRING, 0, (LPARAM) "n");
    }
    EXPECT_TRUE(list->scrollBar.visible);
    List(LB_SETCURSEL, 10);
    EXPECT_EQ(List(LB_GETTOPINDEX), 1); /* scrolled to show the selection */
}

TEST_F(Controls, ScrollBarScrollsTheItems)
{
    auto *list = static_cast<core::ListBox *>(GetDlgItem(dialog, IDC_LIST));
    for (int i = 0; i < 30; i++)
    {
        List(LB_ADDSTRING, 0, (LPARAM) "n");
    }
    ASSERT_TRUE(list->scrollBar.visible);
    const core::ScrollBar &bar = list->scrollBar;
    /* a press and release at a point of the bar, in the list box's coordinates */
    auto press = [&](const core::Rect &r, int dy = 0) {
        LPARAM at = MAKELONG(r.x + r.width / 2 - list->rect.x, r.y + r.height / 2 - list->rect.y);
        SendMessageA(list, WM_LBUTTONDOWN, 1, at);
        if (dy)
        {
            SendMessageA(list, WM_MOUSEMOVE, 1, at + MAKELONG(0, dy));
        }
        SendMessageA(list, WM_LBUTTONUP, 0, at + MAKELONG(0, dy));
    };
    press(bar.downArrow);
    EXPECT_EQ(list->topIndex, 1);
    press(core::Rect{bar.rect.x, bar.downArrow.y - 4, bar.rect.width, 2}); /* below the thumb */
    EXPECT_EQ(list->topIndex, 11);
    press(bar.thumb, 200); /* dragged past the end */
    EXPECT_EQ(list->topIndex, 20);
    press(bar.upArrow);
    EXPECT_EQ(list->topIndex, 19);
    press(bar.thumb, -200);
    EXPECT_EQ(list->topIndex, 0);
    /* the bar takes no selection and no focus */
    EXPECT_EQ(List(LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(dialog->focus, GetDlgItem(dialog, IDC_NAME));
}

TEST_F(Controls, ColourMessagesPaintTheDialog)
{
    struct Case
    {
        LRESULT brush;       /* the procedure's answer to WM_CTLCOLORSTATIC */
        COLORREF fill, back; /* the check box's background and text background */
        COLORREF text;
    };
    const Case cases[] = {
        {(LRESULT)GetStockObject(LTGRAY_BRUSH), RGB(192, 192, 192), RGB(1, 2, 3), RGB(0, 0, 128)},
        {(LRESULT)GetStockObject(WHITE_BRUSH), RGB(255, 255, 255), RGB(1, 2, 3), RGB(0, 0, 128)},
        /* no brush, or no brush of ours: the system's colours throughout */
        {0, core::kColorButtonFace, core::kColorButtonFace, core::kColorButtonText},
        {12345, core::kColorButtonFace, core::kColorButtonFace, core::kColorButtonText},
    };
    for (const Case &c : cases)
    {
        answer = c.brush;
        core::ResolveColors(dialog);
        HWND check = GetDlgItem(dialog, IDC_CASEINSENSITIVE);
        EXPECT_EQ(check->colors.brush, c.fill);
        EXPECT_EQ(check->colors.textBack, c.back);
        EXPECT_EQ(check->colors.text, c.text);
        /* the edit and list boxes, the push buttons and the dialog ask with
         * other messages, which this procedure leaves alone */
        EXPECT_EQ(GetDlgItem(dialog, IDC_NAME)->colors.brush, core::kColorWindow);
        EXPECT_EQ(GetDlgItem(dialog, IDC_LIST)->colors.brush, core::kColorWindow);
        EXPECT_EQ(GetDlgItem(dialog, IDC_SORT)->colors.brush, core::kColorButtonFace);
        EXPECT_EQ(dialog->colors.brush, core::kColorButtonFace);
    }
    answer = 0;
    /* outside painting there is no device context to set */
    EXPECT_EQ(SetBkColor((HDC)dialog, 0), 0xFFFFFFFFu);
}

TEST(MainDialogColours, GreyWhereTheProgramAsks)
{
    headless::Driver driver;
    driver.Start();
    core::Dialog *main = driver.Active();
    ASSERT_NE(main, nullptr);
    const COLORREF grey = RGB(192, 192, 192);
    EXPECT_EQ(main->colors.brush, grey);
    for (int id : {IDC_ASCENDING, IDC_DESCENDING, IDC_CASEINSENSITIVE})
    {
        EXPECT_EQ(GetDlgItem(main, id)->colors.brush, grey) << id;
        EXPECT_EQ(GetDlgItem(main, id)->colors.textBack, grey) << id;
    }
    EXPECT_EQ(GetDlgItem(main, IDC_NAME)->colors.brush, core::kColorWindow);
    EXPECT_EQ(GetDlgItem(main, IDC_LIST)->colors.brush, core::kColorWindow);
    /* the About box answers no colour message */
    ASSERT_TRUE(driver.Menu("&Menu", "&About..."));
    EXPECT_EQ(driver.Active()->colors.brush, core::kColorButtonFace);
}

TEST_F(Controls, SortCountsAndOrders)
{
    struct Case
    {
        std::vector<std::string> names;
        bool caseInsensitive, descending;
        std::vector<std::string> sorted;
        int moves;
    };
    const std::vector<std::string> bBaA = {"b", "B", "a", "A"};
    const std::vector<std::string> five = {"bo", "a", "Bo", "A", "BO"};
    const Case cases[] = {
        {{}, true, false, {}, 0},
        {{"solo"}, true, true, {"solo"}, 0},
        {bBaA, true, false, {"a", "A", "b", "B"}, 4},
        {bBaA, true, true, {"B", "b", "A", "a"}, 4},
        {bBaA, false, false, {"A", "B", "a", "b"}, 5},
        {bBaA, false, true, {"b", "a", "B", "A"}, 1},
        {five, true, true, {"BO", "bo", "Bo", "A", "a"}, 8},
        {five, true, false, {"a", "A", "bo", "Bo", "BO"}, 3},
        {{"b", "a", "A"}, true, true, {"b", "A", "a"}, 1},
        {{"same", "same", "same"}, true, true, {"same", "same", "same"}, 3},
        {{"same", "same"}, false, true, {"same", "same"}, 1},
        {{"\xE9t\xE9", "zoo", "abc"}, false, false, {"abc", "zoo", "\xE9t\xE9"}, 3},
    };
    for (const Case &c : cases)
    {
        List(LB_RESETCONTENT);
        for (const std::string &n : c.names)
        {
            List(LB_ADDSTRING, 0, (LPARAM)n.c_str());
        }
        core::ClearMessageCounts();
        SortList(dialog, IDC_LIST, c.caseInsensitive, c.descending);
        int n = (int)c.names.size();
        SCOPED_TRACE(std::to_string(n) + " names, ci " + std::to_string(c.caseInsensitive) +
                     ", desc " + std::to_string(c.descending));
        EXPECT_EQ(Count(LB_GETCOUNT), 1);
        EXPECT_EQ(Count(LB_GETTEXT), n + n * (n - 1) / 2);
        EXPECT_EQ(Count(LB_DELETESTRING), c.moves);
        EXPECT_EQ(Count(LB_INSERTSTRING), c.moves);
        /* nothing else reaches the list box */
        EXPECT_EQ(GetDlgItem(dialog, IDC_LIST)->received.size(),
                  (size_t)(n == 0 ? 1 : (c.moves ? 4 : 2)));
        EXPECT_EQ(Items(), c.sorted);
    }
}

TEST(Dialogs, TemplatePlacesAndBuilds)
{
    headless::Driver driver;
    driver.Start();
    core::Dialog *main = driver.Active();
    ASSERT_NE(main, nullptr);
    /* base units 7 x 13: the client area at (95, 83), 340 x 252 */
    EXPECT_EQ(main->rect.x, 95);
    EXPECT_EQ(main->rect.y, 83);
    EXPECT_EQ(main->rect.width, 340);
    EXPECT_EQ(main->rect.height, 252);
    EXPECT_EQ(main->controls.size(), 11u);
    EXPECT_EQ(main->menu.items.size(), 1u);
    EXPECT_EQ(main->defaultId, IDC_ADD);
    ASSERT_TRUE(driver.Menu("&Menu", "&About..."));
    core::Dialog *about = driver.Active();
    EXPECT_EQ(about->rect.x - main->rect.x, 140);
    EXPECT_EQ(about->rect.y - main->rect.y, 115);
    /* the icon control takes the size of its icon */
    core::Window *icon = about->controls[1].get();
    ASSERT_EQ(icon->kind, core::Kind::Static);
    ASSERT_NE(static_cast<core::Static *>(icon)->icon, nullptr);
    EXPECT_EQ(icon->rect.width, 32);
    EXPECT_EQ(icon->rect.height, 32);
}

TEST(Dialogs, MissingTemplateFailsCleanly)
{
    EXPECT_EQ(DialogBoxParamA(core::ProgramModule(), MAKEINTRESOURCE(999), nullptr, TestDlgProc, 0),
              -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_MAIN), nullptr, TestDlgProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(core::ProgramModule(), "MAIN", nullptr, TestDlgProc, 0), -1);
    /* handles that are not windows are refused, not followed */
    EXPECT_EQ(GetDlgItem(nullptr, IDC_LIST), nullptr);
    EXPECT_FALSE(EnableWindow((HWND)&destroyed, TRUE));
    EXPECT_EQ(SendDlgItemMessageA(nullptr, IDC_LIST, LB_GETCOUNT, 0, 0), 0);
}

} // namespace
