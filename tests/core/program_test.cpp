/*
 * The dialog services under the real program, driven as a user drives it:
 * the edit box's keys and limit, text at the edges, the modal boxes, the
 * keyboard paths of the dialog manager and repainting.
 */

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "headless.h"
#include "resource_ids.h"

namespace
{

using headless::Driver;

class Program : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        driver.Start();
        ASSERT_TRUE(driver.Running());
    }

    core::Edit *NameBox()
    {
        return static_cast<core::Edit *>(driver.Control(IDC_NAME));
    }

    /* The edit box's bytes, as the program reads them. */
    std::string NameBytes()
    {
        char buffer[100] = {};
        GetDlgItemTextA(driver.Active(), IDC_NAME, buffer, sizeof(buffer));
        return buffer;
    }

    void Keys(const std::vector<std::string> &combos)
    {
        for (const std::string &combo : combos)
        {
            ASSERT_TRUE(driver.KeyCombo(combo)) << combo;
        }
    }

    Driver driver;
};

TEST_F(Program, EditKeysAndSelection)
{
    struct Case
    {
        const char *typed;
        std::vector<std::string> keys;
        const char *then;
        const char *text;
        size_t selMin, selMax;
    };
    const Case cases[] = {
        {"abc", {"Home"}, "x", "xabc", 1, 1},
        {"abc", {"Left", "Backspace"}, "", "ac", 1, 1},
        {"abc", {"Home", "Delete"}, "", "bc", 0, 0},
        {"abcdef", {"Home", "Shift+Right", "Shift+Right", "Shift+Right"}, "X", "Xdef", 1, 1},
        {"abcdef", {"Shift+Left", "Shift+Left"}, "", "abcdef", 4, 6},
        /* Left goes on from the caret, the selection's moving end */
        {"abcdef", {"Shift+Left", "Shift+Left", "Left"}, "", "abcdef", 3, 3},
        {"abcdef", {"Home", "Shift+Right", "Shift+Right", "Up"}, "", "abcdef", 1, 1},
        {"abc def", {"Ctrl+A", "Delete"}, "", "", 0, 0},
        {"one two", {"Ctrl+Left", "Shift+End"}, "", "one two", 4, 7},
        {"hello", {"Shift+Home", "Ctrl+C", "End", "Ctrl+V"}, "", "hellohello", 10, 10},
        {"hello", {"Shift+Home", "Ctrl+X"}, "", "", 0, 0},
        {"hello", {"Home", "Shift+End", "Backspace"}, "ok", "ok", 2, 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.typed) + " then " + std::to_string(c.keys.size()) + " keys");
        Keys({"Ctrl+A", "Delete"});
        driver.Type(c.typed);
        Keys(c.keys);
        driver.Type(c.then);
        EXPECT_EQ(NameBytes(), c.text);
        EXPECT_EQ(NameBox()->SelMin(), c.selMin);
        EXPECT_EQ(NameBox()->SelMax(), c.selMax);
    }
    /* Cut put the text on the clipboard, in UTF-8. */
    EXPECT_EQ(driver.FrontEnd().clipboard, "hello");

    /* A text wider than the box scrolls to keep the caret in view. */
    Keys({"Ctrl+A", "Delete"});
    driver.Type(std::string(40, 'w'));
    core::Edit *edit = NameBox();
    int caretX = 6 * 40 - edit->scrollX; /* 6 pixels a character, headless */
    EXPECT_GT(edit->scrollX, 0);
    EXPECT_GE(caretX, 0);
    EXPECT_LE(caretX, edit->textRect.width);
    Keys({"Home"});
    EXPECT_EQ(edit->scrollX, 0);
}

