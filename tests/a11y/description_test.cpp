/*
 * The accessible description under the real program, through the headless
 * driver: the trees of every window, the events of a user's input, and the
 * requests of an assistive technology played back as a user's input.
 */

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/description.h"
#include "headless.h"
#include "resource_ids.h"

namespace
{

using a11y::Event;
using a11y::Node;
using a11y::Request;
using a11y::Role;
using headless::Driver;

class Access : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        driver.Start();
        ASSERT_TRUE(driver.Running());
        events = description.Update();
    }

    const a11y::Tree &Tree()
    {
        return description.Published();
    }

    /* The node of this role and name; fails the test when there is none. */
    const Node &Find(Role role, const std::string &name)
    {
        const Node *n = Tree().FindByName(role, name);
        EXPECT_NE(n, nullptr) << a11y::RoleName(role) << " " << name;
        static const Node none;
        return n ? *n : none;
    }

    /* A user's keys, then what the description publishes. */
    void Keys(const std::vector<std::string> &combos)
    {
        for (const std::string &combo : combos)
        {
            ASSERT_TRUE(driver.KeyCombo(combo)) << combo;
        }
        events = description.Update();
    }
    void Type(const std::string &text)
    {
        driver.Type(text);
        events = description.Update();
    }

    /* An assistive technology's request, played through the program one
     * turn at a time until it is done; the events of all the turns. */
    bool Ask(const Request &request)
    {
        if (!description.Request(request))
        {
            return false;
        }
        events.clear();
        for (int turn = 0; description.Pending() && turn < 20; turn++)
        {
            std::vector<core::InputEvent> input;
            description.PostNext([&](const core::InputEvent &e) { input.push_back(e); });
            if (input.empty())
            {
                break;
            }
            driver.PostEvents(input);
            std::vector<Event> more = description.Update();
            events.insert(events.end(), more.begin(), more.end());
        }
        return true;
    }
    bool Act(const Node &node, int action = 0)
    {
        Request r;
        r.type = Request::Type::Action;
        r.node = node.id;
        r.action = action;
        return Ask(r);
    }
    bool SetText(const std::string &text)
    {
        Request r;
        r.type = Request::Type::SetText;
        r.node = Find(Role::Entry, "Enter a new name:").id;
        r.text = text;
        return Ask(r);
    }
    void AddNames(const std::vector<std::string> &names)
    {
        for (const std::string &name : names)
        {
            ASSERT_TRUE(SetText(name));
            ASSERT_TRUE(Act(Find(Role::PushButton, "Add Name to List")));
        }
    }

    /* The events of one type, as "role name" of their node (or child). */
    std::vector<std::string> Seen(Event::Type type, bool child = false)
    {
        std::vector<std::string> out;
        for (const Event &e : events)
        {
            if (e.type == type)
            {
                const Node *n = Tree().Find(child ? e.child : e.node);
                out.push_back(n ? std::string(a11y::RoleName(n->role)) + " " + n->name : "gone");
            }
        }
        return out;
    }

    /* The tree in order, one line a node: role, name, key binding, shortcut. */
    std::vector<std::string> Lines(a11y::NodeId window)
    {
        std::vector<std::string> out;
        std::vector<a11y::NodeId> stack{window};
        while (!stack.empty())
        {
            const Node *n = Tree().Find(stack.back());
            stack.pop_back();
            std::string line = std::string(a11y::RoleName(n->role)) + " \"" + n->name + "\"";
            if (!n->keyBinding.empty())
            {
                line += " " + n->keyBinding;
            }
            if (!n->accelerator.empty())
            {
                line += " [" + n->accelerator + "]";
            }
            if (n->role != Role::ListItem)
            {
                out.push_back(line);
            }
            stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
        }
        return out;
    }

    /* The list, whatever its name says (", empty" when it is). */
    const Node &List()
    {
        for (const auto &entry : Tree().nodes)
        {
            if (entry.second.role == Role::List)
            {
                return entry.second;
            }
        }
        ADD_FAILURE() << "no list";
        static const Node none;
        return none;
    }

    std::vector<std::string> ListNames()
    {
        std::vector<std::string> names;
        for (a11y::NodeId id : List().children)
        {
            names.push_back(Tree().Find(id)->name);
        }
        return names;
    }

    Driver driver;
    a11y::Description description;
    std::vector<Event> events;
};

