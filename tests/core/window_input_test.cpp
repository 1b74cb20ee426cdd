/*
 * Input that does not come from the keyboard or the mouse buttons, under the
 * real program: the window manager moving a window, the pointer's moves, and
 * the mouse wheel over the list box.
 */

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless.h"
#include "resource_ids.h"

namespace
{

using headless::Driver;

class WindowInput : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        driver.Start();
        ASSERT_TRUE(driver.Running());
        main = driver.Active();
        list = static_cast<core::ListBox *>(GetDlgItem(main, IDC_LIST));
        ASSERT_NE(list, nullptr);
    }

    static core::InputEvent Moved(core::Window *window, int x, int y)
    {
        core::InputEvent e;
        e.type = core::InputEvent::Type::Moved;
        e.window = window;
        e.x = x;
        e.y = y;
        return e;
    }
    /* A wheel turn with the pointer at the middle of a control of the main dialog. */
    core::InputEvent Wheel(int delta, int overId = IDC_LIST)
    {
        core::Window *over = GetDlgItem(main, overId);
        core::InputEvent e;
        e.type = core::InputEvent::Type::Wheel;
        e.window = main;
        e.x = over->rect.x + over->rect.width / 2;
        e.y = over->rect.y + over->rect.height / 2;
        e.wheel = delta;
        return e;
    }
    /* The pointer at the middle of a control of the main dialog. */
    core::InputEvent Mouse(core::InputEvent::Type type, int overId, int button)
    {
        core::Window *over = GetDlgItem(main, overId);
        core::InputEvent e;
        e.type = type;
        e.window = main;
        e.x = over->rect.x + over->rect.width / 2;
        e.y = over->rect.y + over->rect.height / 2;
        e.button = button;
        e.clicks = type == core::InputEvent::Type::MouseDown ? 1 : 0;
        return e;
    }
    void Fill(int n)
    {
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (int i = 0; i < n; i++)
        {
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)("name " + std::to_string(i)).c_str());
        }
    }
    int Received(core::Window *window, UINT msg)
    {
        auto it = window->received.find(msg);
        return it == window->received.end() ? 0 : it->second;
    }

    Driver driver;
    core::Dialog *main = nullptr;
    core::ListBox *list = nullptr;
};

TEST_F(WindowInput, AMovedDialogPlacesItsAboutBoxFromTheNewPlace)
{
    const core::Rect before = main->rect;
    int repaints = core::RepaintCount(main);
    driver.PostEvents({Moved(main, 300, 250)});
    EXPECT_EQ(main->rect.x, 300);
    EXPECT_EQ(main->rect.y, 250);
    EXPECT_EQ(main->rect.width, before.width);
    EXPECT_EQ(main->rect.height, before.height);
    /* The move itself is news to no one: no message, nothing to repaint. */
    EXPECT_TRUE(main->received.empty());
    EXPECT_EQ(core::RepaintCount(main), repaints);

    /* The About box's template places it at (80, 71) units from the owner's
     * client area: 140 and 115 pixels with the headless font. */
    ASSERT_TRUE(driver.Menu("&Menu", "&About..."));
    core::Dialog *about = driver.Active();
    ASSERT_NE(about, main);
    EXPECT_EQ(about->rect.x, 300 + 140);
    EXPECT_EQ(about->rect.y, 250 + 115);

    /* The owner, disabled while its box is open, can still be moved; moves
     * of a control or of a window that is gone change nothing. */
    core::Rect control = list->rect;
    driver.PostEvents({Moved(main, 10, 20), Moved(list, 1, 1), Moved(about, 5, 5)});
    EXPECT_EQ(list->rect.x, control.x);
    EXPECT_EQ(list->rect.y, control.y);
    EXPECT_EQ(about->rect.x, 5);
    ASSERT_TRUE(driver.KeyCombo("Escape"));
    ASSERT_EQ(driver.Windows().size(), 1u);
    driver.PostEvents({Moved(about, 7, 7)}); /* closed by now */

    /* The move made while the box was open places the next one. */
    ASSERT_TRUE(driver.Menu("&Menu", "&About..."));
    EXPECT_EQ(driver.Active()->rect.x, 10 + 140);
    EXPECT_EQ(driver.Active()->rect.y, 20 + 115);
}