TEST_F(Program, LimitHoldsForTypingAndPasting)
{
    const std::string fortyEight(48, 'n');
    struct Case
    {
        std::string before; /* typed first */
        std::string clip;   /* then pasted (empty: nothing) */
        std::string after;  /* then typed */
        std::string text;   /* what the box holds */
    };
    const Case cases[] = {
        {std::string(60, 'a'), "", "", std::string(49, 'a')},
        {fortyEight, "xyz", "", fortyEight + "x"},
        {fortyEight + "x", "", "yz", fortyEight + "x"},
        {"", "first\nsecond", "", "first"},
        {"", "one\r\ntwo", "!", "one!"},
        {"", std::string(80, 'p'), "q", std::string(49, 'p')},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        Keys({"Ctrl+A", "Delete"});
        driver.Type(c.before);
        if (!c.clip.empty())
        {
            driver.PutClipboard(c.clip);
            Keys({"Ctrl+V"});
        }
        driver.Type(c.after);
        EXPECT_EQ(NameBytes(), c.text);
    }

    /* A full box still takes a paste over its selection, cut to fit. */
    Keys({"Ctrl+A", "Delete"});
    driver.Type(std::string(49, 'z'));
    Keys({"Shift+Left", "Shift+Left"});
    driver.PutClipboard("12345");
    Keys({"Ctrl+V"});
    EXPECT_EQ(NameBytes(), std::string(47, 'z') + "12");

    /* No name that reaches the list is longer than 49 bytes. */
    Keys({"Enter"});
    ASSERT_EQ(driver.ListItems(IDC_LIST).size(), 1u);
    EXPECT_EQ(driver.ListItems(IDC_LIST)[0].size(), 49u);
}

TEST_F(Program, TextIsConvertedAtTheEdges)
{
    /* windows-1252 inside; what 1252 lacks becomes '?' */
    driver.Type("\xC3\xA9\xE2\x82\xAC\xE6\xBC\xA2z");
    EXPECT_EQ(NameBytes(), "\xE9\x80?z");
    EXPECT_EQ(driver.Text(IDC_NAME), "\xC3\xA9\xE2\x82\xAC?z");

    /* The 49-byte limit counts 1252 bytes, not UTF-8 ones. */
    Keys({"Ctrl+A", "Delete"});
    std::string many;
    for (int i = 0; i < 60; i++)
    {
        many += "\xC3\xBC"; /* u with diaeresis */
    }
    driver.PutClipboard(many);
    Keys({"Ctrl+V"});
    EXPECT_EQ(NameBytes(), std::string(49, '\xFC'));

    /* Copying gives the clipboard UTF-8 again. */
    Keys({"Ctrl+A", "Ctrl+C"});
    EXPECT_EQ(driver.FrontEnd().clipboard, many.substr(0, 98));
}

TEST_F(Program, ModalBoxesDisableTheirOwner)
{
    core::Dialog *main = driver.Active();
    driver.Type("x");
    ASSERT_TRUE(driver.Menu("&Menu", "&About..."));
    ASSERT_EQ(driver.Windows().size(), 2u);
    EXPECT_FALSE(main->Enabled());
    /* the edit box keeps its place as the main dialog's focus, without the caret */
    EXPECT_EQ(main->focus, GetDlgItem(main, IDC_NAME));
    EXPECT_FALSE(static_cast<core::Edit *>(main->focus)->focused);

    /* A click on the main dialog goes nowhere while the box is open. */
    core::Window *check = GetDlgItem(main, IDC_CASEINSENSITIVE);
    core::InputEvent down;
    down.type = core::InputEvent::Type::MouseDown;
    down.window = main;
    down.x = check->rect.x + 3;
    down.y = check->rect.y + 3;
    down.clicks = 1;
    core::InputEvent up = down;
    up.type = core::InputEvent::Type::MouseUp;
    core::InputEvent close;
    close.type = core::InputEvent::Type::Close;
    close.window = main;
    driver.PostEvents({down, up, close});
    EXPECT_EQ(driver.Windows().size(), 2u);
    EXPECT_TRUE(static_cast<core::Button *>(check)->checked);

    Keys({"Escape"});
    ASSERT_EQ(driver.Windows().size(), 1u);
    EXPECT_TRUE(main->Enabled());
    EXPECT_EQ(driver.FocusId(), IDC_NAME);
    EXPECT_TRUE(static_cast<core::Edit *>(main->focus)->focused);

    /* The quit question, too; and it cannot be dismissed without an answer. */
    Keys({"Escape"});
    ASSERT_EQ(driver.Windows().size(), 2u);
    EXPECT_FALSE(main->Enabled());
    Keys({"Escape", "Alt+F4"});
    driver.Close();
    ASSERT_EQ(driver.Windows().size(), 2u);
    Keys({"N"});
    ASSERT_EQ(driver.Windows().size(), 1u);
    EXPECT_TRUE(main->Enabled());
    EXPECT_EQ(driver.Text(IDC_NAME), "x");
}