TEST_F(Access, EveryWindowsTree)
{
    ASSERT_EQ(Tree().windows.size(), 1u);
    EXPECT_EQ(Lines(Tree().windows[0]), (std::vector<std::string>{
                                            "frame \"Ranquil!\"",
                                            "menu bar \"\"",
                                            "menu \"Menu\" Alt+M",
                                            "menu item \"About...\" A",
                                            "separator \"\"",
                                            "menu item \"Quit\" Q [ALT+F4]",
                                            "grouping \"Enter a new name:\"",
                                            "entry \"Enter a new name:\" Alt+E",
                                            "push button \"Add Name to List\" Alt+L",
                                            "grouping \"Sorter\"",
                                            "list \"Sorter, empty\" Alt+S",
                                            "grouping \"Sort order\"",
                                            "radio button \"ascending\" Alt+A",
                                            "radio button \"descending\" Alt+D",
                                            "grouping \"Options\"",
                                            "check box \"case insensitive\" Alt+C",
                                            "push button \"Sort List\" Alt+S",
                                        }));

    /* The states a user sees at the start. */
    struct Case
    {
        Role role;
        const char *name;
        uint32_t on, off;
    } cases[] = {
        {Role::Frame, "Ranquil!", a11y::Active | a11y::Enabled | a11y::Showing, a11y::Modal},
        {Role::Entry, "Enter a new name:",
         a11y::Focused | a11y::Focusable | a11y::Editable | a11y::SingleLine | a11y::Enabled, 0},
        {Role::PushButton, "Add Name to List", a11y::Default | a11y::Focusable,
         a11y::Enabled | a11y::Focused},
        {Role::PushButton, "Sort List", a11y::Focusable, a11y::Enabled | a11y::Default},
        {Role::RadioButton, "ascending", a11y::Checkable | a11y::Checked | a11y::Enabled, 0},
        {Role::RadioButton, "descending", a11y::Checkable | a11y::Enabled, a11y::Checked},
        {Role::CheckBox, "case insensitive", a11y::Checked | a11y::Focusable, 0},
        {Role::List, "Sorter, empty", a11y::Focusable | a11y::Enabled, a11y::Focused},
        {Role::Grouping, "Sorter", a11y::Enabled, a11y::Focusable},
        {Role::MenuItem, "Quit", a11y::Enabled | a11y::Selectable, a11y::Showing},
    };
    for (const Case &c : cases)
    {
        const Node &n = Find(c.role, c.name);
        EXPECT_EQ(n.states & c.on, c.on) << c.name;
        EXPECT_EQ(n.states & c.off, 0u) << c.name;
    }
    EXPECT_EQ(Tree().focus, Find(Role::Entry, "Enter a new name:").id);
    EXPECT_EQ(Find(Role::PushButton, "Add Name to List").actions,
              std::vector<std::string>{"click"});

    /* The group boxes hold the controls inside them; the edit box is named
     * by its group box; the radio buttons are one group, in order. */
    const Node &entry = Find(Role::Entry, "Enter a new name:");
    const Node &group = Find(Role::Grouping, "Enter a new name:");
    const Node &sorter = Find(Role::Grouping, "Sorter");
    EXPECT_EQ(group.children,
              (std::vector<a11y::NodeId>{entry.id, Find(Role::PushButton, "Add Name to List").id}));
    EXPECT_EQ(entry.labelledBy, group.id);
    EXPECT_EQ(group.labelFor, std::vector<a11y::NodeId>{entry.id});
    EXPECT_EQ(Find(Role::PushButton, "Add Name to List").labelledBy, a11y::kNoNode);
    const Node &order = Find(Role::Grouping, "Sort order");
    const Node &ascending = Find(Role::RadioButton, "ascending");
    EXPECT_EQ(order.parent, sorter.id);
    EXPECT_EQ(ascending.parent, order.id);
    EXPECT_EQ(ascending.labelledBy, a11y::kNoNode);
    EXPECT_EQ(ascending.memberOf,
              (std::vector<a11y::NodeId>{ascending.id, Find(Role::RadioButton, "descending").id}));
    EXPECT_EQ(Find(Role::CheckBox, "case insensitive").parent, Find(Role::Grouping, "Options").id);
    EXPECT_EQ(Find(Role::PushButton, "Sort List").parent, sorter.id);
    EXPECT_EQ(List().parent, sorter.id);

    /* The About box, by the menu. */
    ASSERT_TRUE(driver.Menu("&Menu", "&About..."));
    events = description.Update();
    ASSERT_EQ(Tree().windows.size(), 2u);
    EXPECT_EQ(Lines(Tree().windows[1]), (std::vector<std::string>{
                                            "dialog \"About this program\"",
                                            "push button \"OK\"",
                                            "icon \"Ranquil!\"",
                                            "label \"Ranquil!\"",
                                            "label \"Quorvane\"",
                                            "label \"Sample Application\"",
                                        }));
    const Node &ok = Find(Role::PushButton, "OK");
    EXPECT_TRUE(ok.Has(a11y::Default | a11y::Focused));
    EXPECT_TRUE(Find(Role::Dialog, "About this program").Has(a11y::Active | a11y::Modal));
    /* its texts, said as it opens */
    EXPECT_EQ(Find(Role::Dialog, "About this program").description,
              "Ranquil!, Quorvane, Sample Application");
    EXPECT_FALSE(Find(Role::Frame, "Ranquil!").Has(a11y::Active));
    EXPECT_FALSE(Find(Role::Frame, "Ranquil!").Has(a11y::Enabled));
    EXPECT_EQ(Find(Role::Label, "Quorvane").text, "Quorvane");
    EXPECT_EQ(Seen(Event::Type::WindowCreated),
              std::vector<std::string>{"dialog About this program"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"push button OK"});
    Keys({"Escape"});
    EXPECT_EQ(Seen(Event::Type::WindowDestroyed), std::vector<std::string>{"gone"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"entry Enter a new name:"});

    /* The quit question, and the delete question over a name. */
    Keys({"Escape"});
    ASSERT_EQ(Tree().windows.size(), 2u);
    const std::vector<std::string> question = {
        "alert \"Confirm\"", "icon \"Question\"", "label \"Do you really want to quit?\"",
        "push button \"Yes\" Alt+Y", "push button \"No\" Alt+N"};
    EXPECT_EQ(Lines(Tree().windows[1]), question);
    /* the question's text once: its label's, not also a description */
    EXPECT_EQ(Find(Role::Alert, "Confirm").description, "");
    EXPECT_TRUE(Find(Role::PushButton, "Yes").Has(a11y::Default | a11y::Focused));
    Keys({"Alt+N"});
    Type("Ann");
    Keys({"Enter"});
    ASSERT_TRUE(driver.ClickListItem(IDC_LIST, 0, 2));
    events = description.Update();
    std::vector<std::string> deleting = question;
    deleting[2] = "label \"Do you want to delete this item\"";
    EXPECT_EQ(Lines(Tree().windows[1]), deleting);
}

