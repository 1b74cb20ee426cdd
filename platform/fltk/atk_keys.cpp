#include "atk_keys.h"

#include <FL/x.H>
#include <X11/Xutil.h>

namespace fltkfe
{

/* A Latin-1 character as UTF-8. */
static void AppendLatin1(std::string &out, unsigned char c)
{
    if (c < 0x80)
    {
        out += (char)c;
    }
    else
    {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    }
}

bool CurrentDesktopKey(DesktopKey &key)
{
    if (!fl_xevent || (fl_xevent->type != KeyPress && fl_xevent->type != KeyRelease))
    {
        return false;
    }
    XKeyEvent event = fl_xevent->xkey;
    char chars[16] = {};
    KeySym symbol = NoSymbol;
    int length = XLookupString(&event, chars, (int)sizeof(chars) - 1, &symbol, nullptr);
    key.press = fl_xevent->type == KeyPress;
    key.state = event.state;
    key.keysym = (unsigned)symbol;
    key.keycode = event.keycode;
    key.serial = event.serial;
    key.time = event.time;
    key.text.clear();
    /* A character that shows (or one typed with Ctrl) as itself; the other
     * keys by their symbol's name, as the toolkits give them. */
    unsigned char first = (unsigned char)chars[0];
    if (length > 0 && (first > 0x20 && first != 0x7F && (first < 0x80 || first >= 0xA0)))
    {
        for (int i = 0; i < length; i++)
        {
            AppendLatin1(key.text, (unsigned char)chars[i]);
        }
    }
    else if (length > 0 && (event.state & ControlMask))
    {
        key.text.assign(chars, (size_t)length);
    }
    else if (const char *name = XKeysymToString(symbol))
    {
        key.text = name;
    }
    return true;
}

} // namespace fltkfe