TEST(MessageBox, AnswersOnlyWithItsButtons)
{
    struct Case
    {
        std::vector<std::string> keys;
        bool quits;
    };
    const Case cases[] = {
        {{"Enter"}, true},
        {{"Y"}, true},
        {{"Alt+Y"}, true},
        {{"N"}, false},
        {{"Alt+N"}, false},
        {{"Tab", "Enter"}, false},
        {{"Tab", "Space"}, false},
        {{"Right", "Enter"}, false},
        {{"Right", "Right", "Enter"}, true},
        {{"Tab", "Shift+Tab", "Enter"}, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.keys.back() + " after " + std::to_string(c.keys.size() - 1) + " keys");
        Driver run;
        run.Start();
        ASSERT_TRUE(run.KeyCombo("Escape"));
        ASSERT_NE(run.Active(), nullptr);
        ASSERT_TRUE(run.Active()->isMessageBox);
        EXPECT_EQ(run.FocusId(), IDYES);
        for (const std::string &k : c.keys)
        {
            ASSERT_TRUE(run.KeyCombo(k));
        }
        EXPECT_EQ(!run.Running(), c.quits);
        if (!c.quits)
        {
            EXPECT_EQ(run.Windows().size(), 1u);
        }
        else
        {
            EXPECT_EQ(run.ExitCode(), 1);
        }
    }
}

TEST_F(Program, MnemonicsStartAtTheFocus)
{
    driver.Type("b");
    Keys({"Enter"});
    driver.Type("a");
    Keys({"Enter"});
    ASSERT_TRUE(driver.Enabled(IDC_SORT));

    /* "&Sorter" comes first from the edit box: the focus goes to the list box,
     * the first control after the group box that can take it. */
    Keys({"Alt+S"});
    EXPECT_EQ(driver.FocusId(), IDC_LIST);
    EXPECT_EQ(driver.Received(IDC_LIST, LB_GETCOUNT), 0);

    /* From there "&Sort List" comes first: it takes the focus and is clicked. */
    Keys({"Alt+S"});
    EXPECT_EQ(driver.FocusId(), IDC_SORT);
    EXPECT_EQ(driver.Received(IDC_LIST, LB_GETCOUNT), 1);
    EXPECT_EQ(driver.ListItems(IDC_LIST), (std::vector<std::string>{"a", "b"}));

    /* The search starts at the focus itself, so Sort List is clicked again. */
    Keys({"Alt+D", "Tab", "Tab"});
    ASSERT_EQ(driver.FocusId(), IDC_SORT);
    Keys({"Alt+S"});
    EXPECT_EQ(driver.FocusId(), IDC_SORT);
    EXPECT_EQ(driver.ListItems(IDC_LIST), (std::vector<std::string>{"b", "a"}));

    /* The plain letter works while the focus is on a button. */
    Keys({"Alt+C"});
    ASSERT_EQ(driver.FocusId(), IDC_CASEINSENSITIVE);
    Keys({"A"});
    EXPECT_EQ(driver.FocusId(), IDC_ASCENDING);
    EXPECT_TRUE(driver.Checked(IDC_ASCENDING));

    /* Enter on the focused Sort List sorts. */
    Keys({"Alt+S", "Alt+S"});
    ASSERT_EQ(driver.FocusId(), IDC_SORT);
    Keys({"Alt+D", "Tab", "Tab", "Enter"});
    EXPECT_EQ(driver.ListItems(IDC_LIST), (std::vector<std::string>{"b", "a"}));
}