TEST_F(Access, TypingAndTabbing)
{
    Type("Al");
    EXPECT_EQ(Seen(Event::Type::TextInserted), std::vector<std::string>{"entry Enter a new name:"});
    ASSERT_EQ(events.size() > 0, true);
    for (const Event &e : events)
    {
        if (e.type == Event::Type::TextInserted)
        {
            EXPECT_EQ(e.text, "Al");
            EXPECT_EQ(e.offset, 0);
            EXPECT_EQ(e.length, 2);
        }
    }
    bool caretAtTwo = false, addEnabled = false;
    const a11y::NodeId add = Find(Role::PushButton, "Add Name to List").id;
    for (const Event &e : events)
    {
        caretAtTwo |= e.type == Event::Type::CaretMoved && e.offset == 2;
        addEnabled |= e.type == Event::Type::StateChanged && e.node == add &&
                      e.state == a11y::Enabled && e.value;
    }
    EXPECT_TRUE(caretAtTwo);
    EXPECT_TRUE(addEnabled);

    /* A deletion in the middle reports what went, where; "é" is one character. */
    Type("é");
    Keys({"Left", "Left", "Backspace"});
    ASSERT_EQ(Seen(Event::Type::TextDeleted).size(), 1u);
    for (const Event &e : events)
    {
        if (e.type == Event::Type::TextDeleted)
        {
            EXPECT_EQ(e.text, "A");
            EXPECT_EQ(e.offset, 0);
        }
    }
    EXPECT_EQ(Find(Role::Entry, "Enter a new name:").text, "lé");

    /* Tab walks the tab stops in the dialog's order; Add is enabled now. */
    std::vector<std::string> focus;
    for (int i = 0; i < 4; i++)
    {
        Keys({"Tab"});
        std::vector<std::string> seen = Seen(Event::Type::Focus);
        focus.insert(focus.end(), seen.begin(), seen.end());
    }
    EXPECT_EQ(focus, (std::vector<std::string>{
                         "push button Add Name to List", "check box case insensitive",
                         "entry Enter a new name:", "push button Add Name to List"}));
    /* Space on the focused button: the name is added, a list item appears. */
    Keys({"Space"});
    EXPECT_EQ(Seen(Event::Type::ChildAdded, true), std::vector<std::string>{"list item lé"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"entry Enter a new name:"});

    /* Keyboard menu mode: the focus goes to the bar and its items. */
    Keys({"Alt+M"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"menu item About..."});
    Keys({"Down"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"menu item Quit"});
    Keys({"Escape", "Escape"});
    EXPECT_EQ(Tree().focus, Find(Role::Entry, "Enter a new name:").id);
}

