/*
 * The accessibility bridge's running part, the module ranquil-atk.so: ATK
 * objects over the accessible description, the adaptor that puts them on
 * the bus, and GLib's main context run inside the toolkit's wait. The
 * program loads it only when the bridge starts (atk_bridge.cpp); its one
 * entry point is ranquil_atk_start (atk_module.h).
 *
 * Each node of the published tree has one ATK object, made when the bus
 * first asks for it (or an event names it) and let go when the node goes.
 * The objects keep only their node's id: every answer is read from the
 * tree published at the last idle turn. The kind of object follows the
 * role: actions for what can be clicked or activated, text for labels and
 * the edit box (which can also be edited), selection for the list, window
 * signals for the top-level windows.
 */

#include "atk_module.h"

#include "access/description.h"
#include "atk_keys.h"

#include <FL/Fl.H>

#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <glib-object.h>
#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <map>
#include <string>
#include <vector>

using a11y::Node;
using a11y::NodeId;
using a11y::Request;

namespace fltkfe
{

/* The running bridge: the program's description on the accessibility bus. */
struct AtkBridge final : AccessBridge::Impl
{
    AtkBridge(a11y::Description &description, const AccessBridge::Poster &post,
              const std::function<bool()> &quiet)
        : description(description), post(post), quiet(quiet)
    {
    }
    ~AtkBridge() override;
    bool KeyTaken(const core::InputEvent &event) override;
    bool Idle() override;
    void ServeAndWait(double longest) override;

    a11y::Description &description; /* the program's */
    AccessBridge::Poster post;
    std::function<bool()> quiet;
    AtkObject *root = nullptr;
    std::map<NodeId, AtkObject *> objects;
    std::vector<GPollFD> fds;
    std::map<int, int> watched; /* fd: the toolkit's events it is watched for */
    DBusConnection *session = nullptr;

    const a11y::Tree &Tree() const
    {
        return description.Published();
    }
    AtkObject *Object(NodeId id);
    void Emit(const std::vector<a11y::Event> &events);
    void Sweep();
    bool Ask(const Request &request)
    {
        return description.Request(request);
    }
    /* Puts the tree on the accessibility bus: false if it cannot be reached. */
    bool Start();
    void AwaitListeners();
    bool adapted = false; /* the adaptor runs */

    /* Whether the program holds the desktop's focus (one of its windows
     * has it), as published last: its windows are active only then. */
    bool foreground = false;
    static bool Foreground()
    {
        return Fl::focus() != nullptr;
    }
    /* The focus went, and may come back at once: when it is said to have
     * gone, on the steady clock. */
    bool leaving = false;
    std::chrono::steady_clock::time_point leftAt;
    bool Publish(bool holdsFocus)
    {
        foreground = holdsFocus;
        std::vector<a11y::Event> events = description.Update(holdsFocus);
        Emit(events);
        Sweep();
        return std::any_of(events.begin(), events.end(),
                           [](const a11y::Event &e) { return e.type == a11y::Event::Type::Focus; });
    }

    struct OfferedKey
    {
        unsigned long serial = 0, time = 0;
        unsigned keycode = 0;
        bool press = false;
        bool taken = false;
    };
    OfferedKey lastKey; /* the desktop key offered last to the screen reader */

    /* The accessibility bus, as the adaptor uses it. Once it has gone the
     * bridge is quiet: nothing more is offered or published. */
    DBusConnection *a11yBus = nullptr;
    bool Alive()
    {
        if (!a11yBus)
        {
            return false;
        }
        dbus_connection_read_write(a11yBus, 0); /* a closed bus is noticed now */
        return dbus_connection_get_is_connected(a11yBus);
    }
};

} // namespace fltkfe

