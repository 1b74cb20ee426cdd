/*
 * The accessible description of the core's windows, for any front end that
 * speaks to assistive technologies (a desktop accessibility bridge, a web
 * page's ARIA mirror). It knows no toolkit and no protocol: it reads the
 * model (core/model.h) and nothing else, and it changes nothing in it.
 *
 * Three parts:
 *
 *   - the tree: for each open top-level window a Node, with the nodes of its
 *     menu bar, pop-ups and items, its controls in template order (which is
 *     the tab order) and the items of its list boxes. Each node has a role,
 *     a name (UTF-8, without the '&' marks and without what follows a menu
 *     item's code 8 or tab), a key binding ("Alt+E"), states, actions, text
 *     with caret and selection for the edit box and labels, its place on the
 *     screen and its relations. A group box holds the controls inside it
 *     (they are its children, as the screen shows them), and names the edit
 *     box or the list that has no name of its own;
 *
 *   - the events: Description::Update compares the model with the tree that
 *     was published last and yields what changed, in an order that a bridge
 *     can emit as it comes (removals, additions, states and text, then the
 *     window activation and last the focus);
 *
 *   - the requests of an assistive technology (do an action, set or edit the
 *     text of the edit box, move its caret or selection, select or activate a
 *     list item, grab the focus): Description::Request queues one, and
 *     Description::PostNext turns the first queued one into the input events
 *     that a user would produce for it (clicks at the control, keys), posted
 *     through the front end. The dialog procedure thus sees exactly what the
 *     user's own input would send (BN_CLICKED, EN_UPDATE, LBN_DBLCLK ...);
 *     nothing reaches into a control from outside. A request that needs the
 *     model to move first (a pop-up to open, a list to scroll, a menu to
 *     close) posts that step and stays queued until the next turn.
 *
 * Use, on the program's thread, from inside FrontEnd::WaitForInput (the
 * program is idle then and the model is stable):
 *
 *     events = description.Update();   // publish, then emit the events
 *     ... answer queries from description.Published() ...
 *     description.Request(r);          // an assistive technology asks
 *     description.PostNext(post);      // once per turn, while Pending()
 *
 * The front end tells the description when a window opens or closes
 * (WindowOpened, WindowClosed), so that a new window at an old window's
 * address is a new object.
 *
 * Node ids are never reused while the Description lives; 0 is no node.
 * Text offsets count characters (each windows-1252 byte is one character).
 * Rectangles are screen pixels, as the model places the windows.
 */

#ifndef RANQUIL_ACCESS_DESCRIPTION_H
#define RANQUIL_ACCESS_DESCRIPTION_H

