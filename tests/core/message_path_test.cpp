/*
 * The cheap paths of a message: the counts of received messages, the live
 * window check and GetDlgItem's memory of the last control, and the list
 * box's thumb, which items coming and going leave to be placed later.
 */

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "headless.h"
#include "resource_ids.h"

namespace
{

INT_PTR CALLBACK PlainDlgProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

class MessagePath : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        core::Reset();
        core::CountMessages(true);
        dialog = core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr,
                                                PlainDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
        list = static_cast<core::ListBox *>(GetDlgItem(dialog, IDC_LIST));
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        if (dialog)
        {
            core::DestroyDialog(dialog);
        }
    }
    LRESULT List(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendDlgItemMessageA(dialog, IDC_LIST, msg, wParam, lParam);
    }
    void Fill(int n)
    {
        List(LB_RESETCONTENT);
        for (int i = 0; i < n; i++)
        {
            List(LB_ADDSTRING, 0, (LPARAM)("n" + std::to_string(i)).c_str());
        }
    }

    core::Dialog *dialog = nullptr;
    core::ListBox *list = nullptr;
};

TEST_F(MessagePath, CountsEveryKindAsAMapWould)
{
    /* Kinds below and above the program's own (from 0x400), each new one
     * arriving before or between those already counted; none of them
     * changes the list box. */
    const UINT user = 0x0400;
    const UINT kinds[] = {LB_GETCOUNT,      0xC123, 0x0000,   LB_GETTOPINDEX, user + 7,
                          WM_GETTEXTLENGTH, 0x3FF,  user + 0, LB_GETCURSEL,   0xFFFF};
    for (int round = 0; round < 2; round++)
    {
        core::ClearMessageCounts();
        std::map<UINT, int> expected;
        unsigned step = 7;
        for (int k = 0; k < 200; k++)
        {
            step = step * 1103515245u + 12345u;
            UINT msg = kinds[(step >> 16) % (k < 40 ? 3 + k / 5 : 10)];
            SendMessageA(list, msg, 0, 0);
            expected[msg]++;
            const std::map<UINT, int> counted = list->received;
            ASSERT_EQ(counted, expected) << "after message " << k;
        }
        for (const auto &entry : expected)
        {
            auto it = list->received.find(entry.first);
            ASSERT_NE(it, list->received.end());
            EXPECT_EQ(it->second, entry.second);
        }
        EXPECT_EQ(list->received.find(LB_ADDSTRING), list->received.end());
    }
}

TEST_F(MessagePath, ADestroyedWindowIsNoLongerLive)
{
    HWND edit = GetDlgItem(dialog, IDC_NAME);
    /* The list box was the last window found live and the last item found. */
    EXPECT_EQ(List(LB_ADDSTRING, 0, (LPARAM) "a"), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    EXPECT_TRUE(IsWindow(list));
    core::DestroyDialog(dialog);
    HWND gone = dialog;
    dialog = nullptr;

    EXPECT_FALSE(IsWindow(list));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageA(gone, IDC_LIST, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(GetDlgItem(gone, IDC_LIST), nullptr);
}

TEST_F(MessagePath, GetDlgItemFindsEachControlInTurn)
{
    const int ids[] = {IDC_LIST, IDC_NAME, IDC_LIST, 12345, IDC_SORT, IDC_SORT, IDC_ADD, IDC_LIST};
    for (int id : ids)
    {
        HWND found = GetDlgItem(dialog, id);
        if (id == 12345)
        {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->id, id);
        EXPECT_EQ(GetDlgCtrlID(found), id);
    }
    /* The template's -1 names several group boxes: the first one answers. */
    HWND minusOne = GetDlgItem(dialog, -1);
    EXPECT_EQ(minusOne, dialog->controls.front().get());
    EXPECT_EQ(GetDlgItem(dialog, 0xFFFF), minusOne);
}

/* What painting shows of the list box's layout. */
struct Layout
{
    int topIndex;
    core::Rect items, bar, up, down, thumb;
    bool barVisible;
};

bool Same(const core::Rect &a, const core::Rect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

Layout Take(const core::ListBox *list)
{
    const core::ScrollBar &b = list->scrollBar;
    return Layout{list->topIndex, list->itemsRect, b.rect,   b.upArrow,
                  b.downArrow,    b.thumb,         b.visible};
}

TEST_F(MessagePath, PaintingShowsTheThumbOfTheItemsThere)
{
    struct Case
    {
        const char *what;
        int start, top; /* items, then the top index, before the changes */
        int deletes, inserts;
    };
    const Case cases[] = {
        {"items added below the view", 30, 0, 0, 25},
        {"deleted at the bottom: the view moves up", 40, 30, 15, 0},
        {"deleted until the bar goes", 25, 15, 17, 0},
        {"inserted until the bar comes", 8, 0, 0, 6},
        {"the sort's delete and insert", 50, 40, 30, 30},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Fill(c.start);
        List(LB_SETTOPINDEX, c.top);
        core::RepaintDirtyWindows();
        for (int k = 0; k < c.deletes || k < c.inserts; k++)
        {
            if (k < c.deletes)
            {
                List(LB_DELETESTRING, (WPARAM)(List(LB_GETCOUNT) - 1 - k % 3));
            }
            if (k < c.inserts)
            {
                List(LB_INSERTSTRING, (WPARAM)(k % 4), (LPARAM) "new");
            }
        }
        core::RepaintDirtyWindows();
        Layout painted = Take(list);
        /* A layout made now, from nothing but the list box's state. */
        List(LB_SETTOPINDEX, (WPARAM)List(LB_GETTOPINDEX));
        Layout fresh = Take(list);
        EXPECT_EQ(painted.topIndex, fresh.topIndex);
        EXPECT_EQ(painted.barVisible, fresh.barVisible);
        EXPECT_TRUE(Same(painted.items, fresh.items));
        EXPECT_TRUE(Same(painted.bar, fresh.bar));
        EXPECT_TRUE(Same(painted.up, fresh.up));
        EXPECT_TRUE(Same(painted.down, fresh.down));
        EXPECT_TRUE(Same(painted.thumb, fresh.thumb));
    }
}

TEST_F(MessagePath, AClickFindsTheThumbOfTheItemsThere)
{
    /* A small thumb at the top for 100 items, most of the track for 12. */
    Fill(100);
    core::RepaintDirtyWindows();
    for (int i = 0; i < 88; i++)
    {
        List(LB_DELETESTRING, 0);
    }
    ASSERT_EQ(List(LB_GETCOUNT), 12);
    /* No idle in between: the middle of the track is on the thumb now. */
    const core::Rect &bar = list->scrollBar.rect;
    LPARAM at =
        MAKELONG(bar.x + bar.width / 2 - list->rect.x, bar.y + bar.height / 2 - list->rect.y);
    SendMessageA(list, WM_LBUTTONDOWN, 1, at);
    EXPECT_EQ(list->scrollBar.pressed, core::ScrollBar::Part::Thumb);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(List(LB_GETTOPINDEX), 0);
}

} // namespace