namespace
{

fltkfe::AtkBridge *bridge = nullptr; /* the running bridge, or null */

/* How long the desktop's focus must stay away before the window is said to
 * have lost it. */
constexpr double kLeavingSeconds = 0.2;

/* The ATK objects: one instance struct for all kinds. */
struct RqAccessible
{
    AtkObject parent;
    NodeId id;
    std::string *keys; /* the action's key binding, in the toolkit's form */
};
struct RqAccessibleClass
{
    AtkObjectClass parent_class;
};

const Node *NodeOf(gpointer object)
{
    auto *self = reinterpret_cast<RqAccessible *>(object);
    return bridge && self->id ? bridge->Tree().Find(self->id) : nullptr;
}

AtkRole AtkRoleOf(a11y::Role role)
{
    switch (role)
    {
    case a11y::Role::Frame:
        return ATK_ROLE_FRAME;
    case a11y::Role::Dialog:
        return ATK_ROLE_DIALOG;
    case a11y::Role::Alert:
        return ATK_ROLE_ALERT;
    case a11y::Role::MenuBar:
        return ATK_ROLE_MENU_BAR;
    case a11y::Role::Menu:
        return ATK_ROLE_MENU;
    case a11y::Role::MenuItem:
        return ATK_ROLE_MENU_ITEM;
    case a11y::Role::Separator:
        return ATK_ROLE_SEPARATOR;
    case a11y::Role::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    case a11y::Role::CheckBox:
        return ATK_ROLE_CHECK_BOX;
    case a11y::Role::RadioButton:
        return ATK_ROLE_RADIO_BUTTON;
    case a11y::Role::Grouping:
        return ATK_ROLE_GROUPING;
    case a11y::Role::Entry:
        return ATK_ROLE_ENTRY;
    case a11y::Role::List:
        return ATK_ROLE_LIST;
    case a11y::Role::ListItem:
        return ATK_ROLE_LIST_ITEM;
    case a11y::Role::Label:
        return ATK_ROLE_LABEL;
    case a11y::Role::Icon:
        return ATK_ROLE_ICON;
    }
    return ATK_ROLE_UNKNOWN;
}

/* The toolkit's states of one of the description's (Enabled is two). */
std::vector<AtkStateType> AtkStatesOf(uint32_t state)
{
    static const struct
    {
        uint32_t state;
        AtkStateType atk;
    } table[] = {
        {a11y::Enabled, ATK_STATE_ENABLED},       {a11y::Enabled, ATK_STATE_SENSITIVE},
        {a11y::Visible, ATK_STATE_VISIBLE},       {a11y::Showing, ATK_STATE_SHOWING},
        {a11y::Focusable, ATK_STATE_FOCUSABLE},   {a11y::Focused, ATK_STATE_FOCUSED},
        {a11y::Checkable, ATK_STATE_CHECKABLE},   {a11y::Checked, ATK_STATE_CHECKED},
        {a11y::Pressed, ATK_STATE_PRESSED},       {a11y::Default, ATK_STATE_DEFAULT},
        {a11y::Editable, ATK_STATE_EDITABLE},     {a11y::SingleLine, ATK_STATE_SINGLE_LINE},
        {a11y::Selectable, ATK_STATE_SELECTABLE}, {a11y::Selected, ATK_STATE_SELECTED},
        {a11y::Active, ATK_STATE_ACTIVE},         {a11y::Modal, ATK_STATE_MODAL},
        {a11y::Expandable, ATK_STATE_EXPANDABLE}, {a11y::Expanded, ATK_STATE_EXPANDED},
    };
    std::vector<AtkStateType> out;
    for (const auto &entry : table)
    {
        if (state & entry.state)
        {
            out.push_back(entry.atk);
        }
    }
    return out;
}

/* "Alt+E" as the toolkit writes a key: "<Alt>e"; "ALT+F4": "<Alt>F4". */
std::string AtkKey(const std::string &key)
{
    std::string out, rest = key;
    for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();)
    {
        std::string mod = rest.substr(0, plus);
        for (char &c : mod)
        {
            c = (char)std::tolower((unsigned char)c);
        }
        out += mod == "alt"     ? "<Alt>"
               : mod == "ctrl"  ? "<Control>"
               : mod == "shift" ? "<Shift>"
                                : "";
        rest = rest.substr(plus + 1);
    }
    if (rest.size() == 1)
    {
        rest[0] = (char)std::tolower((unsigned char)rest[0]);
    }
    return out + rest;
}

/* An action's key binding: "mnemonic;path;accelerator", as the toolkits give
 * it (a pop-up's item: its letter, the path from the bar, the shortcut). */
std::string KeyBinding(const Node &n)
{
    if (n.role != a11y::Role::MenuItem || !bridge)
    {
        return AtkKey(n.keyBinding);
    }
    std::string path;
    const Node *menu = bridge->Tree().Find(n.parent);
    if (menu && menu->role == a11y::Role::Menu && !menu->keyBinding.empty() &&
        !n.keyBinding.empty())
    {
        path = AtkKey(menu->keyBinding) + ":" + AtkKey(n.keyBinding);
    }
    return AtkKey(n.keyBinding) + ";" + path + ";" + AtkKey(n.accelerator);
}

/* AtkObject */

void ComponentInit(AtkComponentIface *iface);

G_DEFINE_TYPE_WITH_CODE(RqAccessible, rq_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))

void rq_accessible_init(RqAccessible *self)
{
    self->id = a11y::kNoNode;
    self->keys = new std::string;
}

void Finalize(GObject *object)
{
    delete reinterpret_cast<RqAccessible *>(object)->keys;
    G_OBJECT_CLASS(rq_accessible_parent_class)->finalize(object);
}

const gchar *GetName(AtkObject *object)
{
    auto *self = reinterpret_cast<RqAccessible *>(object);
    if (!self->id)
    {
        /* the application, by its main window's caption */
        const Node *main = bridge && !bridge->Tree().windows.empty()
                               ? bridge->Tree().Find(bridge->Tree().windows[0])
                               : nullptr;
        return main ? main->name.c_str() : "ranquil";
    }
    const Node *n = NodeOf(object);
    return n ? n->name.c_str() : "";
}

const gchar *GetDescription(AtkObject *object)
{
    const Node *n = NodeOf(object);
    return n ? n->description.c_str() : "";
}

AtkObject *GetParent(AtkObject *object)
{
    auto *self = reinterpret_cast<RqAccessible *>(object);
    const Node *n = NodeOf(object);
    if (!bridge || !self->id)
    {
        return nullptr;
    }
    return n && n->parent ? bridge->Object(n->parent) : bridge->root;
}