TEST_F(Program, ArrowsWalkTheDialogsOneGroup)
{
    Keys({"Alt+A"});
    ASSERT_EQ(driver.FocusId(), IDC_ASCENDING);
    Keys({"Down"});
    EXPECT_EQ(driver.FocusId(), IDC_DESCENDING);
    EXPECT_TRUE(driver.Checked(IDC_DESCENDING));
    EXPECT_FALSE(driver.Checked(IDC_ASCENDING));
    /* With no group mark the whole dialog is one group: the arrows walk every
     * control, the "Options" group box included, as the platform does. */
    Keys({"Down"});
    EXPECT_EQ(driver.FocusId(), 0xFFFF);
    Keys({"Down"});
    EXPECT_EQ(driver.FocusId(), IDC_CASEINSENSITIVE);
    EXPECT_TRUE(driver.Checked(IDC_CASEINSENSITIVE)); /* moving does not toggle it */
    Keys({"Down", "Down", "Down"});
    EXPECT_EQ(driver.FocusId(), IDC_NAME);
    Keys({"Up"}); /* the edit box keeps its arrows */
    EXPECT_EQ(driver.FocusId(), IDC_NAME);
    Keys({"Alt+C", "Alt+C", "Up", "Up", "Up"});
    EXPECT_EQ(driver.FocusId(), IDC_ASCENDING);
    EXPECT_TRUE(driver.Checked(IDC_ASCENDING));
    EXPECT_FALSE(driver.Checked(IDC_DESCENDING));
    /* Alt+C toggles the check box and focuses it; Space then toggles it. */
    Keys({"Alt+C"});
    EXPECT_EQ(driver.FocusId(), IDC_CASEINSENSITIVE);
    EXPECT_FALSE(driver.Checked(IDC_CASEINSENSITIVE));
    Keys({"Space"});
    EXPECT_TRUE(driver.Checked(IDC_CASEINSENSITIVE));
    Keys({"Space"});
    EXPECT_FALSE(driver.Checked(IDC_CASEINSENSITIVE));
}

TEST_F(Program, ListBoxKeysMoveTheSelection)
{
    for (const char *name : {"delta", "alpha", "charlie", "bravo"})
    {
        driver.Type(name);
        Keys({"Enter"});
    }
    Keys({"Alt+S"});
    ASSERT_EQ(driver.FocusId(), IDC_LIST);
    struct Case
    {
        const char *key;
        int selection;
    };
    const Case cases[] = {{"Down", 0}, {"Down", 1}, {"End", 3}, {"Down", 3}, {"Up", 2},
                          {"Home", 0}, {"Up", 0},   {"B", 3},   {"C", 2},    {"PageDown", 3}};
    for (const Case &c : cases)
    {
        ASSERT_TRUE(driver.KeyCombo(c.key));
        EXPECT_EQ(driver.Selection(IDC_LIST), c.selection) << c.key;
    }
    /* No key deletes a name. */
    Keys({"Delete", "Backspace", "Enter"});
    EXPECT_EQ(driver.ListItems(IDC_LIST).size(), 4u);
    EXPECT_EQ(driver.Windows().size(), 1u);
}

TEST_F(Program, MenuByKeyboard)
{
    Keys({"F10", "Enter", "Enter"});
    ASSERT_EQ(driver.Windows().size(), 2u);
    Keys({"Enter"});
    ASSERT_EQ(driver.Windows().size(), 1u);

    Keys({"Alt", "Down", "A"});
    ASSERT_EQ(driver.Windows().size(), 2u);
    Keys({"Escape"});

    /* Escape steps back out of the menu without a command. */
    Keys({"Alt+M", "Escape", "Escape"});
    EXPECT_EQ(driver.Windows().size(), 1u);
    EXPECT_FALSE(driver.Active()->menu.active);
    driver.Type("k");
    EXPECT_EQ(driver.Text(IDC_NAME), "k");

    Keys({"Alt+M", "Q"});
    EXPECT_FALSE(driver.Running());
    EXPECT_EQ(driver.ExitCode(), 1);
}

TEST_F(Program, SortRepaintsOnceWhenIdle)
{
    for (int i = 0; i < 60; i++)
    {
        driver.Type("name" + std::to_string(997 * i % 60));
        Keys({"Enter"});
    }
    core::Dialog *main = driver.Active();
    int before = core::RepaintCount(main);
    ASSERT_TRUE(driver.Click(IDC_SORT));
    EXPECT_GT(driver.Received(IDC_LIST, LB_DELETESTRING), 100);
    /* the press, the release and the whole sort come before the loop is idle */
    EXPECT_EQ(core::RepaintCount(main) - before, 1);
    std::vector<std::string> items = driver.ListItems(IDC_LIST);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
}

} // namespace
