/*
 * The button control (push buttons, check boxes, radio buttons, group boxes)
 * and the static control.
 */

#include "internal.h"

namespace core
{

/* The auto radio buttons of the same group as this one: from the control
 * with WS_GROUP at or before it to the next WS_GROUP. */
static void UncheckGroupRadios(Button *button)
{
    Dialog *dialog = DialogOf(button);
    if (!dialog)
    {
        return;
    }
    auto &controls = dialog->controls;
    size_t at = 0;
    while (at < controls.size() && controls[at].get() != button)
    {
        at++;
    }
    // A group starts at the nearest control at or before the button with WS_GROUP, or at control 0
    // if none has it. With the style on controls 2 and 6, a button at 4 walks back to 2, and the
    // loop below covers 2 to 5.
    size_t first = at;
    while (first > 0 && !(controls[first]->style & WS_GROUP))
    {
        first--;
    }
    for (size_t i = first; i < controls.size(); i++)
    {
        Window *c = controls[i].get();
        // The first control's own WS_GROUP opens the group, so only a later one ends it.
        if (i > first && (c->style & WS_GROUP))
        {
            break;
        }
        if (c != button && c->kind == Kind::Button)
        {
            Button *other = static_cast<Button *>(c);
            if (other->type == Button::Type::RadioButton && other->automatic && other->checked)
            {
                // BM_SETCHECK changes the mark without a BN_CLICKED, so the dialog procedure hears
                // only of the button that was clicked.
                Send(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
    }
}

// Mouse, space, BM_CLICK, mnemonics and arrow keys all end here. Only automatic buttons change
// their own mark; for the others the dialog procedure must do it on BN_CLICKED.
void ClickButton(Button *button)
{
    if (!button->Enabled() || button->type == Button::Type::GroupBox)
    {
        return;
    }
    if (button->automatic)
    {
        if (button->type == Button::Type::CheckBox)
        {
            Send(button, BM_SETCHECK, button->checked ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        else if (button->type == Button::Type::RadioButton)
        {
            Send(button, BM_SETCHECK, BST_CHECKED, 0);
            UncheckGroupRadios(button);
        }
    }
    // Sent last, so that a handler reading the check marks finds the new ones.
    Notify(button, BN_CLICKED);
}

} // namespace core

using namespace core;

LRESULT Button::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_GETDLGCODE:
        // No answer asks for arrows, Tab or all keys, so HandleKey keeps those, Enter and Escape
        // for the dialog; space still arrives as WM_KEYDOWN.
        switch (type)
        {
        case Type::Push:
            return DLGC_BUTTON | (isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case Type::RadioButton:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case Type::CheckBox:
            return DLGC_BUTTON;
        case Type::GroupBox:
            return DLGC_STATIC;
        }
        return 0;

    case BM_GETCHECK:
        return checked ? BST_CHECKED : BST_UNCHECKED;

    case BM_SETCHECK:
        if (type == Type::CheckBox || type == Type::RadioButton)
        {
            // Any value but BST_CHECKED clears the mark; there is no third state.
            bool now = wParam == BST_CHECKED;
            if (now != checked)
            {
                checked = now;
                Invalidate(this);
            }
        }
        return 0;

    case BM_GETSTATE:
        return (checked ? BST_CHECKED : 0) | (pushed ? BST_PUSHED : 0) | (focused ? BST_FOCUS : 0);

    case BM_SETSTATE:
        if (pushed != (wParam != 0))
        {
            pushed = wParam != 0;
            Invalidate(this);
        }
        return 0;

    case BM_SETSTYLE:
        // Only the low word is replaced; the high word keeps WS_TABSTOP, WS_GROUP and the like.
        // Style 0x50010001 with wParam 0 becomes 0x50010000.
        style = (style & ~(uint32_t)0xFFFF) | (uint32_t)(wParam & 0xFFFF);
        if (type == Type::Push)
        {
            isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        }
        Invalidate(this);
        return 0;

    case BM_CLICK:
        ClickButton(this);
        return 0;

    case WM_SETFOCUS:
        focused = true;
        Invalidate(this);
        return 0;

    case WM_KILLFOCUS:
        focused = false;
        // Losing the focus cancels a press: with pushed and the capture gone, the later release
        // clicks nothing.
        if (pushed)
        {
            pushed = false;
            ReleaseCapture(this);
        }
        Invalidate(this);
        return 0;

    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != Type::GroupBox && !pushed)
        {
            pushed = true;
            Invalidate(this);
        }
        return 0;

    case WM_KEYUP:
        // While the mouse holds the button, its release decides about the click, not the space
        // key's.
        if (wParam == VK_SPACE && pushed && S().capture != this)
        {
            pushed = false;
            Invalidate(this);
            ClickButton(this);
        }
        return 0;

    case WM_LBUTTONDOWN:
    // The second press of a double click counts as a press too, so two quick clicks give two
    // BN_CLICKED.
    case WM_LBUTTONDBLCLK:
        if (type == Type::GroupBox)
        {
            return 0;
        }
        SetFocusTo(this);
        SetCapture(this);
        pushed = true;
        Invalidate(this);
        return 0;

    case WM_MOUSEMOVE:
        if (S().capture == this)
        {
            Rect local{0, 0, rect.width, rect.height};
            // Coordinates are signed and relative to the button: 3 pixels left of it arrives as
            // 0xFFFD and reads as -3, outside.
            bool inside = local.Contains((short)LOWORD(lParam), (short)HIWORD(lParam));
            if (inside != pushed)
            {
                pushed = inside;
                Invalidate(this);
            }
        }
        return 0;

    case WM_LBUTTONUP:
        if (S().capture == this)
        {
            // Capture and pushed are cleared before the click, since its handler may run a modal
            // box and return much later.
            ReleaseCapture(this);
            Rect local{0, 0, rect.width, rect.height};
            bool inside = local.Contains((short)LOWORD(lParam), (short)HIWORD(lParam));
            pushed = false;
            Invalidate(this);
            if (inside)
            {
                ClickButton(this);
            }
        }
        return 0;
    }
    return DefaultWindowProc(this, msg, wParam, lParam);
}

LRESULT Static::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_GETDLGCODE)
    {
        return DLGC_STATIC;
    }
    return DefaultWindowProc(this, msg, wParam, lParam);
}