const std::vector<NodeId> *ChildrenOf(AtkObject *object)
{
    auto *self = reinterpret_cast<RqAccessible *>(object);
    if (!bridge)
    {
        return nullptr;
    }
    if (!self->id)
    {
        return &bridge->Tree().windows;
    }
    const Node *n = NodeOf(object);
    return n ? &n->children : nullptr;
}

gint GetChildCount(AtkObject *object)
{
    const std::vector<NodeId> *children = ChildrenOf(object);
    return children ? (gint)children->size() : 0;
}

AtkObject *RefChild(AtkObject *object, gint index)
{
    const std::vector<NodeId> *children = ChildrenOf(object);
    if (!children || index < 0 || index >= (gint)children->size())
    {
        return nullptr;
    }
    return ATK_OBJECT(g_object_ref(bridge->Object((*children)[(size_t)index])));
}

gint GetIndexInParent(AtkObject *object)
{
    auto *self = reinterpret_cast<RqAccessible *>(object);
    const Node *n = NodeOf(object);
    if (!n)
    {
        return -1;
    }
    const std::vector<NodeId> *siblings = &bridge->Tree().windows;
    if (n->parent)
    {
        siblings = &bridge->Tree().Find(n->parent)->children;
    }
    for (size_t i = 0; i < siblings->size(); i++)
    {
        if ((*siblings)[i] == self->id)
        {
            return (gint)i;
        }
    }
    return -1;
}

AtkRole GetRole(AtkObject *object)
{
    auto *self = reinterpret_cast<RqAccessible *>(object);
    if (!self->id)
    {
        return ATK_ROLE_APPLICATION;
    }
    const Node *n = NodeOf(object);
    return n ? AtkRoleOf(n->role) : ATK_ROLE_UNKNOWN;
}

AtkStateSet *RefStateSet(AtkObject *object)
{
    AtkStateSet *set = atk_state_set_new();
    auto *self = reinterpret_cast<RqAccessible *>(object);
    const Node *n = NodeOf(object);
    if (!self->id)
    {
        return set;
    }
    if (!n)
    {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    for (AtkStateType state : AtkStatesOf(n->states))
    {
        atk_state_set_add_state(set, state);
    }
    return set;
}

void AddRelation(AtkRelationSet *set, AtkRelationType type, const std::vector<NodeId> &targets)
{
    if (targets.empty())
    {
        return;
    }
    std::vector<AtkObject *> objects;
    for (NodeId id : targets)
    {
        objects.push_back(bridge->Object(id));
    }
    AtkRelation *relation = atk_relation_new(objects.data(), (gint)objects.size(), type);
    atk_relation_set_add(set, relation);
    g_object_unref(relation);
}

AtkRelationSet *RefRelationSet(AtkObject *object)
{
    AtkRelationSet *set = atk_relation_set_new();
    const Node *n = NodeOf(object);
    if (n)
    {
        if (n->labelledBy)
        {
            AddRelation(set, ATK_RELATION_LABELLED_BY, {n->labelledBy});
        }
        AddRelation(set, ATK_RELATION_LABEL_FOR, n->labelFor);
        /* A radio group's members last first, as the toolkits keep them:
         * screen readers count the positions back from the end. */
        AddRelation(set, ATK_RELATION_MEMBER_OF,
                    std::vector<NodeId>(n->memberOf.rbegin(), n->memberOf.rend()));
    }
    return set;
}

void rq_accessible_class_init(RqAccessibleClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    AtkObjectClass *atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = GetName;
    atk->get_description = GetDescription;
    atk->get_parent = GetParent;
    atk->get_n_children = GetChildCount;
    atk->ref_child = RefChild;
    atk->get_index_in_parent = GetIndexInParent;
    atk->get_role = GetRole;
    atk->ref_state_set = RefStateSet;
    atk->ref_relation_set = RefRelationSet;
}

/* AtkComponent, for every node */

core::Rect Origin(const Node *n, AtkCoordType coords);

void GetExtents(AtkComponent *component, gint *x, gint *y, gint *width, gint *height,
                AtkCoordType coords)
{
    const Node *n = NodeOf(component);
    core::Rect r = n ? n->extents : core::Rect{};
    core::Rect origin = Origin(n, coords);
    *x = r.x - origin.x;
    *y = r.y - origin.y;
    /* Even sizes: a screen reader clicks at the centre, which is then a
     * whole pixel, and it takes a pointer that is not exactly there (a
     * second click, where the first left it) for a click that failed. */
    *width = r.width & ~1;
    *height = r.height & ~1;
}

gboolean GrabFocus(AtkComponent *component)
{
    const Node *n = NodeOf(component);
    Request r;
    r.type = Request::Type::GrabFocus;
    r.node = n ? n->id : a11y::kNoNode;
    return n && bridge->Ask(r);
}

AtkLayer GetLayer(AtkComponent *component)
{
    const Node *n = NodeOf(component);
    return n && !n->parent ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void ComponentInit(AtkComponentIface *iface)
{
    iface->get_extents = GetExtents;
    iface->grab_focus = GrabFocus;
    iface->get_layer = GetLayer;
}

/* AtkAction: buttons, menus, menu items, list items */

gboolean DoAction(AtkAction *action, gint i)
{
    const Node *n = NodeOf(action);
    Request r;
    r.type = Request::Type::Action;
    r.node = n ? n->id : a11y::kNoNode;
    r.action = i;
    return n && bridge->Ask(r);
}

gint GetActionCount(AtkAction *action)
{
    const Node *n = NodeOf(action);
    return n ? (gint)n->actions.size() : 0;
}

const gchar *GetActionName(AtkAction *action, gint i)
{
    const Node *n = NodeOf(action);
    return n && i >= 0 && i < (gint)n->actions.size() ? n->actions[(size_t)i].c_str() : nullptr;
}

const gchar *GetKeyBinding(AtkAction *action, gint i)
{
    const Node *n = NodeOf(action);
    if (!n || i != 0)
    {
        return nullptr;
    }
    std::string &keys = *reinterpret_cast<RqAccessible *>(action)->keys;
    keys = KeyBinding(*n);
    return keys.c_str();
}

void ActionInit(AtkActionIface *iface)
{
    iface->do_action = DoAction;
    iface->get_n_actions = GetActionCount;
    iface->get_name = GetActionName;
    iface->get_localized_name = GetActionName;
    iface->get_keybinding = GetKeyBinding;
}

/* AtkText: labels and the edit box; offsets in characters */

const std::string &TextOf(gpointer object)
{
    static const std::string none;
    const Node *n = NodeOf(object);
    return n ? n->text : none;
}

gint CharCount(const std::string &text)
{
    return (gint)g_utf8_strlen(text.c_str(), (gssize)text.size());
}

gchar *Slice(const std::string &text, gint start, gint end)
{
    gint count = CharCount(text);
    if (end < 0 || end > count)
    {
        end = count;
    }
    start = CLAMP(start, 0, end);
    return g_utf8_substring(text.c_str(), start, end);
}

gchar *GetText(AtkText *object, gint start, gint end)
{
    return Slice(TextOf(object), start, end);
}

gint GetCharacterCount(AtkText *object)
{
    return CharCount(TextOf(object));
}

/* The text has one look throughout: one run, with no attributes of its own. */
AtkAttributeSet *GetRunAttributes(AtkText *object, gint offset, gint *start, gint *end)
{
    (void)offset;
    *start = 0;
    *end = CharCount(TextOf(object));
    return nullptr;
}

AtkAttributeSet *GetDefaultAttributes(AtkText *object)
{
    (void)object;
    return nullptr;
}

gint GetCaretOffset(AtkText *object)
{
    const Node *n = NodeOf(object);
    return n && n->role == a11y::Role::Entry ? n->caret : 0;
}

gunichar GetCharacterAtOffset(AtkText *object, gint offset)
{
    const std::string &text = TextOf(object);
    if (offset < 0 || offset >= CharCount(text))
    {
        return 0;
    }
    return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset));
}

