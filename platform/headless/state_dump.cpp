/*
 * What a user sees of the program, as one line of JSON: the `dump` step of
 * the scenario runner (see tests/scenarios/FORMAT.md). The runner on the
 * real platform writes the same line, so the two can be compared.
 */

#include "headless.h"

#include <cstdio>

#include "text/codepage.h"

namespace headless
{

namespace
{

std::string JsonText(const std::string &ansi)
{
    std::string out = "\"";
    for (char ch : text::AnsiToUtf8(ansi))
    {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative; without the cast it would
        // pass the test against 0x20 and be escaped as a control character.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += ch;
        }
        else if (c < 0x20)
        {
            // Room for six characters and the closing null: a tab takes seven bytes.
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
        }
        else
        {
            out += ch;
        }
    }
    return out + "\"";
}

const char *Bool(bool value)
{
    return value ? "true" : "false";
}

/* The scenario name of an identifier, or "" for a control that has none. */
std::string NameOf(int id, const std::map<std::string, int> &names)
{
    // The map runs in order of name, so of two names with the same identifier the first in that
    // order is returned.
    for (const auto &entry : names)
    {
        if (entry.second == id)
        {
            return entry.first;
        }
    }
    return std::string();
}

std::string ControlState(const core::Window *c)
{
    std::string out;
    // Both branches end with a comma, because the enabled state follows in either case.
    if (c->kind == core::Kind::ListBox)
    {
        const core::ListBox *list = static_cast<const core::ListBox *>(c);
        out += "\"items\":[";
        for (size_t i = 0; i < list->items.size(); i++)
        {
            out += (i ? "," : "") + JsonText(list->items[i]);
        }
        out += "],\"selection\":" + std::to_string(list->selection) +
               ",\"caret\":" + std::to_string(list->caretIndex) + ",";
    }
    else
    {
        out += "\"text\":" + JsonText(c->text) + ",";
    }
    out += std::string("\"enabled\":") + Bool(c->Enabled());
    if (c->kind == core::Kind::Button)
    {
        const core::Button *b = static_cast<const core::Button *>(c);
        if (b->type == core::Button::Type::CheckBox || b->type == core::Button::Type::RadioButton)
        {
            out += std::string(",\"checked\":") + Bool(b->checked);
        }
    }
    return out;
}

} // namespace

std::string VisibleState(const Driver &driver, const std::map<std::string, int> &names)
{
    std::string out = "{\"windows\":[";
    // Stays the bare JSON word null, not a string, while no control of the active window has the
    // focus.
    std::string focus = "null";
    bool firstWindow = true;
    for (core::Dialog *d : driver.Windows())
    {
        out += std::string(firstWindow ? "" : ",") + "{\"caption\":" + JsonText(d->text);
        firstWindow = false;
        if (d->isMessageBox)
        {
            out += ",\"message\":" + JsonText(core::MessageBoxText(d));
        }
        out += ",\"controls\":{";
        bool firstControl = true;
        for (const auto &c : d->controls)
        {
            std::string name = NameOf(c->id, names);
            // Tested before unnamed controls are skipped, so that one of them with the focus is
            // still reported, by its text.
            if (d == driver.Active() && d->focus == c.get())
            {
                focus = name.empty() ? JsonText(c->text) : "\"" + name + "\"";
            }
            if (name.empty())
            {
                continue;
            }
            out += std::string(firstControl ? "" : ",") + "\"" + name + "\":{" +
                   ControlState(c.get()) + "}";
            firstControl = false;
        }
        out += "}}";
    }
    /* The menu: its pop-up open, the bar alone taking the keys, or neither. */
    std::string menu = "none";
    for (core::Dialog *d : driver.Windows())
    {
        // An open pop-up wins whatever the order of the windows; an active bar replaces only
        // "none".
        if (d->menu.open >= 0)
        {
            menu = "open";
        }
        else if (d->menu.active && menu == "none")
        {
            menu = "bar";
        }
    }
    return out + "],\"focus\":" + focus + ",\"menu\":\"" + menu + "\"}";
}

} // namespace headless
