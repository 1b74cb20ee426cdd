/*
 * Writes the state of the windows as JSON text, without changing them. DescribeWindow covers one
 * dialog with its menu and controls, DescribeLayout the frames of the top-level windows. Both join
 * strings by hand: window texts pass through Utf8 and then JsonString, while rectangles, flags and
 * addresses go through the small helpers. The brackets and commas are spread over several
 * statements, so a new field has to keep them balanced.
 */
#include "describe.h"

#include "core/core.h"
#include "text/codepage.h"

namespace web
{

namespace
{

std::string Utf8(const std::string &ansi)
{
    return text::AnsiToUtf8(ansi);
}

// A rectangle becomes an array in the order x, y, width, height, so a reader goes by position.
std::string Json(const core::Rect &r)
{
    return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
           "," + std::to_string(r.height) + "]";
}

// Pointers and integers convert to bool without a word, so passing one here would print true or
// false instead of its value.
std::string Json(bool b)
{
    return b ? "true" : "false";
}

// The address as a decimal number; null, as for a window without an owner, gives 0.
std::string Handle(const void *p)
{
    return std::to_string((unsigned long)(uintptr_t)p);
}

/* A menu item: its text up to a code 8 or a tab (what stands after it is a
 * shortcut's hint), its place and its pop-up. */
std::string MenuItemJson(const core::MenuItem &item)
{
    // Without a code 8 or a tab find_first_of returns npos, and substr keeps the whole text;
    // "Open\tCtrl+O" gives "Open".
    std::string out =
        "{\"text\":" + JsonString(Utf8(item.text.substr(0, item.text.find_first_of("\b\t")))) +
        ",\"rect\":" + Json(item.rect) + ",\"grayed\":" + Json(item.grayed) +
        ",\"separator\":" + Json(item.separator);
    // The key is left out for an item without a pop-up. Nested pop-ups come from the recursion.
    if (!item.popup.empty())
    {
        out += ",\"popup\":[";
        for (size_t i = 0; i < item.popup.size(); i++)
        {
            out += (i ? "," : "") + MenuItemJson(item.popup[i]);
        }
        out += "]";
    }
    return out + "}";
}

std::string ControlJson(const core::Dialog &dialog, const core::Window &c)
{
    // An id of 0xFFFF is written as -1, here and for the focus in DescribeWindow.
    std::string out = "{\"id\":" + std::to_string(c.id == 0xFFFF ? -1 : c.id) +
                      ",\"text\":" + JsonString(Utf8(c.text)) + ",\"rect\":" + Json(c.rect) +
                      ",\"visible\":" + Json(c.Visible()) + ",\"enabled\":" + Json(c.Enabled()) +
                      ",\"focused\":" + Json(dialog.focus == &c);
    // Each cast relies on kind naming the control's real class. With no default case, a compiler
    // that checks enum switches can report a kind added later.
    switch (c.kind)
    {
    case core::Kind::Button: {
        const auto &b = static_cast<const core::Button &>(c);
        out += ",\"checked\":" + Json(b.checked) + ",\"pressed\":" + Json(b.pushed) +
               ",\"default\":" + Json(b.isDefault);
        break;
    }
    case core::Kind::Edit: {
        const auto &e = static_cast<const core::Edit &>(c);
        out += ",\"limit\":" + std::to_string(e.limit) + ",\"selection\":[" +
               std::to_string(e.SelMin()) + "," + std::to_string(e.SelMax()) + "],\"caretX\":[";
        // The caret has one more place than the text has bytes, hence <=: "abc" gives four
        // positions, the last one after the c.
        for (size_t i = 0; i <= e.text.size(); i++)
        {
            out += (i ? "," : "") + std::to_string(core::EditCaretX(&e, i));
        }
        out += "]";
        break;
    }
    case core::Kind::ListBox: {
        const auto &l = static_cast<const core::ListBox &>(c);
        out += ",\"items\":[";
        for (size_t i = 0; i < l.items.size(); i++)
        {
            out += (i ? "," : "") + JsonString(Utf8(l.items[i]));
        }
        // Only whole rows count: a height of 100 with items of 13 gives 7. The test keeps an item
        // height of 0 from dividing.
        int rows = l.itemHeight > 0 ? l.itemsRect.height / l.itemHeight : 0;
        // The thumb is written even when the scroll bar is hidden, then as a default Rect, so the
        // key is present for every list box.
        out += "],\"selection\":" + std::to_string(l.selection) +
               ",\"caret\":" + std::to_string(l.caretIndex) +
               ",\"top\":" + std::to_string(l.topIndex) + ",\"rows\":" + std::to_string(rows) +
               ",\"itemHeight\":" + std::to_string(l.itemHeight) +
               ",\"itemsRect\":" + Json(l.itemsRect) +
               ",\"thumb\":" + Json(l.scrollBar.visible ? l.scrollBar.thumb : core::Rect{});
        break;
    }
    case core::Kind::Static:
    case core::Kind::Dialog:
        break;
    }
    return out + "}";
}

} // namespace

// Quotes and escapes a text that must already be UTF-8; bytes from 0x80 up pass through unchanged.
std::string JsonString(const std::string &utf8)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    // The unsigned type matters: as negative chars, the bytes from 0x80 up would pass the test for
    // control codes and index hex below its start.
    for (unsigned char ch : utf8)
    {
        if (ch == '"' || ch == '\\')
        {
            out += '\\';
            out += (char)ch;
        }
        else if (ch < 0x20)
        {
            out += "\\u00";
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
        else
        {
            out += (char)ch;
        }
    }
    return out + "\"";
}

std::string DescribeWindow(const core::Dialog &d)
{
    const core::MenuBar &m = d.menu;
    // The focus is the focused control's id, -1 if that id is 0xFFFF, and -2 if nothing has the
    // focus. The const_cast is there because MessageBoxText takes a pointer to a non-const Dialog.
    // The text ends inside the menu's items array, which the line after the loop closes together
    // with the menu.
    std::string out =
        "{\"h\":" + Handle(&d) + ",\"caption\":" + JsonString(Utf8(d.text)) +
        ",\"messageBox\":" + Json(d.isMessageBox) +
        ",\"message\":" + JsonString(Utf8(core::MessageBoxText(const_cast<core::Dialog *>(&d)))) +
        ",\"owner\":" + Handle(d.owner) + ",\"enabled\":" + Json(d.Enabled()) + ",\"base\":[" +
        std::to_string(d.baseUnitX) + "," + std::to_string(d.baseUnitY) +
        "],\"focus\":" + std::to_string(d.focus ? (d.focus->id == 0xFFFF ? -1 : d.focus->id) : -2) +
        ",\"menu\":{\"active\":" + Json(m.active) + ",\"hot\":" + std::to_string(m.hot) +
        ",\"open\":" + std::to_string(m.open) + ",\"highlight\":" + std::to_string(m.highlight) +
        ",\"rect\":" + Json(m.rect) + ",\"popupRect\":" + Json(m.popupRect) + ",\"items\":[";
    for (size_t i = 0; i < m.items.size(); i++)
    {
        out += (i ? "," : "") + MenuItemJson(m.items[i]);
    }
    out += "]},\"controls\":[";
    bool first = true;
    for (const auto &c : d.controls)
    {
        out += (first ? "" : ",") + ControlJson(d, *c);
        first = false;
    }
    return out + "]}";
}

std::string DescribeLayout(const look::Sizes &sizes)
{
    std::string out = "{\"active\":" + Handle(core::ActiveWindow()) + ",\"windows\":[";
    bool first = true;
    // No window in the list is skipped: hidden and minimized ones are told apart by their flags.
    for (core::Dialog *d : core::TopLevelWindows())
    {
        look::WindowFrame f = look::FrameOf(*d, sizes);
        // The std::string is needed because the next operand is a literal, and two character
        // pointers cannot be added.
        out += std::string(first ? "" : ",") + "{\"h\":" + Handle(d) +
               ",\"caption\":" + JsonString(Utf8(d->text)) + ",\"visible\":" + Json(d->Visible()) +
               ",\"outer\":" + Json(f.outer) + ",\"client\":" + Json(f.client) +
               ",\"captionRect\":" + Json(f.caption) + ",\"closeBox\":" + Json(f.closeBox) +
               ",\"closeEnabled\":" + Json(d->hasCloseBox && d->closeEnabled) +
               ",\"minimizeBox\":" + Json(f.minimizeBox) +
               ",\"maximizeBox\":" + Json(f.maximizeBox) +
               ",\"minimized\":" + Json((d->style & WS_MINIMIZE) != 0) + "}";
        first = false;
    }
    return out + "]}";
}

} // namespace web
