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

std::string Json(const core::Rect &r)
{
    return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
           "," + std::to_string(r.height) + "]";
}

std::string Json(bool b)
{
    return b ? "true" : "false";
}

std::string Handle(const void *p)
{
    return std::to_string((unsigned long)(uintptr_t)p);
}

std::string Key(char key)
{
    return JsonString(key ? Utf8(std::string(1, key)) : std::string());
}

/* A menu item's name: its text up to a code 8 or a tab, and what stands
 * after it (a shortcut's hint). */
std::string MenuItemJson(const core::MenuItem &item)
{
    std::string text = item.text;
    size_t cut = text.find_first_of("\b\t");
    std::string hint = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    char key = 0;
    std::string name = core::StripMnemonic(text.substr(0, cut), &key);
    std::string out = "{\"name\":" + JsonString(Utf8(name)) +
                      ",\"text\":" + JsonString(Utf8(text.substr(0, cut))) +
                      ",\"key\":" + Key(key) + ",\"hint\":" + JsonString(Utf8(hint)) +
                      ",\"rect\":" + Json(item.rect) + ",\"grayed\":" + Json(item.grayed) +
                      ",\"separator\":" + Json(item.separator);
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
    char key = 0;
    std::string name = NameOf(dialog, c, &key);
    std::string out =
        "{\"id\":" + std::to_string(c.id == 0xFFFF ? -1 : c.id) + ",\"role\":\"" + RoleOf(c) +
        "\",\"name\":" + JsonString(name) + ",\"text\":" + JsonString(Utf8(c.text)) +
        ",\"key\":" + Key(key) + ",\"rect\":" + Json(c.rect) + ",\"visible\":" + Json(c.Visible()) +
        ",\"enabled\":" + Json(c.Enabled()) + ",\"focused\":" + Json(dialog.focus == &c);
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
               std::to_string(e.SelMin()) + "," + std::to_string(e.SelMax()) + "]";
        break;
    }
    case core::Kind::ListBox: {
        const auto &l = static_cast<const core::ListBox &>(c);
        out += ",\"items\":[";
        for (size_t i = 0; i < l.items.size(); i++)
        {
            out += (i ? "," : "") + JsonString(Utf8(l.items[i]));
        }
        int rows = l.itemHeight > 0 ? l.itemsRect.height / l.itemHeight : 0;
        out += "],\"selection\":" + std::to_string(l.selection) +
               ",\"caret\":" + std::to_string(l.caretIndex) +
               ",\"top\":" + std::to_string(l.topIndex) + ",\"rows\":" + std::to_string(rows) +
               ",\"itemHeight\":" + std::to_string(l.itemHeight) +
               ",\"itemsRect\":" + Json(l.itemsRect);
        break;
    }
    case core::Kind::Static:
    case core::Kind::Dialog:
        break;
    }
    return out + "}";
}

} // namespace

std::string JsonString(const std::string &utf8)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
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

const char *RoleOf(const core::Window &control)
{
    switch (control.kind)
    {
    case core::Kind::Button:
        switch (static_cast<const core::Button &>(control).type)
        {
        case core::Button::Type::CheckBox:
            return "checkbox";
        case core::Button::Type::RadioButton:
            return "radio";
        case core::Button::Type::GroupBox:
            return "group";
        case core::Button::Type::Push:
            break;
        }
        return "button";
    case core::Kind::Edit:
        return "textbox";
    case core::Kind::ListBox:
        return "listbox";
    case core::Kind::Static:
        return static_cast<const core::Static &>(control).type == core::Static::Type::Icon ? "image"
                                                                                           : "text";
    case core::Kind::Dialog:
        break;
    }
    return "text";
}

std::string NameOf(const core::Dialog &dialog, const core::Window &control, char *key)
{
    char mnemonic = 0;
    std::string name;
    if (control.kind == core::Kind::Edit || control.kind == core::Kind::ListBox)
    {
        /* The label before it: the nearest static text or group box. */
        const core::Window *label = nullptr;
        for (const auto &c : dialog.controls)
        {
            if (c.get() == &control)
            {
                break;
            }
            bool isLabel =
                (c->kind == core::Kind::Static &&
                 static_cast<const core::Static &>(*c).type == core::Static::Type::Text) ||
                (c->kind == core::Kind::Button &&
                 static_cast<const core::Button &>(*c).type == core::Button::Type::GroupBox);
            if (isLabel)
            {
                label = c.get();
            }
            else
            {
                label = nullptr;
            }
        }
        if (label)
        {
            name = core::StripMnemonic(label->text, &mnemonic);
        }
    }
    else if (control.kind == core::Kind::Static && (control.style & SS_NOPREFIX))
    {
        name = control.text;
    }
    else
    {
        name = core::StripMnemonic(control.text, &mnemonic);
    }
    if (key)
    {
        *key = mnemonic;
    }
    return Utf8(name);
}

std::string DescribeWindow(const core::Dialog &d)
{
    const core::MenuBar &m = d.menu;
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
    for (core::Dialog *d : core::TopLevelWindows())
    {
        look::WindowFrame f = look::FrameOf(*d, sizes);
        out += std::string(first ? "" : ",") + "{\"h\":" + Handle(d) +
               ",\"caption\":" + JsonString(Utf8(d->text)) + ",\"visible\":" + Json(d->Visible()) +
               ",\"outer\":" + Json(f.outer) + ",\"client\":" + Json(f.client) +
               ",\"captionRect\":" + Json(f.caption) + ",\"closeBox\":" + Json(f.closeBox) +
               ",\"closeEnabled\":" + Json(d->hasCloseBox && d->closeEnabled) + "}";
        first = false;
    }
    return out + "]}";
}

} // namespace web