/* What a screen reader needs to say what a sighted user sees. */
TEST_F(Access, WhatAScreenReaderSays)
{
    /* Another program's window has the desktop's focus: nothing is active
     * or focused; back, the window is activated and its control focused. */
    events = description.Update(false);
    EXPECT_EQ(Seen(Event::Type::WindowDeactivated), std::vector<std::string>{"frame Ranquil!"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"gone"});
    EXPECT_FALSE(Find(Role::Frame, "Ranquil!").Has(a11y::Active));
    EXPECT_FALSE(Find(Role::Entry, "Enter a new name:").Has(a11y::Focused));
    events = description.Update(true);
    EXPECT_EQ(Seen(Event::Type::WindowActivated), std::vector<std::string>{"frame Ranquil!"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"entry Enter a new name:"});

    /* Space on the check box: its state changes once, when the key is up. */
    Keys({"Alt+C"});
    core::InputEvent space;
    space.type = core::InputEvent::Type::KeyDown;
    space.key = VK_SPACE;
    driver.PostEvents({space});
    events = description.Update();
    EXPECT_TRUE(Seen(Event::Type::StateChanged).empty()); /* no "pressed" while it is down */
    space.type = core::InputEvent::Type::KeyUp;
    driver.PostEvents({space});
    events = description.Update();
    EXPECT_EQ(Seen(Event::Type::StateChanged),
              std::vector<std::string>{"check box case insensitive"});

    /* The arrows from a radio button stop on the group box: it has the focus. */
    Keys({"Alt+A", "Up"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"grouping Sort order"});
    EXPECT_TRUE(Find(Role::Grouping, "Sort order").Has(a11y::Focused));

    /* Adding from the edit box: what the list now shows is the focus's
     * description, until the focus moves. */
    Keys({"Alt+E"});
    Type("Zoe");
    Keys({"Enter"});
    EXPECT_EQ(Seen(Event::Type::DescriptionChanged),
              std::vector<std::string>{"entry Enter a new name:"});
    EXPECT_EQ(Find(Role::Entry, "Enter a new name:").description, "Zoe added to Sorter, 1 item");
    Type("Al");
    Keys({"Enter"});
    EXPECT_EQ(Find(Role::Entry, "Enter a new name:").description, "Al added to Sorter, 2 items");
    Keys({"Tab", "Tab"});
    EXPECT_EQ(Find(Role::Entry, "Enter a new name:").description, "");
    Keys({"Space"}); /* on Sort List */
    EXPECT_EQ(Find(Role::PushButton, "Sort List").description, "Sorter sorted, Al first, Zoe last");

    /* A list with nothing selected keeps the focus; the first Down selects
     * a name, which takes it. */
    Keys({"Alt+E", "Alt+S"});
    EXPECT_EQ(Tree().focus, List().id);
    EXPECT_EQ(List().name, "Sorter");
    Keys({"Down"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"list item Al"});
}