/* Moves come with no button of their own (a browser's pointer moves carry
 * none): the core knows whether the left button is down. A press taken off a
 * button and brought back clicks it; a move with no button down reaches the
 * control under the pointer. */
TEST_F(WindowInput, MovesReachTheControlsWithTheButtonUpOrDown)
{
    using Type = core::InputEvent::Type;
    core::Window *name = GetDlgItem(main, IDC_NAME);
    auto *add = static_cast<core::Button *>(GetDlgItem(main, IDC_ADD));
    driver.Type("abc");

    int moves = Received(list, WM_MOUSEMOVE);
    driver.PostEvents({Mouse(Type::MouseMove, IDC_LIST, 0)});
    EXPECT_EQ(Received(list, WM_MOUSEMOVE), moves + 1);

    driver.PostEvents({Mouse(Type::MouseDown, IDC_ADD, 1), Mouse(Type::MouseMove, IDC_NAME, 0)});
    EXPECT_FALSE(add->pushed);
    EXPECT_EQ(Received(name, WM_MOUSEMOVE), 0) << "the button holds the mouse";
    driver.PostEvents({Mouse(Type::MouseMove, IDC_ADD, 0)});
    EXPECT_TRUE(add->pushed);
    driver.PostEvents({Mouse(Type::MouseUp, IDC_ADD, 1)});
    EXPECT_FALSE(add->pushed);
    EXPECT_EQ(driver.ListItems(IDC_LIST), std::vector<std::string>{"abc"});
}

TEST_F(WindowInput, TheWheelScrollsTheListUnderThePointerByThreeLinesANotch)
{
    /* 20 names in ten rows: the top index runs from 0 to 10. */
    Fill(20);
    ASSERT_EQ(list->visibleItems, 10);
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    ASSERT_EQ(driver.FocusId(), IDC_NAME); /* the list box has no focus */

    struct Case
    {
        int top, delta, expected;
    };
    const Case cases[] = {
        {0, -120, 3},                 /* a notch towards the user: down */
        {3, -240, 9},                 /* two notches */
        {9, -120, 10},                /* stops at the last page */
        {10, -120, 10}, {10, 120, 7}, /* away from the user: up */
        {1, 120, 0},                  /* stops at the first item */
        {0, 360, 0},    {5, -40, 6},  /* a third of a notch: a line */
        {5, 39, 5},                   /* less than a line: nothing */
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE("from " + std::to_string(c.top) + " by " + std::to_string(c.delta));
        SendMessageA(list, LB_SETTOPINDEX, c.top, 0);
        driver.PostEvents({Wheel(c.delta)});
        EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), c.expected);
        EXPECT_EQ(Received(list, WM_MOUSEWHEEL), 1);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(driver.FocusId(), IDC_NAME);
    }

    /* The thumb follows: at the bottom of its track on the last page, at
     * the top on the first. */
    const core::ScrollBar &bar = list->scrollBar;
    ASSERT_TRUE(bar.visible);
    driver.PostEvents({Wheel(-120 * 10)});
    EXPECT_EQ(bar.thumb.y + bar.thumb.height, bar.downArrow.y);
    driver.PostEvents({Wheel(120 * 10)});
    EXPECT_EQ(bar.thumb.y, bar.upArrow.y + bar.upArrow.height);
}

TEST_F(WindowInput, TheWheelGoesOnlyWhereItCanScroll)
{
    Fill(20);

    /* Over the edit box: the list stays, the dialog hears of the wheel. */
    driver.PostEvents({Wheel(-120, IDC_NAME)});
    EXPECT_EQ(list->topIndex, 0);
    EXPECT_EQ(Received(main, WM_MOUSEWHEEL), 1);

    /* A list box that shows fewer rows than a notch's lines scrolls a page. */
    list->rect.height = 2 * list->itemHeight + 4;
    Fill(20);
    ASSERT_EQ(list->visibleItems, 2);
    driver.PostEvents({Wheel(-120)});
    EXPECT_EQ(list->topIndex, 2);

    /* While the About box is open the main dialog takes no wheel either. */
    ASSERT_TRUE(driver.Menu("&Menu", "&About..."));
    driver.PostEvents({Wheel(-120)});
    EXPECT_EQ(list->topIndex, 2);
    EXPECT_EQ(Received(list, WM_MOUSEWHEEL), 0);
}

} // namespace
