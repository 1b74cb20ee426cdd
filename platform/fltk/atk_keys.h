/*
 * The desktop's key event that the toolkit is handling now, as a screen
 * reader is shown it before the program (the accessibility bridge offers
 * every key press and release to it, and a screen reader may keep one for
 * itself: its own commands).
 */

#ifndef FLTK_ATK_KEYS_H
#define FLTK_ATK_KEYS_H

#include <string>

namespace fltkfe
{

struct DesktopKey
{
    bool press = true;
    unsigned state = 0;   /* the X modifier mask */
    unsigned keysym = 0;  /* the key's symbol */
    unsigned keycode = 0; /* the hardware key */
    unsigned long serial = 0;
    unsigned long time = 0;
    std::string text; /* UTF-8: the key's character, or its symbol's name ("Tab") */
};

/* The X key event being handled now; false while none is. */
bool CurrentDesktopKey(DesktopKey &key);

} // namespace fltkfe

#endif