TEST_F(Access, RequestsAreAUsersInput)
{
    /* Add by its action adds the name that was set; Add is refused when off. */
    EXPECT_FALSE(Act(Find(Role::PushButton, "Add Name to List")));
    ASSERT_TRUE(SetText("Zoe"));
    EXPECT_EQ(driver.Text(IDC_NAME), "Zoe");
    EXPECT_TRUE(driver.Enabled(IDC_ADD));
    ASSERT_TRUE(Act(Find(Role::PushButton, "Add Name to List")));
    EXPECT_EQ(driver.ListItems(IDC_LIST), std::vector<std::string>{"Zoe"});
    EXPECT_EQ(driver.Text(IDC_NAME), "");
    AddNames({"Ann", "Bob"});
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Zoe", "Ann", "Bob"}));

    /* Activating an item asks first; Yes deletes exactly that name. */
    const Node &ann = Find(Role::ListItem, "Ann");
    ASSERT_TRUE(Act(ann));
    EXPECT_EQ(Seen(Event::Type::WindowCreated), std::vector<std::string>{"alert Confirm"});
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"push button Yes"});
    EXPECT_TRUE(Find(Role::ListItem, "Ann").Has(a11y::Selected));
    /* the main dialog takes nothing while the question is open */
    EXPECT_FALSE(Act(Find(Role::PushButton, "Sort List")));
    ASSERT_TRUE(Act(Find(Role::PushButton, "Yes")));
    EXPECT_EQ(driver.ListItems(IDC_LIST), (std::vector<std::string>{"Zoe", "Bob"}));
    EXPECT_EQ(Seen(Event::Type::ChildRemoved, true), (std::vector<std::string>{"gone", "gone"}));

    /* The sort by its action; the radio button by its action. */
    ASSERT_TRUE(Act(Find(Role::RadioButton, "descending")));
    EXPECT_TRUE(driver.Checked(IDC_DESCENDING));
    EXPECT_FALSE(driver.Checked(IDC_ASCENDING));
    std::vector<std::string> checks;
    for (const Event &e : events)
    {
        if (e.type == Event::Type::StateChanged && e.state == a11y::Checked)
        {
            checks.push_back(Tree().Find(e.node)->name + (e.value ? " on" : " off"));
        }
    }
    EXPECT_EQ(checks, (std::vector<std::string>{"ascending off", "descending on"}));
    ASSERT_TRUE(Act(Find(Role::PushButton, "Sort List")));
    EXPECT_EQ(driver.ListItems(IDC_LIST), (std::vector<std::string>{"Zoe", "Bob"}));
    ASSERT_TRUE(Act(Find(Role::RadioButton, "ascending")));
    ASSERT_TRUE(Act(Find(Role::PushButton, "Sort List")));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Bob", "Zoe"}));

    /* A menu item: the pop-up opens first, then the item is chosen. */
    ASSERT_TRUE(Act(Find(Role::MenuItem, "About...")));
    ASSERT_EQ(Tree().windows.size(), 2u);
    EXPECT_EQ(driver.Active()->text, "About this program");
    ASSERT_TRUE(Act(Find(Role::PushButton, "OK")));
    EXPECT_EQ(Tree().windows.size(), 1u);

    /* The quit question by Escape, answered No and then Yes by action. */
    Keys({"Escape"});
    ASSERT_TRUE(Act(Find(Role::PushButton, "No")));
    EXPECT_TRUE(driver.Running());
    Keys({"Escape"});
    ASSERT_TRUE(Act(Find(Role::PushButton, "Yes")));
    EXPECT_FALSE(driver.Running());
    EXPECT_EQ(driver.ExitCode(), 1);
}