/* The piece of text around offset: a character, a word, or the whole line. */
gchar *StringAt(const std::string &text, gint offset, bool word, bool character, gint *start,
                gint *end)
{
    gint count = CharCount(text);
    offset = CLAMP(offset, 0, count);
    *start = 0;
    *end = count;
    if (character)
    {
        *start = offset;
        *end = MIN(offset + 1, count);
    }
    else if (word)
    {
        auto blank = [&](gint i) {
            return g_unichar_isspace(g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), i)));
        };
        gint a = offset, b = offset;
        while (a > 0 && !blank(a - 1))
        {
            a--;
        }
        while (b < count && !blank(b))
        {
            b++;
        }
        while (b < count && blank(b))
        {
            b++; /* a word takes the blanks after it */
        }
        *start = a;
        *end = b;
    }
    return Slice(text, *start, *end);
}

gchar *GetStringAtOffset(AtkText *object, gint offset, AtkTextGranularity granularity, gint *start,
                         gint *end)
{
    return StringAt(TextOf(object), offset, granularity == ATK_TEXT_GRANULARITY_WORD,
                    granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
}

gchar *GetTextAtOffset(AtkText *object, gint offset, AtkTextBoundary boundary, gint *start,
                       gint *end)
{
    return StringAt(TextOf(object), offset,
                    boundary == ATK_TEXT_BOUNDARY_WORD_START ||
                        boundary == ATK_TEXT_BOUNDARY_WORD_END,
                    boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
}

gint GetSelectionCount(AtkText *object)
{
    const Node *n = NodeOf(object);
    return n && n->selectionEnd > n->selectionStart ? 1 : 0;
}

gchar *GetSelection(AtkText *object, gint i, gint *start, gint *end)
{
    const Node *n = NodeOf(object);
    if (!n || i != 0 || n->selectionEnd <= n->selectionStart)
    {
        *start = *end = 0;
        return nullptr;
    }
    *start = n->selectionStart;
    *end = n->selectionEnd;
    return Slice(n->text, *start, *end);
}

gboolean AskText(gpointer object, Request::Type type, gint start, gint end,
                 const std::string &text = "")
{
    const Node *n = NodeOf(object);
    Request r;
    r.type = type;
    r.node = n ? n->id : a11y::kNoNode;
    r.start = start;
    r.end = end;
    r.text = text;
    return n && bridge->Ask(r);
}

gboolean SetSelection(AtkText *object, gint i, gint start, gint end)
{
    return i == 0 && AskText(object, Request::Type::SetSelection, start, end);
}

gboolean AddSelection(AtkText *object, gint start, gint end)
{
    return AskText(object, Request::Type::SetSelection, start, end);
}

gboolean RemoveSelection(AtkText *object, gint i)
{
    gint caret = GetCaretOffset(object);
    return i == 0 && AskText(object, Request::Type::SetSelection, caret, caret);
}

gboolean SetCaretOffset(AtkText *object, gint offset)
{
    return AskText(object, Request::Type::SetCaret, offset, offset);
}

/* The origin of a coordinate system, on the screen. */
core::Rect Origin(const Node *n, AtkCoordType coords)
{
    if (n && coords == ATK_XY_WINDOW)
    {
        while (n->parent)
        {
            n = bridge->Tree().Find(n->parent);
        }
        return n->extents;
    }
    if (n && coords == ATK_XY_PARENT && n->parent)
    {
        return bridge->Tree().Find(n->parent)->extents;
    }
    return core::Rect{};
}

void GetCharacterExtents(AtkText *object, gint offset, gint *x, gint *y, gint *width, gint *height,
                         AtkCoordType coords)
{
    const Node *n = NodeOf(object);
    core::Rect box = n ? a11y::CharacterBox(*n, offset) : core::Rect{};
    core::Rect origin = Origin(n, coords);
    *x = box.x - origin.x;
    *y = box.y - origin.y;
    *width = box.width;
    *height = box.height;
}

gint GetOffsetAtPoint(AtkText *object, gint x, gint y, AtkCoordType coords)
{
    const Node *n = NodeOf(object);
    core::Rect origin = Origin(n, coords);
    return n ? a11y::CharacterAt(*n, x + origin.x, y + origin.y) : -1;
}

void TextInit(AtkTextIface *iface)
{
    iface->get_text = GetText;
    iface->get_character_count = GetCharacterCount;
    iface->get_run_attributes = GetRunAttributes;
    iface->get_default_attributes = GetDefaultAttributes;
    iface->get_caret_offset = GetCaretOffset;
    iface->set_caret_offset = SetCaretOffset;
    iface->get_character_at_offset = GetCharacterAtOffset;
    iface->get_text_at_offset = GetTextAtOffset;
    iface->get_string_at_offset = GetStringAtOffset;
    iface->get_n_selections = GetSelectionCount;
    iface->get_selection = GetSelection;
    iface->set_selection = SetSelection;
    iface->add_selection = AddSelection;
    iface->remove_selection = RemoveSelection;
    iface->get_character_extents = GetCharacterExtents;
    iface->get_offset_at_point = GetOffsetAtPoint;
}

/* AtkEditableText: the edit box */

void SetTextContents(AtkEditableText *object, const gchar *text)
{
    AskText(object, Request::Type::SetText, 0, 0, text ? text : "");
}

void InsertText(AtkEditableText *object, const gchar *text, gint length, gint *position)
{
    if (!text || !position)
    {
        return;
    }
    std::string piece = length < 0 ? std::string(text) : std::string(text, (size_t)length);
    if (AskText(object, Request::Type::InsertText, *position, *position, piece))
    {
        *position += CharCount(piece);
    }
}

void DeleteText(AtkEditableText *object, gint start, gint end)
{
    gint count = CharCount(TextOf(object));
    AskText(object, Request::Type::DeleteText, start, end < 0 || end > count ? count : end);
}

void EditableTextInit(AtkEditableTextIface *iface)
{
    iface->set_text_contents = SetTextContents;
    iface->insert_text = InsertText;
    iface->delete_text = DeleteText;
}

/* AtkSelection: the list */

NodeId ListChild(gpointer object, gint i)
{
    const Node *n = NodeOf(object);
    return n && i >= 0 && i < (gint)n->children.size() ? n->children[(size_t)i] : a11y::kNoNode;
}

NodeId SelectedItem(gpointer object)
{
    const Node *n = NodeOf(object);
    for (NodeId child : n ? n->children : std::vector<NodeId>())
    {
        const Node *item = bridge->Tree().Find(child);
        if (item && item->Has(a11y::Selected))
        {
            return child;
        }
    }
    return a11y::kNoNode;
}

gboolean AddListSelection(AtkSelection *object, gint i)
{
    Request r;
    r.type = Request::Type::Select;
    r.node = ListChild(object, i);
    return r.node && bridge->Ask(r);
}

gboolean Refuse(AtkSelection *object)
{
    (void)object;
    return FALSE; /* a single-selection list keeps one item selected */
}

gboolean RefuseItem(AtkSelection *object, gint i)
{
    (void)object;
    (void)i;
    return FALSE;
}

AtkObject *RefListSelection(AtkSelection *object, gint i)
{
    NodeId item = i == 0 ? SelectedItem(object) : a11y::kNoNode;
    return item ? ATK_OBJECT(g_object_ref(bridge->Object(item))) : nullptr;
}

gint GetListSelectionCount(AtkSelection *object)
{
    return SelectedItem(object) ? 1 : 0;
}

gboolean IsChildSelected(AtkSelection *object, gint i)
{
    NodeId item = ListChild(object, i);
    return item && item == SelectedItem(object);
}

void SelectionInit(AtkSelectionIface *iface)
{
    iface->add_selection = AddListSelection;
    iface->clear_selection = Refuse;
    iface->ref_selection = RefListSelection;
    iface->get_selection_count = GetListSelectionCount;
    iface->is_child_selected = IsChildSelected;
    iface->remove_selection = RefuseItem;
    iface->select_all_selection = Refuse;
}

void WindowInit(AtkWindowIface *iface)
{
    (void)iface; /* the signals only */
}

/* The kinds of object, by what they can do: subtypes with interfaces. */
GType Kind(const char *name, std::initializer_list<std::pair<GType, GInterfaceInitFunc>> ifaces)
{
    GType type =
        g_type_register_static_simple(rq_accessible_get_type(), name, sizeof(RqAccessibleClass),
                                      nullptr, sizeof(RqAccessible), nullptr, (GTypeFlags)0);
    for (const auto &iface : ifaces)
    {
        GInterfaceInfo info{iface.second, nullptr, nullptr};
        g_type_add_interface_static(type, iface.first, &info);
    }
    return type;
}

#define RQ_INIT(function)                                                                          \
    reinterpret_cast<GInterfaceInitFunc>(reinterpret_cast<void (*)()>(function))

struct Kinds
{
    GType window = Kind("RqWindow", {{ATK_TYPE_WINDOW, RQ_INIT(WindowInit)}});
    GType active = Kind("RqActive", {{ATK_TYPE_ACTION, RQ_INIT(ActionInit)}});
    GType label = Kind("RqLabel", {{ATK_TYPE_TEXT, RQ_INIT(TextInit)}});
    /* The edit box and the list have no action, but their mnemonic is read
     * from the action interface, as the toolkits give it. */
    GType entry = Kind("RqEntry", {{ATK_TYPE_TEXT, RQ_INIT(TextInit)},
                                   {ATK_TYPE_EDITABLE_TEXT, RQ_INIT(EditableTextInit)},
                                   {ATK_TYPE_ACTION, RQ_INIT(ActionInit)}});
    GType list = Kind("RqList", {{ATK_TYPE_SELECTION, RQ_INIT(SelectionInit)},
                                 {ATK_TYPE_ACTION, RQ_INIT(ActionInit)}});
};

GType TypeOf(const Node *n)
{
    static const Kinds kinds;
    if (!n)
    {
        return rq_accessible_get_type();
    }
    switch (n->role)
    {
    case a11y::Role::Frame:
    case a11y::Role::Dialog:
    case a11y::Role::Alert:
        return kinds.window;
    case a11y::Role::Entry:
        return kinds.entry;
    case a11y::Role::Label:
        return kinds.label;
    case a11y::Role::List:
        return kinds.list;
    default:
        return n->actions.empty() ? rq_accessible_get_type() : kinds.active;
    }
}

/* The adaptor's key listeners: each key of the desktop goes to them first. */
struct KeyListener
{
    AtkKeySnoopFunc listen;
    gpointer data;
};
std::map<guint, KeyListener> keyListeners;
guint lastKeyListener = 0;

guint AddKeyListener(AtkKeySnoopFunc listen, gpointer data)
{
    keyListeners[++lastKeyListener] = KeyListener{listen, data};
    return lastKeyListener;
}

void RemoveKeyListener(guint id)
{
    keyListeners.erase(id);
}

/* The toolkit's answers for the adaptor. */
AtkObject *UtilRoot()
{
    return bridge ? bridge->root : nullptr;
}

const gchar *UtilToolkitName()
{
    return "ranquil";
}

const gchar *UtilToolkitVersion()
{
    return "1.0";
}

/* The toolkit's events for GLib's poll flags, and back. */
int ToolkitEvents(gushort events)
{
    return ((events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) ? FL_READ : 0) |
           ((events & G_IO_OUT) ? FL_WRITE : 0) | ((events & G_IO_PRI) ? FL_EXCEPT : 0);
}

void FdReady(int fd, void *data)
{
    (void)fd;
    (void)data; /* GLib dispatches it once the wait returns */
}

} // namespace

namespace fltkfe
{

AtkObject *AtkBridge::Object(NodeId id)
{
    if (!id)
    {
        return root;
    }
    auto it = objects.find(id);
    if (it != objects.end())
    {
        return it->second;
    }
    const Node *n = Tree().Find(id);
    auto *self = reinterpret_cast<RqAccessible *>(g_object_new(TypeOf(n), nullptr));
    self->id = id;
    AtkObject *object = ATK_OBJECT(self);
    atk_object_initialize(object, nullptr);
    object->role = n ? AtkRoleOf(n->role) : ATK_ROLE_UNKNOWN;
    objects[id] = object;
    return object;
}

void AtkBridge::Emit(const std::vector<a11y::Event> &events)
{
    using Type = a11y::Event::Type;
    for (const a11y::Event &e : events)
    {
        AtkObject *object = Object(e.node);
        switch (e.type)
        {
        case Type::WindowCreated:
            g_signal_emit_by_name(object, "create");
            break;
        case Type::WindowDestroyed:
            g_signal_emit_by_name(object, "destroy");
            break;
        case Type::WindowActivated:
            atk_object_notify_state_change(object, ATK_STATE_ACTIVE, TRUE);
            g_signal_emit_by_name(object, "activate");
            break;
        case Type::WindowDeactivated:
            atk_object_notify_state_change(object, ATK_STATE_ACTIVE, FALSE);
            g_signal_emit_by_name(object, "deactivate");
            break;
        case Type::ChildAdded:
            g_signal_emit_by_name(object, "children-changed::add", e.index, Object(e.child));
            break;
        case Type::ChildRemoved:
            g_signal_emit_by_name(object, "children-changed::remove", e.index, Object(e.child));
            break;
        case Type::StateChanged:
            for (AtkStateType state : AtkStatesOf(e.state))
            {
                atk_object_notify_state_change(object, state, e.value);
            }
            break;
        case Type::NameChanged:
            g_object_notify(G_OBJECT(object), "accessible-name");
            break;
        case Type::DescriptionChanged:
            g_object_notify(G_OBJECT(object), "accessible-description");
            break;
        case Type::TextInserted:
            g_signal_emit_by_name(object, "text-insert::system", e.offset, e.length,
                                  e.text.c_str());
            break;
        case Type::TextDeleted:
            g_signal_emit_by_name(object, "text-remove::system", e.offset, e.length,
                                  e.text.c_str());
            break;
        case Type::CaretMoved:
            g_signal_emit_by_name(object, "text-caret-moved", e.offset);
            break;
        case Type::TextSelectionChanged:
            g_signal_emit_by_name(object, "text-selection-changed");
            break;
        case Type::SelectionChanged:
            g_signal_emit_by_name(object, "selection-changed");
            break;
        case Type::BoundsChanged: {
            const Node *n = Tree().Find(e.node);
            AtkRectangle r{n->extents.x, n->extents.y, n->extents.width, n->extents.height};
            g_signal_emit_by_name(object, "bounds-changed", &r);
            break;
        }
        case Type::Focus:
            if (e.child)
            {
                atk_object_notify_state_change(Object(e.child), ATK_STATE_FOCUSED, FALSE);
            }
            if (e.node)
            {
                atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
                G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                atk_focus_tracker_notify(object);
                G_GNUC_END_IGNORE_DEPRECATIONS
            }
            break;
        }
    }
}

/* Lets go of the objects whose nodes went. */
void AtkBridge::Sweep()
{
    for (auto it = objects.begin(); it != objects.end();)
    {
        if (Tree().Find(it->first))
        {
            ++it;
            continue;
        }
        atk_object_notify_state_change(it->second, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(it->second);
        it = objects.erase(it);
    }
}

bool AtkBridge::Start()
{
    /* The bus's going away ends the bridge, not the program. */
    DBusError error;
    dbus_error_init(&error);
    session = dbus_bus_get(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (session)
    {
        dbus_connection_set_exit_on_disconnect(session, FALSE);
    }

    AtkUtilClass *util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = UtilRoot;
    util->get_toolkit_name = UtilToolkitName;
    util->get_toolkit_version = UtilToolkitVersion;
    util->add_key_event_listener = AddKeyListener;
    util->remove_key_event_listener = RemoveKeyListener;
    g_type_class_unref(util);

    bridge = this;
    root = ATK_OBJECT(g_object_new(rq_accessible_get_type(), nullptr));
    atk_object_initialize(root, nullptr);
    root->role = ATK_ROLE_APPLICATION;
    /* The windows open now are there from the start; their activation and
     * focus come as events at the first idle turn, once the adaptor runs. */
    description.Update(false);

    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0)
    {
        std::fprintf(stderr, "ranquil: the accessibility bus cannot be reached; "
                             "going on without it\n");
        return false;
    }
    adapted = true;
    if (DBusConnection *bus = atspi_get_a11y_bus())
    {
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
        a11yBus = dbus_connection_ref(bus);
    }
    AwaitListeners();
    return true;
}

/*
 * The adaptor sends only the events that some screen reader listens for.
 * It learns which those are in two steps, without waiting for either
 * answer: it registers the program with the registry, and once that is
 * answered it asks for the listeners. Each step here: a question of our own
 * to the registry (answered after the adaptor's, as the registry answers in
 * order), then the answers handed out to the adaptor. From then on it
 * knows, so the window's activation and focus, said next, reach the screen
 * reader.
 */
void AtkBridge::AwaitListeners()
{
    GMainContext *context = g_main_context_default();
    for (int step = 0; step < 2 && a11yBus; step++)
    {
        for (int turn = 0; turn < 100 && g_main_context_iteration(context, FALSE); turn++)
        {
        }
        DBusMessage *question =
            dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                         "org.a11y.atspi.Registry", "GetRegisteredEvents");
        if (!question)
        {
            return;
        }
        DBusError error;
        dbus_error_init(&error);
        DBusMessage *answer =
            dbus_connection_send_with_reply_and_block(a11yBus, question, 2000, &error);
        dbus_message_unref(question);
        dbus_error_free(&error);
        if (answer)
        {
            dbus_message_unref(answer);
        }
    }
    for (int turn = 0; turn < 100 && g_main_context_iteration(context, FALSE); turn++)
    {
    }
}

/* Lets go of the adaptor, the objects, the descriptors and the buses. */
AtkBridge::~AtkBridge()
{
    if (adapted)
    {
        atk_bridge_adaptor_cleanup();
    }
    for (auto &entry : objects)
    {
        g_object_unref(entry.second);
    }
    if (root)
    {
        g_object_unref(root);
    }
    for (const auto &fd : watched)
    {
        Fl::remove_fd(fd.first);
    }
    if (session)
    {
        dbus_connection_unref(session);
    }
    if (a11yBus)
    {
        dbus_connection_unref(a11yBus);
    }
    bridge = nullptr;
}

bool AtkBridge::KeyTaken(const core::InputEvent &event)
{
    using Type = core::InputEvent::Type;
    if (keyListeners.empty() ||
        (event.type != Type::KeyDown && event.type != Type::KeyUp && event.type != Type::Text) ||
        !Alive())
    {
        return false;
    }
    DesktopKey key;
    if (!CurrentDesktopKey(key))
    {
        return false;
    }
    /* One desktop key may make several input events (a key and its text):
     * it is offered once. */
    OfferedKey &last = lastKey;
    if (last.serial == key.serial && last.time == key.time && last.keycode == key.keycode &&
        last.press == key.press)
    {
        return last.taken;
    }
    AtkKeyEventStruct offered{};
    offered.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    offered.state = key.state;
    offered.keyval = key.keysym;
    offered.length = (gint)key.text.size();
    offered.string = &key.text[0];
    offered.keycode = (guint16)key.keycode;
    offered.timestamp = (guint32)key.time;
    bool taken = false;
    std::map<guint, KeyListener> listeners = keyListeners; /* one may go while it listens */
    for (const auto &listener : listeners)
    {
        taken = listener.second.listen(&offered, listener.second.data) || taken;
    }
    last = OfferedKey{key.serial, key.time, key.keycode, key.press, taken};
    return taken;
}

bool AtkBridge::Idle()
{
    if (!Alive())
    {
        return false;
    }
    bool moved = Publish(Foreground() || (leaving && foreground));
    if (description.Pending())
    {
        description.PostNext(post);
    }
    return moved;
}

void AtkBridge::ServeAndWait(double longest)
{
    GMainContext *context = g_main_context_default();
    if (!g_main_context_acquire(context))
    {
        Fl::wait(longest);
        return;
    }
    gint priority = 0;
    bool ready = g_main_context_prepare(context, &priority);
    gint timeout = -1;
    fds.resize(std::max<size_t>(fds.size(), 8));
    gint count;
    while ((count = g_main_context_query(context, priority, &timeout, fds.data(),
                                         (gint)fds.size())) > (gint)fds.size())
    {
        fds.resize((size_t)count);
    }

    /* The toolkit's wait wakes for GLib's descriptors too. */
    std::map<int, int> wanted;
    for (gint i = 0; i < count; i++)
    {
        wanted[fds[(size_t)i].fd] |= ToolkitEvents(fds[(size_t)i].events);
    }
    for (const auto &fd : watched)
    {
        auto it = wanted.find(fd.first);
        if (it == wanted.end() || it->second != fd.second)
        {
            Fl::remove_fd(fd.first);
        }
    }
    for (const auto &fd : wanted)
    {
        auto it = watched.find(fd.first);
        if (it == watched.end() || it->second != fd.second)
        {
            Fl::add_fd(fd.first, fd.second, FdReady, nullptr);
        }
    }
    watched = std::move(wanted);

    double wait = ready ? 0.0 : timeout < 0 ? longest : std::min(longest, timeout / 1000.0);
    if (leaving)
    {
        wait = std::min(
            wait, std::chrono::duration<double>(leftAt - std::chrono::steady_clock::now()).count());
    }
    Fl::wait(std::max(wait, 0.0));
    std::vector<pollfd> polled((size_t)count);
    for (gint i = 0; i < count; i++)
    {
        polled[(size_t)i] = pollfd{fds[(size_t)i].fd, (short)fds[(size_t)i].events, 0};
    }
    if (count > 0)
    {
        poll(polled.data(), (nfds_t)count, 0);
    }
    for (gint i = 0; i < count; i++)
    {
        fds[(size_t)i].revents = (gushort)polled[(size_t)i].revents;
    }
    if (g_main_context_check(context, priority, fds.data(), count))
    {
        g_main_context_dispatch(context);
    }
    g_main_context_release(context);

    /* The desktop gave the focus back: said at once, without waiting for
     * the program's own input. It went to another program: said if it stays
     * there a moment (between two of the program's own windows, as a
     * question opens, it is nowhere for an instant). */
    if (Foreground())
    {
        leaving = false;
        if (!foreground && Alive())
        {
            Publish(true);
        }
    }
    else if (foreground && !leaving)
    {
        leaving = true;
        leftAt = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(kLeavingSeconds));
    }
    else if (leaving && std::chrono::steady_clock::now() >= leftAt)
    {
        leaving = false;
        if (foreground && Alive())
        {
            Publish(false);
        }
    }
    if (quiet() && description.Pending())
    {
        description.PostNext(post);
    }
}

} // namespace fltkfe

/* The module's entry point (atk_module.h). */
extern "C" RANQUIL_ATK_EXPORT fltkfe::AccessBridge::Impl *ranquil_atk_start(
    a11y::Description &description, const fltkfe::AccessBridge::Poster &post,
    const std::function<bool()> &quiet)
{
    if (bridge)
    {
        return nullptr; /* one program, one bridge */
    }
    auto started = std::make_unique<fltkfe::AtkBridge>(description, post, quiet);
    return started->Start() ? started.release() : nullptr;
}