#include "core/frontend.h"
#include "core/model.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace a11y
{

using NodeId = uint64_t;
constexpr NodeId kNoNode = 0;

enum class Role
{
    Frame,       /* the application's main window */
    Dialog,      /* a window that holds up its owner (the About box) */
    Alert,       /* a message box */
    MenuBar,     /* the menu bar */
    Menu,        /* a pop-up of the bar (the bar item and its items) */
    MenuItem,    /* an item of a pop-up */
    Separator,   /* a separator of a pop-up */
    PushButton,  /* push and default push buttons */
    CheckBox,    /* check boxes */
    RadioButton, /* radio buttons */
    Grouping,    /* group boxes: they hold the controls inside them */
    Entry,       /* the single-line edit box */
    List,        /* the list box */
    ListItem,    /* one item of a list box */
    Label,       /* static text */
    Icon,        /* an icon control */
};

/* The role's name in lower case ("push button", "list item"), for logs,
 * tests and front ends that map roles by name. */
const char *RoleName(Role role);

/* States; they combine. */
constexpr uint32_t Enabled = 1u << 0;     /* takes input (also the toolkit's "sensitive") */
constexpr uint32_t Visible = 1u << 1;     /* not hidden (a list item scrolled away is visible) */
constexpr uint32_t Showing = 1u << 2;     /* on the screen now */
constexpr uint32_t Focusable = 1u << 3;   /* can take the keyboard focus */
constexpr uint32_t Focused = 1u << 4;     /* has the keyboard focus */
constexpr uint32_t Checkable = 1u << 5;   /* check box, radio button */
constexpr uint32_t Checked = 1u << 6;     /* check box or radio button set */
constexpr uint32_t Pressed = 1u << 7;     /* a button held down */
constexpr uint32_t Default = 1u << 8;     /* the button that Enter presses */
constexpr uint32_t Editable = 1u << 9;    /* the edit box's text can be changed */
constexpr uint32_t SingleLine = 1u << 10; /* the edit box */
constexpr uint32_t Selectable = 1u << 11; /* list items, menu items */
constexpr uint32_t Selected = 1u << 12;   /* the list's selected item; the highlighted menu item */
constexpr uint32_t Active = 1u << 13;     /* the active top-level window */
constexpr uint32_t Modal = 1u << 14;      /* a top-level window that holds up its owner */
constexpr uint32_t Expandable = 1u << 15; /* a pop-up menu */
constexpr uint32_t Expanded = 1u << 16;   /* a pop-up menu that is open */

struct Node
{
    NodeId id = kNoNode;
    Role role = Role::Label;
    std::string name;        /* UTF-8 */
    std::string description; /* UTF-8: a dialog's texts; what a change elsewhere showed (Update) */
    std::string keyBinding;  /* "Alt+E", a pop-up's item letter "A", or "" */
    std::string accelerator; /* a menu item's shortcut as shown ("ALT+F4"), or "" */
    uint32_t states = 0;
    std::vector<std::string> actions; /* "click", "activate" */
    core::Rect extents;               /* screen pixels */

    /* Labels and the edit box: the text (UTF-8), the caret and the selection
     * [selectionStart, selectionEnd) in characters. */
    bool hasText = false;
    std::string text;
    int caret = 0;
    int selectionStart = 0, selectionEnd = 0;

    NodeId parent = kNoNode; /* kNoNode for a top-level window; a group box around a control */
    std::vector<NodeId> children;
    NodeId labelledBy = kNoNode;  /* what names a control that has no name of its own */
    std::vector<NodeId> labelFor; /* a group box or a label: the controls it names */
    std::vector<NodeId> memberOf; /* a radio button: the radio buttons of its group, in order */

    /* Where it is in the model: the window, the control's index in its
     * controls, the list item's index, the menu's bar and item indexes
     * (-1 where not applicable). Valid while the window is live. */
    core::Dialog *window = nullptr;
    int control = -1;
    int item = -1;
    int menu = -1;
    int menuItem = -1;

    bool Has(uint32_t state) const
    {
        return (states & state) == state;
    }
};

/* The published tree. */
struct Tree
{
    std::map<NodeId, Node> nodes;
    std::vector<NodeId> windows; /* the top-level windows, first opened first */
    NodeId active = kNoNode;     /* the active window */
    NodeId focus = kNoNode;      /* the node with the keyboard focus, in the active window */

    const Node *Find(NodeId id) const
    {
        auto it = nodes.find(id);
        return it == nodes.end() ? nullptr : &it->second;
    }
    /* The first node, in tree order, with this role and name (tests). */
    const Node *FindByName(Role role, const std::string &name) const;
};

struct Event
{
    enum class Type
    {
        WindowCreated,        /* node: the window (already in the tree) */
        WindowDestroyed,      /* node: the window (no longer in the tree) */
        WindowActivated,      /* node */
        WindowDeactivated,    /* node */
        ChildAdded,           /* node: the parent (kNoNode: the application); child, index */
        ChildRemoved,         /* node: the parent; child, index (in the old children) */
        StateChanged,         /* node; state (one bit), value */
        NameChanged,          /* node */
        DescriptionChanged,   /* node */
        TextInserted,         /* node; offset, text (UTF-8), length in characters */
        TextDeleted,          /* node; offset, text that went, length */
        CaretMoved,           /* node; offset */
        TextSelectionChanged, /* node */
        SelectionChanged,     /* node: the list whose selected item changed */
        BoundsChanged,        /* node */
        Focus,                /* node: the new focus; child: the one that lost it */
    };
    Type type = Type::Focus;
    NodeId node = kNoNode;
    NodeId child = kNoNode;
    int index = 0;
    uint32_t state = 0;
    bool value = false;
    int offset = 0;
    int length = 0;
    std::string text;
};

/* The event's type by name ("focus", "text inserted"), for logs and tests. */
const char *EventName(Event::Type type);

struct Request
{
    enum class Type
    {
        Action,       /* node's actions[action] */
        GrabFocus,    /* node takes the keyboard focus (a list item: it is selected) */
        Select,       /* node: a list item to select */
        SetText,      /* node: the edit box; text replaces its content */
        InsertText,   /* text goes in at start */
        DeleteText,   /* [start, end) goes */
        SetCaret,     /* the caret to start */
        SetSelection, /* the selection [start, end) */
    };
    Type type = Type::Action;
    NodeId node = kNoNode;
    int action = 0;
    std::string text; /* UTF-8 */
    int start = 0, end = 0;
};

/* The box on the screen of character `offset` of a label's or the edit box's
 * text, as the model and the front end's font place it now (on its line,
 * as a label's text breaks; the edit box's scrolling counted); an empty rect
 * for no such character, or one that no line shows (a line break). The
 * character at a point of the screen: its offset, or -1. */
core::Rect CharacterBox(const Node &node, int offset);
int CharacterAt(const Node &node, int x, int y);

class Description
{
  public:
    using Poster = std::function<void(const core::InputEvent &)>;

    /* The front end's window notifications (see above). */
    void WindowOpened(core::Dialog *window);
    void WindowClosed(core::Dialog *window);

    /* Reads the model, makes it the published tree and returns what changed
     * since the last call. The first call reports the open windows as
     * created. While the program does not hold the desktop's focus
     * (foreground false: another program's window has it), no window is
     * active and nothing is focused; getting it back activates the active
     * window again and focuses its control. */
    std::vector<Event> Update(bool foreground = true);
    const Tree &Published() const
    {
        return tree_;
    }

    /* Queues a request; false (and nothing queued) when the published tree
     * says it cannot be done: no such node, action or text, a disabled or
     * hidden control, a window that does not take input. */
    bool Request(const Request &request);
    bool Pending() const
    {
        return !queue_.empty();
    }
    /* Posts the input events of the first queued request; true if it posted
     * any. A request that the model no longer allows is dropped. */
    bool PostNext(const Poster &post);

    /* Forgets every window, request and id mapping (a new run in tests). */
    void Reset();

  private:
    struct WindowIds
    {
        NodeId window = kNoNode;
        std::vector<NodeId> controls;
        NodeId menuBar = kNoNode;
        std::vector<NodeId> menus;
        std::vector<std::vector<NodeId>> menuItems;
        std::map<int, std::vector<NodeId>> listItems; /* by control index */
        /* What tells a window apart from a later one at its address. */
        size_t controlCount = 0;
        const core::Window *firstControl = nullptr;
    };

    NodeId NewId()
    {
        return ++lastId_;
    }
    WindowIds &IdsOf(core::Dialog *window);
    void DescribeWindow(Tree &tree, core::Dialog *d, WindowIds &ids, bool active);
    void DescribeMenu(Tree &tree, core::Dialog *d, WindowIds &ids, Node &frame);
    void DescribeList(Tree &tree, core::Dialog *d, WindowIds &ids, int index, Node &list);
    bool Convert(const a11y::Request &request, const Poster &post, bool &done);
    void Announce(Tree &next);

    Tree tree_;
    std::map<core::Dialog *, WindowIds> ids_;
    NodeId lastId_ = kNoNode;
    bool published_ = false;
    std::pair<NodeId, std::string> announcement_; /* the focus's description, while it stays */
    struct Queued
    {
        a11y::Request request;
        int steps = 0;
    };
    std::vector<Queued> queue_;
};

} // namespace a11y

#endif