TEST_F(Access, EditRequests)
{
    struct Case
    {
        Request::Type type;
        int start, end;
        const char *text;
        const char *content; /* afterwards, from "Alice" */
        int selStart, selEnd;
    } cases[] = {
        {Request::Type::SetText, 0, 0, "Bo\tb\n", "Bob", 3, 3},
        {Request::Type::SetText, 0, 0, "", "", 0, 0},
        {Request::Type::InsertText, 2, 0, "xy", "Alxyice", 4, 4},
        {Request::Type::InsertText, 5, 0, "!", "Alice!", 6, 6},
        {Request::Type::DeleteText, 1, 3, "", "Ace", 1, 1},
        {Request::Type::SetCaret, 4, 0, "", "Alice", 4, 4},
        {Request::Type::SetSelection, 1, 4, "", "Alice", 1, 4},
    };
    for (const Case &c : cases)
    {
        ASSERT_TRUE(SetText("Alice"));
        Keys({"Tab"}); /* the focus elsewhere: each request takes it first */
        Request r;
        r.type = c.type;
        r.node = Find(Role::Entry, "Enter a new name:").id;
        r.start = c.start;
        r.end = c.end;
        r.text = c.text;
        ASSERT_TRUE(Ask(r)) << c.content;
        const Node &entry = Find(Role::Entry, "Enter a new name:");
        EXPECT_EQ(entry.text, c.content);
        EXPECT_EQ(entry.selectionStart, c.selStart) << c.content;
        EXPECT_EQ(entry.selectionEnd, c.selEnd) << c.content;
        EXPECT_EQ(Tree().focus, entry.id);
        EXPECT_EQ(driver.Enabled(IDC_ADD), *c.content != 0) << "EN_UPDATE reached the dialog";
    }

    /* Offsets outside the text, and text requests on what is no edit box. */
    Request r;
    r.node = Find(Role::Entry, "Enter a new name:").id;
    r.type = Request::Type::DeleteText;
    r.start = 2;
    r.end = 9;
    EXPECT_FALSE(description.Request(r));
    r.type = Request::Type::SetCaret;
    r.start = -1;
    EXPECT_FALSE(description.Request(r));
    r.type = Request::Type::SetText;
    r.node = Find(Role::PushButton, "Sort List").id;
    EXPECT_FALSE(description.Request(r));
    r.type = Request::Type::Action;
    r.action = 1;
    r.node = Find(Role::CheckBox, "case insensitive").id;
    EXPECT_FALSE(description.Request(r));
    r.node = 99999;
    r.action = 0;
    EXPECT_FALSE(description.Request(r));
    EXPECT_FALSE(description.Pending());
}

