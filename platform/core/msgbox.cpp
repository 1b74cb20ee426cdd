/*
 * The message box: a modal dialog of the layer's own, with an icon, the
 * text and one button for each answer, centred on its owner. It answers
 * only with one of its buttons: Escape and the close box give IDCANCEL only
 * when there is a Cancel button (or IDOK for a box with only OK).
 */

#include "internal.h"

#include <algorithm>

namespace core
{

struct Answer
{
    int id;
    const char *label;
};

static std::vector<Answer> AnswersOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case 2: /* abort, retry, ignore */
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case 5: /* retry, cancel */
        return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

static INT_PTR CALLBACK MessageBoxProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (msg == WM_INITDIALOG)
    {
        return TRUE;
    }
    if (msg != WM_COMMAND)
    {
        return FALSE;
    }
    int id = LOWORD(wParam);
    Dialog *d = static_cast<Dialog *>(hDlg);
    if (GetDlgItem(d, id) && IsPushButton(GetDlgItem(d, id)))
    {
        EndDialog(d, id);
    }
    else if (id == IDCANCEL && GetDlgItem(d, IDOK) && d->controls.size() <= 3)
    {
        /* a box with only OK: Escape and the close box answer OK */
        EndDialog(d, IDOK);
    }
    return TRUE;
}

/* Sizes a message box and places its parts from its text, its icon and its
 * buttons, in the current metrics; its place on the screen stays. */
void LayoutMessageBox(Dialog *d)
{
    Window *icon = nullptr;
    Window *label = nullptr;
    std::vector<Window *> buttons;
    for (auto &c : d->controls)
    {
        if (c->id == kMessageBoxIconId && c->kind == Kind::Static)
            icon = c.get();
        else if (c->id == kMessageBoxTextId)
            label = c.get();
        else
            buttons.push_back(c.get());
    }
    const int margin = SystemPixels(12);
    const int iconSize = IconSize();
    int textWidth = label ? TextWidth(label->text) : 0;
    int textHeight = TextHeight();
    int buttonWidth = DialogUnitsToPixelsX(d, 50);
    int buttonHeight = DialogUnitsToPixelsY(d, 14);
    int gap = SystemPixels(6);
    int count = (int)buttons.size();
    int buttonsWidth = count * buttonWidth + std::max(0, count - 1) * gap;
    int textX = margin + (icon ? iconSize + margin : 0);
    int width = std::max(textX + textWidth + margin, buttonsWidth + 2 * margin);
    int top = std::max(icon ? iconSize : 0, textHeight);
    int height = margin + top + margin + buttonHeight + margin;

    if (icon)
    {
        icon->rect = Rect{margin, margin, iconSize, iconSize};
    }
    if (label)
    {
        label->rect = Rect{textX, margin + (top - textHeight) / 2, textWidth, textHeight};
    }
    int x = (width - buttonsWidth) / 2;
    for (Window *b : buttons)
    {
        b->rect = Rect{x, height - margin - buttonHeight, buttonWidth, buttonHeight};
        x += buttonWidth + gap;
    }
    d->rect.width = width;
    d->rect.height = height;
}

static Dialog *BuildMessageBox(Dialog *owner, const std::string &message,
                               const std::string &caption, UINT type)
{
    auto box = std::make_unique<Dialog>();
    Dialog *d = box.get();
    d->isMessageBox = true;
    d->owner = owner;
    d->text = caption;
    d->style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d->procedure = MessageBoxProc;
    if (FrontEnd *fe = S().frontEnd)
    {
        d->baseUnitX = fe->BaseUnitX();
        d->baseUnitY = fe->BaseUnitY();
    }
    std::vector<Answer> answers = AnswersOf(type);
    bool hasCancel = false;
    for (const Answer &a : answers)
    {
        hasCancel = hasCancel || a.id == IDCANCEL;
    }
    d->hasCloseBox = true;
    d->closeEnabled = hasCancel || answers.size() == 1;

    bool hasIcon = (type & MB_ICONMASK) != 0;
    if (hasIcon)
    {
        auto icon = std::make_unique<Static>();
        icon->type = Static::Type::Icon;
        icon->questionIcon = (type & MB_ICONMASK) == MB_ICONQUESTION;
        icon->id = kMessageBoxIconId;
        icon->style = WS_CHILD | WS_VISIBLE | SS_ICON;
        d->controls.push_back(std::move(icon));
    }
    auto label = std::make_unique<Static>();
    label->id = kMessageBoxTextId;
    label->style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    label->text = message;
    d->controls.push_back(std::move(label));

    size_t defaultIndex = (type & MB_DEFMASK) / MB_DEFBUTTON2;
    if (defaultIndex >= answers.size())
    {
        defaultIndex = 0;
    }
    for (size_t i = 0; i < answers.size(); i++)
    {
        auto b = std::make_unique<Button>();
        b->type = Button::Type::Push;
        b->id = answers[i].id;
        b->text = answers[i].label;
        b->isDefault = i == defaultIndex;
        /* the buttons are a group of their own: the arrows move between them */
        b->style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                   (b->isDefault ? BS_DEFPUSHBUTTON : 0);
        if (b->isDefault)
        {
            d->defaultId = b->id;
        }
        d->controls.push_back(std::move(b));
    }
    LayoutMessageBox(d);
    int width = d->rect.width, height = d->rect.height;

    /* centred on the owner's client area, or on a screen of 640 x 480 */
    Rect over = owner ? owner->rect : Rect{0, 0, 640, 480};
    d->rect =
        Rect{over.x + (over.width - width) / 2, over.y + (over.height - height) / 2, width, height};

    RegisterWindow(d);
    for (auto &c : d->controls)
    {
        c->parent = d;
        RegisterWindow(c.get());
    }
    return box.release();
}

std::string MessageBoxText(Dialog *window)
{
    if (!IsLiveWindow(window) || !window->isMessageBox)
    {
        return "";
    }
    Window *label = GetDlgItem(window, kMessageBoxTextId);
    return label ? label->text : "";
}

} // namespace core

using namespace core;

static int MessageBoxNow(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    Dialog *owner = DialogOf(IsLiveWindow(hWnd) ? hWnd : nullptr);
    Dialog *d =
        BuildMessageBox(owner, lpText ? lpText : "", lpCaption ? lpCaption : "Error", uType);
    bool ownerWasEnabled = owner && owner->Enabled();
    if (ownerWasEnabled)
    {
        EnableWindow(owner, FALSE);
    }
    OpenDialog(d, 0);
    RunModal(d);
    int result = IsLiveWindow(d) && d->ended ? (int)d->result : 0;
    if (ownerWasEnabled && IsLiveWindow(owner))
    {
        EnableWindow(owner, TRUE);
    }
    DestroyTopLevel(d);
    return result;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, const char *callFile,
                       int callLine)
{
    if (TraceListens())
    {
        return Traced(
            "MessageBoxA", -1, {callFile, callLine},
            [&] {
                return tr::Window(hWnd) + ", " + tr::Text(lpText) + ", " + tr::Text(lpCaption) +
                       ", " + tr::MessageBoxType(uType);
            },
            [&] { return MessageBoxNow(hWnd, lpText, lpCaption, uType); },
            [](int r) { return tr::Answer(r); });
    }
    return MessageBoxNow(hWnd, lpText, lpCaption, uType);
}
