/*
 * The accessible description: the tree built from the model, the events
 * found by comparing it with the published one, and the requests turned
 * into a user's input.
 */

#include "description.h"

#include "core/core.h"
#include "text/codepage.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

namespace a11y
{

using core::InputEvent;

// There is no default label, so a compiler that checks switches can point out a role that was left
// out; the last return serves values outside the enum.
const char *RoleName(Role role)
{
    switch (role)
    {
    case Role::Frame:
        return "frame";
    case Role::Dialog:
        return "dialog";
    case Role::Alert:
        return "alert";
    case Role::MenuBar:
        return "menu bar";
    case Role::Menu:
        return "menu";
    case Role::MenuItem:
        return "menu item";
    case Role::Separator:
        return "separator";
    case Role::PushButton:
        return "push button";
    case Role::CheckBox:
        return "check box";
    case Role::RadioButton:
        return "radio button";
    case Role::Grouping:
        return "grouping";
    case Role::Entry:
        return "entry";
    case Role::List:
        return "list";
    case Role::ListItem:
        return "list item";
    case Role::Label:
        return "label";
    case Role::Icon:
        return "icon";
    }
    return "";
}

const char *EventName(Event::Type type)
{
    switch (type)
    {
    case Event::Type::WindowCreated:
        return "window created";
    case Event::Type::WindowDestroyed:
        return "window destroyed";
    case Event::Type::WindowActivated:
        return "window activated";
    case Event::Type::WindowDeactivated:
        return "window deactivated";
    case Event::Type::ChildAdded:
        return "child added";
    case Event::Type::ChildRemoved:
        return "child removed";
    case Event::Type::StateChanged:
        return "state changed";
    case Event::Type::NameChanged:
        return "name changed";
    case Event::Type::DescriptionChanged:
        return "description changed";
    case Event::Type::TextInserted:
        return "text inserted";
    case Event::Type::TextDeleted:
        return "text deleted";
    case Event::Type::CaretMoved:
        return "caret moved";
    case Event::Type::TextSelectionChanged:
        return "text selection changed";
    case Event::Type::SelectionChanged:
        return "selection changed";
    case Event::Type::BoundsChanged:
        return "bounds changed";
    case Event::Type::Focus:
        return "focus";
    }
    return "";
}

// Searches node by node for an exact match of role and UTF-8 name and gives the first one, or
// null. The pointer leads into this tree and lives no longer than its node.
const Node *Tree::FindByName(Role role, const std::string &name) const
{
    for (const auto &entry : nodes)
    {
        if (entry.second.role == role && entry.second.name == name)
        {
            return &entry.second;
        }
    }
    return nullptr;
}

namespace
{

// The model's texts are windows-1252 and the tree's are UTF-8; texts cross over here.
std::string Utf8(const std::string &ansi)
{
    return text::AnsiToUtf8(ansi);
}

/* A menu item's label and its shortcut: the text before and after the code
 * 8 (or a tab). */
void SplitMenuText(const std::string &text, std::string &label, std::string &shortcut)
{
    // Without a separator, cut is npos and the whole text is the label. "&Open\tCtrl+O" gives the
    // label "&Open", its mark still in place for the mnemonic, and the shortcut "Ctrl+O".
    size_t cut = text.find_first_of("\b\t");
    label = text.substr(0, cut);
    shortcut = cut == std::string::npos ? "" : text.substr(cut + 1);
}

/* The name of a mnemonic letter as a key: upper case. */
std::string KeyName(char mnemonic)
{
    // toupper is undefined for negative values, which a plain char can have, hence the unsigned
    // byte.
    unsigned char c = (unsigned char)mnemonic;
    if (c < 0x80)
    {
        return std::string(1, (char)std::toupper(c));
    }
    return Utf8(std::string(1, mnemonic));
}

// Calls StripMnemonic for the letter alone and drops the stripped text. "&Add" gives "Alt+A"; a
// text without a mark gives an empty string, which callers take as having no key.
std::string AltKey(const std::string &text)
{
    char mnemonic = 0;
    core::StripMnemonic(text, &mnemonic);
    return mnemonic ? "Alt+" + KeyName(mnemonic) : "";
}

// The model's rectangles count from the dialog's own corner. With the dialog at (100, 50), a
// control at (10, 20) stands at (110, 70) on the screen.
core::Rect OnScreen(const core::Dialog *d, const core::Rect &r)
{
    return core::Rect{d->rect.x + r.x, d->rect.y + r.y, r.width, r.height};
}

// Shared edges count as inside, so a control that touches its group box's border still belongs to
// it.
bool Inside(const core::Rect &inner, const core::Rect &outer)
{
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The kind is tested first because the cast to Button is valid only for that kind; IsTextLabel
// does the same for Static.
bool IsGroupBox(const core::Window *w)
{
    return w->kind == core::Kind::Button &&
           static_cast<const core::Button *>(w)->type == core::Button::Type::GroupBox;
}

bool IsTextLabel(const core::Window *w)
{
    return w->kind == core::Kind::Static &&
           static_cast<const core::Static *>(w)->type == core::Static::Type::Text;
}

/* The controls that the focus can rest on (as the dialog manager sees them). */
bool TakesFocus(const core::Window *w)
{
    return w->kind != core::Kind::Static && !IsGroupBox(w);
}

/* The text as shown: '&' marks taken out, unless the static shows them. */
std::string ShownText(const core::Window *w)
{
    if (w->kind == core::Kind::Static && (w->style & SS_NOPREFIX))
    {
        return Utf8(w->text);
    }
    return Utf8(core::StripMnemonic(w->text));
}

/* The number of characters of a UTF-8 text. */
int Characters(const std::string &utf8)
{
    int n = 0;
    for (unsigned char c : utf8)
    {
        // Bytes of the form 10xxxxxx continue a character and add nothing: "é" is C3 A9 and counts
        // once.
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

// The list node must come from the tree passed with it, as its children are looked up there. Gives
// kNoNode when no item is selected.
NodeId SelectedChild(const Tree &tree, const Node &list)
{
    for (NodeId child : list.children)
    {
        const Node *n = tree.Find(child);
        if (n && n->Has(Selected))
        {
            return child;
        }
    }
    return kNoNode;
}

/* What an empty list's name ends with. */
const std::string kEmpty = ", empty";

/* The states that have events of their own (focus, window activation). */
constexpr uint32_t kOwnEvents = Focused | Active;

} // namespace

// A new window may be created at the address of a closed one; dropping the entry keeps it from
// inheriting that window's ids.
void Description::WindowOpened(core::Dialog *window)
{
    ids_.erase(window);
}

void Description::WindowClosed(core::Dialog *window)
{
    ids_.erase(window);
}

// With an empty tree published, the next Update reports each open window as added and created.
// Queued requests go too, since they name nodes of the dropped tree.
void Description::Reset()
{
    tree_ = Tree();
    announcement_ = {kNoNode, ""};
    ids_.clear();
    queue_.clear();
    published_ = false;
}

// Finds the window's ids or makes a fresh set. The control count and the first control's address
// tell a different window at the same address apart; a mismatch discards the whole set, so a node
// id is not carried over to an unrelated control.
Description::WindowIds &Description::IdsOf(core::Dialog *d)
{
    auto it = ids_.find(d);
    const core::Window *first = d->controls.empty() ? nullptr : d->controls[0].get();
    if (it != ids_.end() &&
        (it->second.controlCount != d->controls.size() || it->second.firstControl != first))
    {
        ids_.erase(it); /* another window at a closed one's address */
        it = ids_.end();
    }
    if (it == ids_.end())
    {
        WindowIds ids;
        ids.window = NewId();
        ids.controlCount = d->controls.size();
        ids.firstControl = first;
        it = ids_.emplace(d, std::move(ids)).first;
    }
    return it->second;
}

// Adds the bar, its menus and their items, and moves tree.focus to the menu or item that has the
// keyboard. DescribeWindow calls it before describing the controls, because the result decides
// whether a control may count as focused.
void Description::DescribeMenu(Tree &tree, core::Dialog *d, WindowIds &ids, Node &frame)
{
    const core::MenuBar &m = d->menu;
    if (m.items.empty())
    {
        return;
    }
    // The focus is claimed only in the active window, so a menu state left in another window
    // cannot take it.
    bool active = frame.Has(Active);
    if (!ids.menuBar)
    {
        ids.menuBar = NewId();
    }
    // Slots that exist keep their ids and new ones start as zero, which the checks below read as
    // "no id yet". Menus and items are thus told apart by position, not by text.
    ids.menus.resize(m.items.size());
    ids.menuItems.resize(m.items.size());

    Node bar;
    bar.id = ids.menuBar;
    bar.role = Role::MenuBar;
    bar.parent = frame.id;
    bar.window = d;
    bar.states = Enabled | Visible | Showing;
    bar.extents = OnScreen(d, m.rect);
    for (size_t b = 0; b < m.items.size(); b++)
    {
        const core::MenuItem &top = m.items[b];
        if (!ids.menus[b])
        {
            ids.menus[b] = NewId();
        }
        Node menu;
        menu.id = ids.menus[b];
        // An entry on the bar without a pop-up acts at once, so it is presented as an item.
        menu.role = top.popup.empty() ? Role::MenuItem : Role::Menu;
        std::string label, shortcut;
        SplitMenuText(top.text, label, shortcut);
        menu.name = Utf8(core::StripMnemonic(label));
        menu.keyBinding = AltKey(label);
        menu.accelerator = Utf8(shortcut);
        menu.parent = bar.id;
        menu.window = d;
        menu.menu = (int)b;
        menu.extents = OnScreen(d, top.rect);
        menu.actions = {"click"};
        bool open = m.open == (int)b;
        menu.states = Visible | Showing | Selectable | (top.grayed ? 0 : Enabled) |
                      (open || m.hot == (int)b ? Selected : 0);
        if (!top.popup.empty())
        {
            menu.states |= Expandable | (open ? Expanded : 0);
        }
        // The entry on the bar has the focus in two cases: its pop-up is open with nothing
        // highlighted, or the bar is in use with no pop-up open and this entry is the hot one.
        // Once an item is highlighted, the item takes the focus instead.
        if (active && ((open && m.highlight < 0) || (m.active && m.open < 0 && m.hot == (int)b)))
        {
            menu.states |= Focused;
            tree.focus = menu.id;
        }

        std::vector<NodeId> &itemIds = ids.menuItems[b];
        itemIds.resize(top.popup.size());
        for (size_t k = 0; k < top.popup.size(); k++)
        {
            const core::MenuItem &it = top.popup[k];
            if (!itemIds[k])
            {
                itemIds[k] = NewId();
            }
            Node item;
            item.id = itemIds[k];
            item.parent = menu.id;
            item.window = d;
            item.menu = (int)b;
            item.menuItem = (int)k;
            item.extents = OnScreen(d, it.rect);
            // Items of a closed pop-up stay in the tree without Visible and Showing. They can
            // still be found and requested: Convert opens the pop-up first.
            item.states = open ? Visible | Showing : 0;
            if (it.separator)
            {
                // A separator gets no name and no actions, so Request turns down an action on it.
                item.role = Role::Separator;
                item.states |= Enabled;
            }
            else
            {
                item.role = Role::MenuItem;
                SplitMenuText(it.text, label, shortcut);
                char mnemonic = 0;
                item.name = Utf8(core::StripMnemonic(label, &mnemonic));
                // Inside an open pop-up the letter alone chooses the item, so the key has no
                // "Alt+" here.
                item.keyBinding = mnemonic ? KeyName(mnemonic) : "";
                item.accelerator = Utf8(shortcut);
                item.actions = {"click"};
                bool lit = open && m.highlight == (int)k;
                item.states |= Selectable | (it.grayed ? 0 : Enabled) | (lit ? Selected : 0);
                if (lit && active)
                {
                    item.states |= Focused;
                    tree.focus = item.id;
                }
            }
            menu.children.push_back(item.id);
            tree.nodes[item.id] = std::move(item);
        }
        bar.children.push_back(menu.id);
        tree.nodes[menu.id] = std::move(menu);
    }
    frame.children.push_back(bar.id);
    tree.nodes[bar.id] = std::move(bar);
}

// Gives the list's items their ids and nodes. The list's own node must already have its states,
// because the items derive Enabled, Showing and the focus from it.
void Description::DescribeList(Tree &tree, core::Dialog *d, WindowIds &ids, int index, Node &list)
{
    auto *box = static_cast<core::ListBox *>(d->controls[(size_t)index].get());
    size_t count = box->items.size();
    std::vector<std::string> names(count);
    for (size_t i = 0; i < count; i++)
    {
        names[i] = Utf8(std::string(box->items[i]));
    }

    /* The items that stayed keep their ids: the same texts before and after
     * the place where items came or went. */
    std::vector<NodeId> &old = ids.listItems[index];
    // Reads the names from the last published tree, to which the ids in old belong. An id with no
    // node there gives null, which ends the matching.
    auto oldName = [&](size_t i) -> const std::string * {
        const Node *n = tree_.Find(old[i]);
        return n ? &n->name : nullptr;
    };
    size_t prefix = 0;
    while (prefix < old.size() && prefix < count && oldName(prefix) &&
           *oldName(prefix) == names[prefix])
    {
        prefix++;
    }
    // The bounds subtract the prefix so that no item is matched from both ends. Going from A, B, C
    // to A, X, B, C, the prefix is 1 and the suffix 2, so only X gets a new id. Going from A, A to
    // A, the prefix takes the first and the second is removed.
    size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < count - prefix &&
           oldName(old.size() - 1 - suffix) &&
           *oldName(old.size() - 1 - suffix) == names[count - 1 - suffix])
    {
        suffix++;
    }
    // Puts together the kept front, new ids for the middle and the kept end, which makes count ids
    // in all. After a sort, the middle gets new ids even for names that merely moved.
    std::vector<NodeId> now(old.begin(), old.begin() + (long)prefix);
    for (size_t i = prefix; i < count - suffix; i++)
    {
        now.push_back(NewId());
    }
    now.insert(now.end(), old.end() - (long)suffix, old.end());
    // old is a reference into ids.listItems, so this stores the ids for the next comparison.
    old = std::move(now);

    bool showing = list.Has(Showing);
    bool focused = list.Has(Focused);
    const core::Rect &rows = box->itemsRect;
    for (size_t i = 0; i < count; i++)
    {
        Node item;
        item.id = old[i];
        item.role = Role::ListItem;
        item.name = std::move(names[i]);
        item.parent = list.id;
        item.window = d;
        item.control = index;
        item.item = (int)i;
        item.actions = {"activate"};
        // Negative for items scrolled off the top: with topIndex 5, item 3 has row -2 and lies two
        // rows above the list's rectangle. Such items keep their computed place but lose Showing.
        int row = (int)i - box->topIndex;
        item.extents = OnScreen(
            d, core::Rect{rows.x, rows.y + row * box->itemHeight, rows.width, box->itemHeight});
        // Even a list too low for one full row counts its top row as in view.
        bool inView = row >= 0 && row < std::max(1, box->visibleItems);
        item.states = Visible | Selectable | Focusable | (list.states & Enabled) |
                      (showing && inView ? Showing : 0) | (box->selection == (int)i ? Selected : 0);
        /* A list with nothing selected keeps the focus itself (the next
         * arrow key selects a name, which then takes it), as the toolkits'
         * lists do. */
        if (focused && box->caretIndex == (int)i && box->selection == (int)i)
        {
            // Replaces the list's own id, which DescribeWindow stored in tree.focus before calling
            // here.
            item.states |= Focused;
            tree.focus = item.id;
        }
        list.children.push_back(item.id);
        tree.nodes[item.id] = std::move(item);
    }
}

// Describes the frame, its menu and its controls. The focus starts at the frame and is narrowed
// step by step to a menu entry, a control or a list item. Children, labels and radio groups are
// joined in a second pass, once the control nodes exist.
void Description::DescribeWindow(Tree &tree, core::Dialog *d, WindowIds &ids, bool active)
{
    Node frame;
    frame.id = ids.window;
    /* A message box's text is its label's: said once, with the label. */
    frame.role = d->isMessageBox ? Role::Alert : d->owner ? Role::Dialog : Role::Frame;
    frame.name = Utf8(d->text);
    frame.window = d;
    // Any window with an owner is described as modal.
    frame.states = (d->Enabled() ? Enabled : 0) | (d->Visible() ? Visible | Showing : 0) |
                   (active ? Active : 0) | (d->owner ? Modal : 0);
    // A menu bar above the client area has a negative y, and the frame is extended to cover it:
    // with y = -20 it starts 20 pixels higher and is 20 taller.
    int menuTop = d->menu.items.empty() ? 0 : std::min(0, d->menu.rect.y);
    frame.extents =
        core::Rect{d->rect.x, d->rect.y + menuTop, d->rect.width, d->rect.height - menuTop};
    if (active)
    {
        tree.active = frame.id;
        tree.focus = frame.id;
    }
    DescribeMenu(tree, d, ids, frame);
    // Set only when DescribeMenu moved the focus away from the frame. While it is set, no control
    // is described as focused, though the dialog still remembers one.
    NodeId menuFocus = active && tree.focus != frame.id ? tree.focus : kNoNode;

    size_t n = d->controls.size();
    ids.controls.resize(n);
    for (size_t i = 0; i < n; i++)
    {
        // Ids go by position in the control list, which works because IdsOf starts afresh when the
        // number of controls changes.
        if (!ids.controls[i])
        {
            ids.controls[i] = NewId();
        }
    }

    /* The group box around each control (the smallest that holds it), and
     * the control that each label's mnemonic gives the focus to. */
    std::vector<int> group(n, -1);
    std::vector<std::string> labelKey(n);
    for (size_t i = 0; i < n; i++)
    {
        const core::Window *c = d->controls[i].get();
        for (size_t g = 0; g < n; g++)
        {
            const core::Window *box = d->controls[g].get();
            if (g == i || !IsGroupBox(box) || !Inside(c->rect, box->rect))
            {
                continue;
            }
            // A box replaces the one found so far when it lies inside it, so with nested group
            // boxes the innermost wins.
            if (group[i] < 0 || Inside(box->rect, d->controls[(size_t)group[i]]->rect))
            {
                group[i] = (int)g;
            }
        }
        if ((IsGroupBox(c) || (IsTextLabel(c) && !(c->style & SS_NOPREFIX))) &&
            !AltKey(c->text).empty())
        {
            // Looks from the control after the label, round the end of the list, for the first
            // visible one that takes the focus. With five controls and a label at 3, the order is
            // 4, 0, 1, 2.
            for (size_t k = 1; k < n; k++)
            {
                const core::Window *next = d->controls[(i + k) % n].get();
                if (next->Visible() && TakesFocus(next))
                {
                    labelKey[(i + k) % n] = AltKey(c->text);
                    break;
                }
            }
        }
    }

    for (size_t i = 0; i < n; i++)
    {
        core::Window *c = d->controls[i].get();
        Node node;
        node.id = ids.controls[i];
        node.parent = frame.id;
        node.window = d;
        node.control = (int)i;
        node.extents = OnScreen(d, c->rect);
        // A control can be visible in itself while its window is not; Showing needs both.
        bool visible = c->Visible();
        node.states = (c->Enabled() ? Enabled : 0) | (visible ? Visible : 0) |
                      (visible && frame.Has(Showing) ? Showing : 0);
        bool focused = active && !menuFocus && d->focus == c;
        if (TakesFocus(c))
        {
            // Request lets a client move the focus to a control only if this is set.
            node.states |= Focusable;
        }
        if (focused)
        {
            /* also a group box, where the arrow keys leave the focus */
            node.states |= Focused;
        }
        node.parent = group[i] >= 0 ? ids.controls[(size_t)group[i]] : frame.id;
        switch (c->kind)
        {
        case core::Kind::Button: {
            auto *b = static_cast<core::Button *>(c);
            node.name = ShownText(c);
            node.keyBinding = AltKey(c->text);
            switch (b->type)
            {
            case core::Button::Type::Push:
                node.role = Role::PushButton;
                node.states |= (b->isDefault ? Default : 0) | (b->pushed ? Pressed : 0);
                break;
            case core::Button::Type::CheckBox:
            case core::Button::Type::RadioButton:
                node.role =
                    b->type == core::Button::Type::CheckBox ? Role::CheckBox : Role::RadioButton;
                /* no "pressed" while the key is down: the check changes once, on release */
                node.states |= Checkable | (b->checked ? Checked : 0);
                break;
            case core::Button::Type::GroupBox:
                node.role = Role::Grouping;
                node.keyBinding.clear(); /* it hands the focus on: the key is the next one's */
                break;
            }
            // Without an action in the list, Request refuses to click a group box.
            if (node.role != Role::Grouping)
            {
                node.actions = {"click"};
            }
            break;
        }
        case core::Kind::Edit: {
            auto *e = static_cast<core::Edit *>(c);
            node.role = Role::Entry;
            // Editable is what Request asks for before it accepts a change of the text; a
            // read-only box still allows moving the caret and selecting.
            node.states |= SingleLine | ((c->style & ES_READONLY) ? 0 : Editable);
            node.hasText = true;
            node.text = Utf8(c->text);
            // Caret and selection are byte positions in the 1252 text. One byte there is one
            // character, so they serve unchanged as character offsets into the UTF-8 text.
            node.caret = (int)e->caret;
            node.selectionStart = (int)e->SelMin();
            node.selectionEnd = (int)e->SelMax();
            break;
        }
        case core::Kind::ListBox:
            node.role = Role::List;
            break;
        case core::Kind::Static: {
            auto *s = static_cast<core::Static *>(c);
            if (s->type == core::Static::Type::Icon)
            {
                node.role = Role::Icon;
                if (s->questionIcon)
                {
                    node.name = "Question";
                }
                else if (s->icon && s->icon == core::ApplicationIcon() &&
                         !core::TopLevelWindows().empty())
                {
                    /* the application's icon bears its name: the first window's caption */
                    node.name = Utf8(core::TopLevelWindows().front()->text);
                }
            }
            else
            {
                node.role = Role::Label;
                node.name = ShownText(c);
                // A label carries text as well as a name, so CharacterBox and CharacterAt can
                // answer for it too.
                node.hasText = true;
                node.text = node.name;
            }
            break;
        }
        case core::Kind::Dialog:
            break;
        }
        if (node.role == Role::Entry || node.role == Role::List)
        {
            /* named by the group box around it, else by a label just before it */
            int label = group[i] >= 0                                    ? group[i]
                        : i > 0 && IsTextLabel(d->controls[i - 1].get()) ? (int)i - 1
                                                                         : -1;
            if (label >= 0)
            {
                node.name = ShownText(d->controls[(size_t)label].get());
                if (node.role == Role::Entry)
                {
                    // Recorded for the edit box; the second pass turns it round into the label's
                    // labelFor.
                    node.labelledBy = ids.controls[(size_t)label];
                }
            }
            if (node.role == Role::List && static_cast<core::ListBox *>(c)->items.empty())
            {
                node.name += kEmpty; /* its count is said only for a list that has items */
            }
            // An edit box or a list has no mnemonic of its own and takes the one found above from
            // its label or group box.
            node.keyBinding = labelKey[i];
        }
        if (focused)
        {
            // Must come before DescribeList, which passes the focus on to the selected item.
            tree.focus = node.id;
        }
        if (c->kind == core::Kind::ListBox)
        {
            DescribeList(tree, d, ids, (int)i, node);
        }
        tree.nodes[node.id] = std::move(node);
    }

    /* Each control in its group box (or the window), in template order; the
     * relations the other way round: what names a control is its label;
     * radio buttons in one group box are members of one group. */
    std::map<NodeId, std::vector<NodeId>> radios;
    // Needs a pass of its own: a group box may come later in the list than the controls in it, and
    // storing its node above would overwrite children added earlier. The frame is still a local
    // here, not yet in the tree, hence the choice between the two.
    for (size_t i = 0; i < n; i++)
    {
        Node &node = tree.nodes[ids.controls[i]];
        (node.parent == frame.id ? frame : tree.nodes[node.parent]).children.push_back(node.id);
        if (node.labelledBy)
        {
            tree.nodes[node.labelledBy].labelFor.push_back(node.id);
        }
        if (node.role == Role::RadioButton)
        {
            // Buttons outside any group box share the frame as parent and so form one group.
            radios[node.parent].push_back(node.id);
        }
    }
    for (const auto &entry : radios)
    {
        for (NodeId id : entry.second)
        {
            // The list includes the button itself, as each member gets the whole group.
            tree.nodes[id].memberOf = entry.second;
        }
    }

    /* A dialog's texts that name no control are what it says: its
     * description, read with its name when it opens. */
    if (frame.role == Role::Dialog)
    {
        // Depends on the labelFor lists filled above. Two free texts "Delete all?" and "This takes
        // a while." become "Delete all?, This takes a while."
        for (size_t i = 0; i < n; i++)
        {
            const Node &node = tree.nodes[ids.controls[i]];
            if (node.role == Role::Label && node.labelFor.empty() && node.Has(Visible) &&
                !node.name.empty())
            {
                frame.description += (frame.description.empty() ? "" : ", ") + node.name;
            }
        }
    }
    // Stored last, when its children and its description are complete.
    tree.nodes[frame.id] = std::move(frame);
}

// Describes the open windows from scratch, compares the result with the published tree by node id,
// and then publishes it. With foreground false no window is active and nothing has the focus, so
// Request refuses input until a later call sets them again.
std::vector<Event> Description::Update(bool foreground)
{
    Tree next;
    core::Dialog *active = foreground ? core::ActiveWindow() : nullptr;
    const std::vector<core::Dialog *> &windows = core::TopLevelWindows();
    // Forgets windows that are no longer open, before their addresses can be looked up again;
    // erase gives the next valid iterator.
    for (auto it = ids_.begin(); it != ids_.end();)
    {
        bool open = std::find(windows.begin(), windows.end(), it->first) != windows.end();
        it = open ? std::next(it) : ids_.erase(it);
    }
    for (core::Dialog *d : windows)
    {
        WindowIds &ids = IdsOf(d);
        DescribeWindow(next, d, ids, d == active);
        next.windows.push_back(ids.window);
    }

    // Comes before the comparison, so that an announcement shows up as a changed description, and
    // while tree_ still holds the old names.
    Announce(next);

    std::vector<Event> events;
    // The reference is valid only until the next add, which may move the vector's contents. Fill
    // in an event before adding another.
    auto add = [&events](Event::Type type, NodeId node) -> Event & {
        events.emplace_back();
        events.back().type = type;
        events.back().node = node;
        return events.back();
    };
    const Tree &old = tree_;

    /* Windows that went, from the last, then those that came. */
    for (size_t i = old.windows.size(); i-- > 0;)
    {
        // Removal runs from the last index down, so each index is still right after the earlier
        // removals: if B and C go from A, B, C, the indices are 2 and then 1.
        if (!next.Find(old.windows[i]))
        {
            add(Event::Type::WindowDestroyed, old.windows[i]);
            Event &e = add(Event::Type::ChildRemoved, kNoNode);
            e.child = old.windows[i];
            e.index = (int)i;
        }
    }
    for (size_t i = 0; i < next.windows.size(); i++)
    {
        if (!old.Find(next.windows[i]))
        {
            // The window is added to the tree's children before it is reported as created.
            Event &e = add(Event::Type::ChildAdded, kNoNode);
            e.child = next.windows[i];
            e.index = (int)i;
            add(Event::Type::WindowCreated, next.windows[i]);
        }
    }

    for (const auto &entry : next.nodes)
    {
        const Node &now = entry.second;
        const Node *was = old.Find(now.id);
        // A node that is new gets no events of its own; its parent's ChildAdded covers it, and the
        // client reads its state from the tree.
        if (!was)
        {
            continue;
        }
        // Removals come first, from the end, with indices of the old list; additions follow in
        // ascending order with indices of the new one. From [1, 2, 3] to [1, 4, 3], child 2 is
        // removed at 1 and then child 4 is added at 1. Children that merely change places give no
        // event.
        if (was->children != now.children)
        {
            std::set<NodeId> kept(now.children.begin(), now.children.end());
            for (size_t i = was->children.size(); i-- > 0;)
            {
                if (!kept.count(was->children[i]))
                {
                    Event &e = add(Event::Type::ChildRemoved, now.id);
                    e.child = was->children[i];
                    e.index = (int)i;
                }
            }
            std::set<NodeId> before(was->children.begin(), was->children.end());
            for (size_t i = 0; i < now.children.size(); i++)
            {
                if (!before.count(now.children[i]))
                {
                    Event &e = add(Event::Type::ChildAdded, now.id);
                    e.child = now.children[i];
                    e.index = (int)i;
                }
            }
        }
        if (was->name != now.name)
        {
            add(Event::Type::NameChanged, now.id);
        }
        if (was->description != now.description)
        {
            add(Event::Type::DescriptionChanged, now.id);
        }
        uint32_t changed = (was->states ^ now.states) & ~kOwnEvents;
        // One event per changed state bit. Clearing the bit ends the loop as soon as none is left.
        for (uint32_t bit = 1; changed; bit <<= 1)
        {
            if (changed & bit)
            {
                Event &e = add(Event::Type::StateChanged, now.id);
                e.state = bit;
                e.value = (now.states & bit) != 0;
                changed &= ~bit;
            }
        }
        if (now.hasText && was->text != now.text)
        {
            /* what lies between the common start and the common end */
            const std::string &a = was->text, &b = now.text;
            // Finds the changed middle of the text. From "abc" to "abXc" the head is 2 and the
            // tail 1, which leaves "X" inserted at offset 2.
            size_t head = 0;
            while (head < a.size() && head < b.size() && a[head] == b[head])
            {
                head++;
            }
            // The bytes may part inside a character: "é" (C3 A9) and "è" (C3 A8) share C3.
            // Stepping back to the start of the character keeps half characters out of the events.
            while (head > 0 && ((unsigned char)a[head] & 0xC0) == 0x80)
            {
                head--;
            }
            // Bounded by what the head left, so no byte counts twice: from "aa" to "a" the head is
            // 1, the tail 0, and one "a" is deleted at offset 1.
            size_t tail = 0;
            while (tail < a.size() - head && tail < b.size() - head &&
                   a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
            {
                tail++;
            }
            // The same care at the other end: "©" (C2 A9) and "é" (C3 A9) share their last byte,
            // so the tail shrinks until it begins on a whole character.
            while (tail > 0 && ((unsigned char)a[a.size() - tail] & 0xC0) == 0x80)
            {
                tail--;
            }
            // Events count characters, not bytes. The deletion and the insertion share this
            // offset, and a client that applies them in this order arrives at the new text.
            int offset = Characters(a.substr(0, head));
            if (a.size() - head - tail > 0)
            {
                Event &e = add(Event::Type::TextDeleted, now.id);
                e.offset = offset;
                e.text = a.substr(head, a.size() - head - tail);
                e.length = Characters(e.text);
            }
            if (b.size() - head - tail > 0)
            {
                Event &e = add(Event::Type::TextInserted, now.id);
                e.offset = offset;
                e.text = b.substr(head, b.size() - head - tail);
                e.length = Characters(e.text);
            }
        }
        if (now.hasText && was->caret != now.caret)
        {
            add(Event::Type::CaretMoved, now.id).offset = now.caret;
        }
        if (now.hasText &&
            (was->selectionStart != now.selectionStart || was->selectionEnd != now.selectionEnd))
        {
            add(Event::Type::TextSelectionChanged, now.id);
        }
        // Compares ids, not names: an item that got a new id in a sort counts as a new selection
        // even if its name is the same.
        if (now.role == Role::List && SelectedChild(old, *was) != SelectedChild(next, now))
        {
            add(Event::Type::SelectionChanged, now.id);
        }
        // Only windows report moves; controls and list items, which have a parent, do not.
        if (!now.parent &&
            (was->extents.x != now.extents.x || was->extents.y != now.extents.y ||
             was->extents.width != now.extents.width || was->extents.height != now.extents.height))
        {
            add(Event::Type::BoundsChanged, now.id);
        }
    }

    if (old.active != next.active)
    {
        // A window that has gone was already reported as destroyed and gets no deactivation.
        if (old.active && next.Find(old.active))
        {
            add(Event::Type::WindowDeactivated, old.active);
        }
        if (next.active)
        {
            add(Event::Type::WindowActivated, next.active);
        }
    }
    if (old.focus != next.focus)
    {
        // Added last, after the events for the nodes it may point to. The child is the node that
        // had the focus before, if it still exists.
        Event &e = add(Event::Type::Focus, next.focus);
        e.child = next.Find(old.focus) ? old.focus : kNoNode;
    }

    // old, was and the strings compared above refer to tree_, so it may be replaced only when the
    // comparison is over.
    tree_ = std::move(next);
    published_ = true;
    return events;
}

namespace
{

std::string Items(size_t count)
{
    return std::to_string(count) + (count == 1 ? " item" : " items");
}

/* What a change of a list's names shows a sighted user: the names that came
 * or went, or the new order; empty for no change. */
std::string ListChange(const std::vector<std::string> &was, const std::vector<std::string> &now,
                       const std::string &list)
{
    if (was == now)
    {
        return "";
    }
    // Multisets, so that equal names are counted: of two "Ann" entries, losing one still shows as
    // a removal.
    std::multiset<std::string> before(was.begin(), was.end()), after(now.begin(), now.end());
    if (before == after)
    {
        // The same names in another order. The lists differ here, so they cannot be empty, and
        // front and back are valid.
        return list + " sorted, " + now.front() + " first, " + now.back() + " last";
    }
    std::vector<std::string> came, went;
    // set_difference needs sorted ranges, which the multisets provide.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(came));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(went));
    std::string out;
    if (came.size() == 1)
    {
        out = came[0] + " added to " + list;
    }
    else if (!came.empty())
    {
        out = std::to_string(came.size()) + " names added to " + list;
    }
    if (went.size() == 1)
    {
        out += (out.empty() ? "" : ", ") + went[0] + " removed from " + list;
    }
    else if (!went.empty())
    {
        out +=
            (out.empty() ? "" : ", ") + std::to_string(went.size()) + " names removed from " + list;
    }
    // With one name in and one out the sentence reads "Ann added to Names, Bob removed from Names,
    // 3 items".
    return out + ", " + Items(now.size());
}

std::vector<std::string> ItemNames(const Tree &tree, const Node &list)
{
    std::vector<std::string> names;
    for (NodeId id : list.children)
    {
        const Node *item = tree.Find(id);
        names.push_back(item ? item->name : "");
    }
    return names;
}

} // namespace

/*
 * A list's names changed while the focus is elsewhere (a button or the edit
 * box added or sorted them): the focused control's description says so, for
 * as long as the focus stays on it, so that a screen reader hears what the
 * list now shows. A change that the focus itself follows (in the list) or a
 * window just opened says nothing.
 */
void Description::Announce(Tree &next)
{
    for (const auto &entry : next.nodes)
    {
        const Node &now = entry.second;
        const Node *was = tree_.Find(now.id);
        // A list that is new has nothing to compare with, and without a focus there is no node to
        // carry the message.
        if (now.role != Role::List || !was || !next.focus || next.focus == now.id)
        {
            continue;
        }
        const Node *focus = next.Find(next.focus);
        if (!focus || focus->parent == now.id || focus->window != now.window)
        {
            continue;
        }
        // Takes the ", empty" that DescribeWindow adds off the name again, so the message says
        // "Names" and not "Names, empty".
        std::string list = now.name.substr(0, now.name.rfind(kEmpty) == std::string::npos
                                                  ? std::string::npos
                                                  : now.name.rfind(kEmpty));
        std::string said = ListChange(ItemNames(tree_, *was), ItemNames(next, now), list);
        if (!said.empty())
        {
            // If several lists changed at once, the last one looked at is the one announced.
            announcement_ = {next.focus, said};
        }
    }
    // The message belongs to the node that had the focus at the time and is dropped once the focus
    // moves.
    if (announcement_.first && announcement_.first != next.focus)
    {
        announcement_ = {kNoNode, ""};
    }
    if (Node *focus = announcement_.first ? &next.nodes[announcement_.first] : nullptr)
    {
        // Written at each Update, because the tree is rebuilt without it; otherwise the
        // description would vanish at the next call and cause another event.
        focus->description = announcement_.second;
    }
}

/* Where the characters of a text stand */

namespace
{

/* The shown text (1252) of a node's control, broken into its lines as they
 * are drawn, with the left of each line and the top of the first line on
 * the screen; false for none. */
struct Shown
{
    std::string text;
    std::vector<core::LineSpan> lines;
    std::vector<int> lefts;
    int top = 0;
    int tabStop = 0; /* a label's tab stops; the edit box does not expand tabs */
};

/* A run of the shown text as wide as it is drawn, its tabs expanded. */
int Width(const Shown &shown, std::string_view run)
{
    // Calls the front end without a check; ShownText has already returned false if there is none.
    core::FrontEnd *fe = core::GetFrontEnd();
    return core::ExpandedWidth(run, shown.tabStop, [fe](std::string_view piece) {
        return fe->TextWidth(std::string(piece));
    });
}

bool ShownText(const Node &node, Shown &shown)
{
    core::FrontEnd *fe = core::GetFrontEnd();
    // The node may be older than the window's present state. IsLiveWindow must come before any
    // look into the window, and the index is checked against the controls it has now.
    if (!fe || !node.hasText || !core::IsLiveWindow(node.window) || node.control < 0 ||
        (size_t)node.control >= node.window->controls.size())
    {
        return false;
    }
    const core::Dialog *d = node.window;
    const core::Window *c = d->controls[(size_t)node.control].get();
    if (c->kind == core::Kind::Edit)
    {
        const auto *e = static_cast<const core::Edit *>(c);
        shown.text = c->text;
        shown.lines = {core::LineSpan{0, c->text.size()}};
        // scrollX moves the text to the left: with the text area at x = 10 and a scroll of 30, the
        // first character starts at -20 from the dialog's edge.
        shown.lefts = {d->rect.x + e->textRect.x - e->scrollX};
        shown.top = d->rect.y + e->textRect.y;
        return true;
    }
    shown.text = (c->style & SS_NOPREFIX) ? c->text : core::StripMnemonic(c->text);
    // Set before the lines are broken, because Width reads it for each piece it measures.
    shown.tabStop = core::TabStopOf(c);
    shown.lines = core::BreakIntoLines(shown.text, c->rect.width,
                                       [&](std::string_view line) { return Width(shown, line); });
    uint32_t align = c->style & SS_TYPEMASK;
    for (const core::LineSpan &line : shown.lines)
    {
        // The room left in the line: for 60 pixels of text in a width of 100 it is 40, so a
        // centred line starts at 20 and a right-aligned one at 40.
        int slack = c->rect.width -
                    Width(shown, std::string_view(shown.text).substr(line.start, line.length));
        shown.lefts.push_back(d->rect.x + c->rect.x +
                              (align == SS_CENTER  ? slack / 2
                               : align == SS_RIGHT ? slack
                                                   : 0));
    }
    shown.top = d->rect.y + c->rect.y;
    return true;
}

// Gives the box of one character. The offset counts bytes of the 1252 text, which are characters.
core::Rect BoxIn(const Shown &shown, int offset)
{
    core::FrontEnd *fe = core::GetFrontEnd();
    for (size_t i = 0; i < shown.lines.size(); i++)
    {
        const core::LineSpan &line = shown.lines[i];
        if ((size_t)offset < line.start || (size_t)offset >= line.start + line.length)
        {
            continue;
        }
        // The text of the line up to and including the character. The box lies between the width
        // without it and the width with it, so tabs before it and spacing between letters are
        // accounted for.
        std::string_view before =
            std::string_view(shown.text).substr(line.start, (size_t)offset - line.start + 1);
        int left = Width(shown, before.substr(0, before.size() - 1));
        int right = Width(shown, before);
        return core::Rect{shown.lefts[i] + left, shown.top + (int)i * fe->TextHeight(),
                          right - left, fe->TextHeight()};
    }
    return core::Rect{}; /* a line break, or the space after a word too wide for its line */
}

} // namespace

// An offset at or past the end of the text gives an empty rectangle, as does a node without shown
// text.
core::Rect CharacterBox(const Node &node, int offset)
{
    Shown shown;
    if (!ShownText(node, shown) || offset < 0 || offset >= (int)shown.text.size())
    {
        return core::Rect{};
    }
    return BoxIn(shown, offset);
}

// Tries each character's box in turn. Characters without a box have zero width and height and so
// never match; a point beside the text gives -1.
int CharacterAt(const Node &node, int x, int y)
{
    Shown shown;
    if (!ShownText(node, shown))
    {
        return -1;
    }
    for (int i = 0; i < (int)shown.text.size(); i++)
    {
        core::Rect box = BoxIn(shown, i);
        if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height)
        {
            return i;
        }
    }
    return -1;
}

/* Requests */

namespace
{

constexpr int kMostSteps = 8; /* steps one request may take (open, scroll ...) */

InputEvent Mouse(InputEvent::Type type, core::Dialog *d, int x, int y, int clicks)
{
    InputEvent e;
    e.type = type;
    e.window = d;
    e.x = x;
    e.y = y;
    e.button = 1;
    e.clicks = clicks;
    return e;
}

// Expects window coordinates as the model has them, not the screen coordinates of a node's
// extents. For two clicks the presses carry the counts 1 and 2, which marks the second as a double
// click.
void Click(const Description::Poster &post, core::Dialog *d, const core::Rect &r, int clicks)
{
    int x = r.x + r.width / 2, y = r.y + r.height / 2;
    for (int k = 1; k <= clicks; k++)
    {
        post(Mouse(InputEvent::Type::MouseDown, d, x, y, k));
        post(Mouse(InputEvent::Type::MouseUp, d, x, y, 0));
    }
}

// Each repeat is a full press and release; a count of zero posts nothing, which the caret
// movements below rely on.
void Key(const Description::Poster &post, int vk, unsigned mods = core::ModNone, int times = 1)
{
    for (int k = 0; k < times; k++)
    {
        InputEvent e;
        e.type = InputEvent::Type::KeyDown;
        e.key = vk;
        e.mods = mods;
        post(e);
        e.type = InputEvent::Type::KeyUp;
        post(e);
    }
}

void Type(const Description::Poster &post, const std::string &utf8)
{
    std::string typed;
    for (char c : utf8)
    {
        // The cast matters where char is signed: the bytes of a UTF-8 character beyond ASCII would
        // be negative and fail the comparison.
        if ((unsigned char)c >= 0x20 && c != 0x7F)
        {
            typed += c; /* a single line: no control characters */
        }
    }
    if (!typed.empty())
    {
        InputEvent e;
        e.type = InputEvent::Type::Text;
        e.text = typed;
        post(e);
    }
}

// Climbs to the node without a parent, which is the window. Gives null if the node is null or a
// parent is missing from the tree.
const Node *FrameOf(const Tree &tree, const Node *n)
{
    while (n && n->parent)
    {
        n = tree.Find(n->parent);
    }
    return n;
}

bool IsTextRequest(Request::Type type)
{
    return type == Request::Type::SetText || type == Request::Type::InsertText ||
           type == Request::Type::DeleteText || type == Request::Type::SetCaret ||
           type == Request::Type::SetSelection;
}

} // namespace

// Checks a request against the published tree and queues it. True means accepted, not carried out:
// PostNext does that later, and Convert checks again against the live window.
bool Description::Request(const a11y::Request &r)
{
    const Node *n = tree_.Find(r.node);
    const Node *frame = FrameOf(tree_, n);
    // The Visible test applies to controls and list items alone, since items of a closed pop-up
    // are hidden and yet may be chosen.
    if (!n || !frame || frame->id != tree_.active || !n->Has(Enabled) ||
        (n->control >= 0 && !n->Has(Visible)))
    {
        return false; /* input goes to the active window only */
    }
    switch (r.type)
    {
    case Request::Type::Action:
        if (r.action < 0 || r.action >= (int)n->actions.size())
        {
            return false;
        }
        break;
    case Request::Type::GrabFocus:
        // A window lacks Focusable but has no parent, and is let through: Convert activates it.
        if (!n->Has(Focusable) && n->parent)
        {
            return false;
        }
        break;
    case Request::Type::Select:
        if (n->role != Role::ListItem)
        {
            return false;
        }
        break;
    default: {
        // Offsets are in characters. Setting or inserting text and placing the caret look at start
        // alone, while the others need an ordered range too: in a text of 5, deleting 2 to 7 is
        // refused.
        int length = Characters(n->text);
        bool offsets = r.start >= 0 && r.start <= length &&
                       (r.type == Request::Type::SetCaret || r.type == Request::Type::InsertText ||
                        r.type == Request::Type::SetText || (r.end >= r.start && r.end <= length));
        bool editing = r.type == Request::Type::SetText || r.type == Request::Type::InsertText ||
                       r.type == Request::Type::DeleteText;
        if (n->role != Role::Entry || !offsets || (editing && !n->Has(Editable)))
        {
            return false;
        }
        break;
    }
    }
    queue_.push_back(Queued{r, 0});
    return true;
}

// Carries out one step of the oldest request. Requests that turn out to have nothing to post are
// dropped and the next is tried; after a step that posted input it returns true, so that the
// following step can work from the changed model.
bool Description::PostNext(const Poster &post)
{
    while (!queue_.empty())
    {
        bool done = true;
        bool posted = Convert(queue_.front().request, post, done);
        // Steps are counted only for a request that posted something and wants to go on. The limit
        // drops one that never arrives, such as a list that does not scroll.
        if (done || !posted || ++queue_.front().steps >= kMostSteps)
        {
            queue_.erase(queue_.begin());
        }
        if (posted)
        {
            return true;
        }
    }
    return false;
}

// Turns a request into input for its next step. The return value tells whether anything was
// posted; done = false asks to be called again with the same request once that input has had its
// effect.
bool Description::Convert(const a11y::Request &r, const Poster &post, bool &done)
{
    done = true;
    const Node *found = tree_.Find(r.node);
    if (!found)
    {
        return false;
    }
    // A copy, so the rest does not depend on tree_, which Update replaces.
    const Node n = *found;
    core::Dialog *d = n.window;
    // The window may have closed or lost its place since the request was queued.
    if (!core::IsLiveWindow(d) || d != core::ActiveWindow())
    {
        return false;
    }
    core::MenuBar &m = d->menu;

    /* The menu: open the pop-up from the bar, then choose the item. */
    if (n.menu >= 0 && (size_t)n.menu < m.items.size())
    {
        const core::MenuItem &top = m.items[(size_t)n.menu];
        // The pop-up is not open, so its entry on the bar is clicked. That completes a request for
        // the entry itself; a request for an item continues in the next step, which finds the
        // pop-up open.
        if (m.open != n.menu)
        {
            if (n.menuItem < 0 && top.popup.empty() && top.grayed)
            {
                return false;
            }
            Click(post, d, top.rect, 1);
            done = n.menuItem < 0;
            return true;
        }
        if (n.menuItem < 0 || (size_t)n.menuItem >= top.popup.size())
        {
            return false; /* the pop-up is open already */
        }
        const core::MenuItem &item = top.popup[(size_t)n.menuItem];
        // Checked against the live menu, as the item may have been greyed since the tree was
        // published.
        if (item.separator || item.grayed)
        {
            return false;
        }
        Click(post, d, item.rect, 1);
        return true;
    }

    if (r.type == Request::Type::GrabFocus && !n.parent)
    {
        InputEvent e;
        e.type = InputEvent::Type::Activate;
        e.window = d;
        post(e);
        return true;
    }
    if (n.control < 0 || (size_t)n.control >= d->controls.size())
    {
        return false;
    }
    // An open menu would take the input meant for the control. One Escape goes out per step until
    // the menu is left.
    if (m.active || m.open >= 0)
    {
        Key(post, VK_ESCAPE); /* leave the menu first */
        done = false;
        return true;
    }
    core::Window *c = d->controls[(size_t)n.control].get();
    if (!c->Visible() || !c->Enabled())
    {
        return false;
    }

    if (n.role == Role::ListItem)
    {
        auto *list = static_cast<core::ListBox *>(c);
        int index = n.item;
        if (index < 0 || index >= (int)list->items.size())
        {
            return false;
        }
        int shown = std::max(1, list->visibleItems);
        if (index < list->topIndex || index >= list->topIndex + shown)
        {
            /* scroll it into view with the wheel, as a user would */
            int top = index < list->topIndex ? index : index - shown + 1;
            // One wheel notch stands for this many lines. With the top at 0, 10 rows shown and
            // item 25 wanted, the new top is 16, and the wheel gets -16 * (120 / 3) = -640, which
            // is 16 lines down.
            int lines = std::min(3, shown);
            InputEvent e;
            e.type = InputEvent::Type::Wheel;
            e.window = d;
            e.x = c->rect.x + c->rect.width / 2;
            e.y = c->rect.y + c->rect.height / 2;
            e.wheel = (list->topIndex - top) * (WHEEL_DELTA / lines);
            post(e);
            done = false;
            return true;
        }
        const core::Rect &rows = list->itemsRect;
        // In window coordinates and from the live scroll position, since the node's extents may
        // date from before the scrolling.
        core::Rect row{rows.x, rows.y + (index - list->topIndex) * list->itemHeight, rows.width,
                       list->itemHeight};
        // The action is a double click; selecting or focusing an item is a single one.
        bool activate = r.type == Request::Type::Action;
        Click(post, d, row, activate ? 2 : 1);
        return true;
    }

    if (r.type == Request::Type::Action)
    {
        Click(post, d, c->rect, 1);
        return true;
    }
    if (r.type == Request::Type::GrabFocus)
    {
        InputEvent e;
        e.type = InputEvent::Type::Focus;
        e.window = c;
        post(e);
        return true;
    }
    if (!IsTextRequest(r.type) || c->kind != core::Kind::Edit)
    {
        return false;
    }

    /* The edit box: take the focus, then the keys of the change. */
    if (d->focus != c)
    {
        // Posted before the keys, which go to whatever has the focus.
        InputEvent e;
        e.type = InputEvent::Type::Focus;
        e.window = c;
        post(e);
    }
    // Clamps to the text as it is now, which may have become shorter since Request checked the
    // offsets. Its length in bytes is its length in characters.
    int length = (int)c->text.size();
    int start = std::min(std::max(r.start, 0), length);
    int end = std::min(std::max(r.end, start), length);
    // Puts the caret at 0, a known place, so that the number of presses of the right arrow equals
    // the character offset.
    Key(post, VK_HOME);
    switch (r.type)
    {
    case Request::Type::SetText:
        // Selects the whole text, so that typing replaces it. An empty new text types nothing and
        // needs the Delete key instead.
        Key(post, VK_END, core::ModShift);
        if (r.text.empty())
        {
            Key(post, VK_DELETE);
        }
        Type(post, r.text);
        break;
    case Request::Type::InsertText:
        Key(post, VK_RIGHT, core::ModNone, start);
        Type(post, r.text);
        break;
    case Request::Type::DeleteText:
        Key(post, VK_RIGHT, core::ModNone, start);
        // With an empty range nothing is selected, and Delete would take the character after the
        // caret. For 2 to 5 the keys are Home, Right twice, Shift+Right three times and Delete.
        if (end > start)
        {
            Key(post, VK_RIGHT, core::ModShift, end - start);
            Key(post, VK_DELETE);
        }
        break;
    case Request::Type::SetCaret:
        Key(post, VK_RIGHT, core::ModNone, start);
        break;
    case Request::Type::SetSelection:
        Key(post, VK_RIGHT, core::ModNone, start);
        // The selection grows from start, so the caret ends up at end.
        Key(post, VK_RIGHT, core::ModShift, end - start);
        break;
    default:
        break;
    }
    return true;
}

} // namespace a11y
