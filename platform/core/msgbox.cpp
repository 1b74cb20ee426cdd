/*
 * The message box: a modal dialog of the layer's own, with an icon, the
 * text and one button for each answer, centred on the screen. It answers
 * only with one of its buttons: Escape and the close box give IDCANCEL only
 * when there is a Cancel button (or IDOK for a box with only OK).
 */

#include "internal.h"

#include <algorithm>

namespace core
{

/* A dialog's frame, on each side: pixels at 96 dots per inch. */
const int kDialogFrame = 3;

/* The width at which a message's lines wrap, in average characters of the
 * font: whatever the screen's size. */
const int kMessageWrapChars = 44;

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

/*
 * Sizes a message box and places its parts, in the current metrics; its
 * place on the screen stays. The text breaks into lines at its line
 * breaks, and its words wrap at 44 average characters of the font (264
 * pixels at 96 dots per inch); its lines stand one line of the font apart,
 * and a tab advances to the next stop of 8 average characters.
 * The system's own sizes are its pixels at 96 dots per inch, grown with the
 * resolution:
 *   - a margin of 8 above and below the icon and the text and below the
 *     buttons, and of 12 left of the icon, between it and the text and right
 *     of the text; the shorter of icon and text stands centred beside the
 *     other;
 *   - every button as wide as twice the widest label, at least 48, and 24
 *     high, with a third of a button's width between two of them;
 *   - the box at least as wide as its row of buttons with that gap before,
 *     between and after them, and a side margin more; the buttons centred
 *     on the box's whole width, its frame included (on the client area,
 *     half the frame right of the middle).
 */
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
    const int across = SystemPixels(12);
    const int down = SystemPixels(8);
    const int iconSize = icon ? IconSize() : 0;
    int textWidth = 0;
    int textHeight = TextHeight();
    if (label)
    {
        int tabStop = TabStopOf(d);
        auto measure = [tabStop](std::string_view line) {
            return ExpandedWidth(line, tabStop,
                                 [](std::string_view run) { return TextWidth(std::string(run)); });
        };
        int wrapAt = kMessageWrapChars * d->baseUnitX;
        std::vector<LineSpan> lines = BreakIntoLines(label->text, wrapAt, measure);
        for (const LineSpan &line : lines)
        {
            textWidth = std::max(
                textWidth, measure(std::string_view(label->text).substr(line.start, line.length)));
        }
        textHeight *= (int)lines.size();
    }

    int widestLabel = 0;
    for (Window *b : buttons)
    {
        widestLabel = std::max(widestLabel, TextWidth(StripMnemonic(b->text, nullptr)));
    }
    int buttonWidth = std::max(SystemPixels(48), 2 * widestLabel);
    int buttonHeight = SystemPixels(24);
    int gap = buttonWidth / 3;
    int count = (int)buttons.size();
    int row = count * buttonWidth + std::max(0, count - 1) * gap;

    int textX = across + (icon ? iconSize + across : 0);
    int width = std::max(textX + textWidth + across, row + 2 * gap + across);
    int top = std::max(iconSize, textHeight);
    int buttonY = down + top + down;
    int height = buttonY + buttonHeight + down;

    if (icon)
    {
        icon->rect = Rect{across, down + (top - iconSize) / 2, iconSize, iconSize};
    }
    if (label)
    {
        /* the text's place reaches the right margin */
        label->rect =
            Rect{textX, down + (top - textHeight) / 2, width - across - textX, textHeight};
    }
    int frame = SystemPixels(kDialogFrame);
    int x = (width + 2 * frame - row) / 2;
    for (Window *b : buttons)
    {
        b->rect = Rect{x, buttonY, buttonWidth, buttonHeight};
        x += buttonWidth + gap;
    }
    d->rect.width = width;
    d->rect.height = height;
}

/* Centres a message box on the screen, the whole window with its frame where
 * the front end knows it: the owner's place does not matter. Where the front
 * end has no screen it stands centred on its owner's client area, or on a
 * screen of 640 x 480. A box larger than the screen stands at its top left. */
static void PlaceMessageBox(Dialog *d)
{
    FrontEnd *fe = S().frontEnd;
    Rect screen = fe ? fe->Screen() : Rect{};
    if (screen.width <= 0 || screen.height <= 0)
    {
        Rect over = d->owner ? d->owner->rect : Rect{0, 0, 640, 480};
        d->rect.x = over.x + (over.width - d->rect.width) / 2;
        d->rect.y = over.y + (over.height - d->rect.height) / 2;
        return;
    }
    d->rect.x = 0;
    d->rect.y = 0;
    Rect outer = fe->Outer(*d);
    int x = screen.x + std::max(0, (screen.width - outer.width) / 2);
    int y = screen.y + std::max(0, (screen.height - outer.height) / 2);
    d->rect.x = x - outer.x;
    d->rect.y = y - outer.y;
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

    PlaceMessageBox(d);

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