TEST_F(Access, FocusSelectionAndLongLists)
{
    /* Grabbing the focus moves it as the dialog manager would, and a radio
     * button that takes it is not chosen by that. */
    Request r;
    r.type = Request::Type::GrabFocus;
    r.node = Find(Role::RadioButton, "descending").id;
    ASSERT_TRUE(Ask(r));
    EXPECT_EQ(driver.FocusId(), IDC_DESCENDING);
    EXPECT_FALSE(driver.Checked(IDC_DESCENDING));
    EXPECT_EQ(Seen(Event::Type::Focus), std::vector<std::string>{"radio button descending"});
    r.node = Find(Role::Grouping, "Sorter").id;
    EXPECT_FALSE(description.Request(r));

    /* More names than the list shows: an item out of view is scrolled to,
     * then selected; the others keep their ids as names come and go. */
    std::vector<std::string> names;
    for (int i = 0; i < 15; i++)
    {
        names.push_back("Name" + std::to_string(10 + i));
    }
    AddNames(names);
    const core::ListBox *list = static_cast<core::ListBox *>(driver.Control(IDC_LIST));
    ASSERT_LT(list->visibleItems, 15);
    const a11y::NodeId first = Find(Role::ListItem, "Name10").id;
    const a11y::NodeId last = Find(Role::ListItem, "Name24").id;
    EXPECT_TRUE(Tree().Find(first)->Has(a11y::Showing));
    EXPECT_FALSE(Tree().Find(last)->Has(a11y::Showing));

    r.type = Request::Type::Select;
    r.node = last;
    ASSERT_TRUE(Ask(r));
    EXPECT_EQ(driver.Selection(IDC_LIST), 14);
    EXPECT_TRUE(Tree().Find(last)->Has(a11y::Selected | a11y::Showing | a11y::Focused));
    EXPECT_EQ(Tree().focus, last);
    EXPECT_EQ(Seen(Event::Type::SelectionChanged), std::vector<std::string>{"list Sorter"});

    r.node = first;
    ASSERT_TRUE(Ask(r));
    EXPECT_EQ(driver.Selection(IDC_LIST), 0);
    EXPECT_EQ(list->topIndex, 0);

    const a11y::NodeId middle = Find(Role::ListItem, "Name17").id;
    ASSERT_TRUE(Act(*Tree().Find(middle)));
    ASSERT_TRUE(Act(Find(Role::PushButton, "Yes")));
    EXPECT_EQ(Tree().Find(middle), nullptr);
    EXPECT_EQ(Find(Role::ListItem, "Name10").id, first);
    EXPECT_EQ(Find(Role::ListItem, "Name24").id, last);
    EXPECT_EQ(List().children.size(), 14u);
}

TEST_F(Access, WhereTheCharactersStand)
{
    /* The headless font: 6 pixels a character, 13 a line. */
    Type("Alice");
    const core::Dialog *d = driver.Active();
    const auto *edit = static_cast<const core::Edit *>(driver.Control(IDC_NAME));
    const Node &entry = Find(Role::Entry, "Enter a new name:");
    core::Rect box = a11y::CharacterBox(entry, 2);
    EXPECT_EQ(box.x, d->rect.x + edit->textRect.x + 12);
    EXPECT_EQ(box.y, d->rect.y + edit->textRect.y);
    EXPECT_EQ(box.width, 6);
    EXPECT_EQ(box.height, 13);
    EXPECT_EQ(a11y::CharacterAt(entry, box.x + 3, box.y + 5), 2);
    EXPECT_EQ(a11y::CharacterAt(entry, box.x + 3, box.y - 1), -1);
    EXPECT_EQ(a11y::CharacterBox(entry, 5).width, 0) << "past the end";

    /* Scrolled: the caret's character stays inside the box. */
    Type(std::string(40, 'x'));
    ASSERT_GT(edit->scrollX, 0);
    const Node &scrolled = Find(Role::Entry, "Enter a new name:");
    core::Rect last = a11y::CharacterBox(scrolled, scrolled.caret - 1);
    EXPECT_LE(last.x + last.width, d->rect.x + edit->textRect.x + edit->textRect.width);
    EXPECT_GE(last.x, d->rect.x + edit->textRect.x);

    /* A label's first character starts at its left edge. */
    ASSERT_TRUE(driver.Menu("&Menu", "&About..."));
    events = description.Update();
    const Node &label = Find(Role::Label, "Quorvane");
    EXPECT_EQ(a11y::CharacterBox(label, 0).x, label.extents.x);
    EXPECT_EQ(a11y::CharacterAt(label, label.extents.x + 7, label.extents.y + 1), 1);

    /* A text of two lines: each character on its line, none for the break. */
    for (auto &c : driver.Active()->controls)
    {
        if (c->text == "Quorvane")
            c->text = "Quor\nvane";
    }
    events = description.Update();
    const Node &lines = Find(Role::Label, "Quor\nvane");
    core::Rect second = a11y::CharacterBox(lines, 6); /* the "a" of "vane" */
    EXPECT_EQ(second.x, lines.extents.x + 6);
    EXPECT_EQ(second.y, lines.extents.y + 13);
    EXPECT_EQ(a11y::CharacterBox(lines, 4).width, 0) << "the line break";
    EXPECT_EQ(a11y::CharacterAt(lines, second.x + 1, second.y + 1), 6);
}

} // namespace
