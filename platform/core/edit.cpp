/*
 * The single-line edit box: typing, the editing keys, the selection, the
 * clipboard, the undo of one step, the text limit and horizontal scrolling.
 *
 * Every change of the text, by the user or by the program, sends EN_UPDATE
 * and then EN_CHANGE to the dialog. The limit holds for typing and pasting
 * alike; what does not fit is cut off and the box sends EN_MAXTEXT.
 */

#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace core
{

static bool IsWordChar(unsigned char c)
{
    return c != ' ' && c != '\t';
}

void LayoutEdit(Edit *edit)
{
    int border = (edit->style & WS_BORDER) ? BorderWidth() : 0;
    int margin = SystemPixels(1);
    edit->textRect = Rect{edit->rect.x + border + margin, edit->rect.y + border,
                          std::max(0, edit->rect.width - 2 * border - 2 * margin),
                          std::max(0, edit->rect.height - 2 * border)};
    /* Keep the caret in view, and no more scrolled than the text needs. */
    int caretX = TextWidth(edit->text.substr(0, edit->caret));
    int width = std::max(1, edit->textRect.width - 1);
    if (caretX - edit->scrollX > width)
    {
        edit->scrollX = caretX - width;
    }
    if (caretX < edit->scrollX)
    {
        edit->scrollX = caretX;
    }
    int full = TextWidth(edit->text);
    if (full - edit->scrollX < width && edit->scrollX > 0)
    {
        edit->scrollX = std::max(0, std::min(caretX, full - width));
    }
    if (edit->scrollX < 0)
    {
        edit->scrollX = 0;
    }
}

/* Adds a change to the step that an undo takes back: the text removed at
 * at, then inserted bytes put in there. A change that continues the step
 * joins it: typing where the step's insertion starts or ends, deleting
 * backwards up to where a deleting step stands or forwards from there. Any
 * other change starts a new step. Moving the caret in between ends nothing. */
static void RememberChange(Edit *edit, size_t at, const std::string &removed, size_t inserted)
{
    if (!removed.empty())
    {
        bool deleting = edit->undoInserted == 0;
        if (deleting && at + removed.size() == edit->undoAt)
        {
            edit->undoRemoved.insert(0, removed);
            edit->undoAt = at;
        }
        else if (deleting && at == edit->undoAt)
        {
            edit->undoRemoved += removed;
        }
        else
        {
            edit->undoAt = at;
            edit->undoInserted = 0;
            edit->undoRemoved = removed;
        }
    }
    if (inserted > 0)
    {
        bool joins = at == edit->undoAt ||
                     (edit->undoInserted > 0 && at == edit->undoAt + edit->undoInserted);
        if (!joins)
        {
            edit->undoAt = at;
            edit->undoInserted = 0;
            edit->undoRemoved.clear();
        }
        edit->undoInserted += inserted;
    }
}

static void ForgetChanges(Edit *edit)
{
    edit->undoAt = 0;
    edit->undoInserted = 0;
    edit->undoRemoved.clear();
}

static bool CanUndo(const Edit *edit)
{
    return edit->undoInserted > 0 || !edit->undoRemoved.empty();
}

static void TextChanged(Edit *edit)
{
    LayoutEdit(edit);
    Invalidate(edit);
    Notify(edit, EN_UPDATE);
    Notify(edit, EN_CHANGE);
}

/* Puts back what the last step removed, in place of what it inserted, and
 * selects it; the step becomes its own reverse. */
static void Undo(Edit *edit)
{
    if (!CanUndo(edit))
    {
        return;
    }
    size_t at = std::min(edit->undoAt, edit->text.size());
    size_t count = std::min(edit->undoInserted, edit->text.size() - at);
    std::string restored = edit->undoRemoved;
    edit->undoRemoved = edit->text.substr(at, count);
    edit->undoInserted = restored.size();
    edit->undoAt = at;
    edit->text.replace(at, count, restored);
    edit->selStart = at;
    edit->caret = at + restored.size();
    TextChanged(edit);
}

/* Replaces the selection with what fits of the first line of insert. */
static void ReplaceSelection(Edit *edit, std::string insert)
{
    size_t lineEnd = insert.find_first_of("\r\n");
    if (lineEnd != std::string::npos)
    {
        insert.resize(lineEnd);
    }
    size_t lo = edit->SelMin(), hi = edit->SelMax();
    size_t kept = edit->text.size() - (hi - lo);
    size_t room = kept < edit->limit ? edit->limit - kept : 0;
    bool cut = insert.size() > room;
    if (cut)
    {
        insert.resize(room);
    }
    if (hi > lo || !insert.empty())
    {
        RememberChange(edit, lo, edit->text.substr(lo, hi - lo), insert.size());
        edit->text.replace(lo, hi - lo, insert);
        edit->caret = edit->selStart = lo + insert.size();
        TextChanged(edit);
    }
    if (cut)
    {
        Notify(edit, EN_MAXTEXT);
    }
}

static void MoveCaret(Edit *edit, size_t to, bool extend)
{
    to = std::min(to, edit->text.size());
    edit->caret = to;
    if (!extend)
    {
        edit->selStart = to;
    }
    LayoutEdit(edit);
    Invalidate(edit);
}

static size_t WordLeft(const std::string &t, size_t at)
{
    while (at > 0 && !IsWordChar((unsigned char)t[at - 1]))
    {
        at--;
    }
    while (at > 0 && IsWordChar((unsigned char)t[at - 1]))
    {
        at--;
    }
    return at;
}

static size_t WordRight(const std::string &t, size_t at)
{
    while (at < t.size() && IsWordChar((unsigned char)t[at]))
    {
        at++;
    }
    while (at < t.size() && !IsWordChar((unsigned char)t[at]))
    {
        at++;
    }
    return at;
}

int EditCaretX(const Edit *edit, size_t index)
{
    return edit->textRect.x + TextWidth(edit->text.substr(0, std::min(index, edit->text.size()))) -
           edit->scrollX;
}

/* The character boundary nearest to x pixels from the box's left edge. */
static size_t IndexAt(Edit *edit, int x)
{
    int target = x - (edit->textRect.x - edit->rect.x) + edit->scrollX;
    size_t best = 0;
    for (size_t i = 1; i <= edit->text.size(); i++)
    {
        int left = TextWidth(edit->text.substr(0, i - 1));
        int right = TextWidth(edit->text.substr(0, i));
        if (target >= (left + right) / 2)
        {
            best = i;
        }
        else
        {
            break;
        }
    }
    return best;
}

static void Copy(Edit *edit)
{
    if (edit->SelMax() > edit->SelMin())
    {
        SetClipboardAnsi(edit->text.substr(edit->SelMin(), edit->SelMax() - edit->SelMin()));
    }
}

static void KeyDown(Edit *edit, int key)
{
    bool shift = (S().mods & ModShift) != 0;
    bool ctrl = (S().mods & ModCtrl) != 0;
    const std::string &t = edit->text;
    switch (key)
    {
    /* One line: Up and Down move as Left and Right do, from the caret (the
     * moving end of a selection, which goes), Ctrl by words. */
    case VK_LEFT:
    case VK_UP:
        MoveCaret(edit, ctrl ? WordLeft(t, edit->caret) : (edit->caret ? edit->caret - 1 : 0),
                  shift);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        MoveCaret(edit, ctrl ? WordRight(t, edit->caret) : edit->caret + 1, shift);
        break;
    case VK_HOME:
        MoveCaret(edit, 0, shift);
        break;
    case VK_END:
        MoveCaret(edit, t.size(), shift);
        break;
    case VK_BACK:
        if (ctrl)
        {
            break; /* the platform's one-line edit box deletes no word */
        }
        if (edit->SelMax() == edit->SelMin() && edit->caret > 0)
        {
            edit->selStart = edit->caret - 1;
        }
        ReplaceSelection(edit, "");
        break;
    case VK_DELETE:
        /* With a selection, Shift+Delete cuts it and Delete clears it; without
         * one, Delete takes the next character, Shift+Delete the one before
         * and Ctrl+Delete the rest of the line. */
        if (shift && ctrl)
        {
            break;
        }
        if (edit->SelMax() > edit->SelMin())
        {
            if (shift)
            {
                Send(edit, WM_CUT, 0, 0);
            }
            else
            {
                ReplaceSelection(edit, "");
            }
            break;
        }
        if (shift)
        {
            edit->selStart = edit->caret ? edit->caret - 1 : 0;
        }
        else
        {
            edit->selStart = ctrl ? t.size() : std::min(edit->caret + 1, t.size());
        }
        ReplaceSelection(edit, "");
        break;
    case VK_INSERT:
        if (ctrl)
        {
            Send(edit, WM_COPY, 0, 0);
        }
        else if (shift)
        {
            Send(edit, WM_PASTE, 0, 0);
        }
        break;
    case 'A':
        if (ctrl)
        {
            Send(edit, EM_SETSEL, 0, -1);
        }
        break;
    case 'C':
        if (ctrl)
        {
            Send(edit, WM_COPY, 0, 0);
        }
        break;
    case 'X':
        if (ctrl)
        {
            Send(edit, WM_CUT, 0, 0);
        }
        break;
    case 'V':
        if (ctrl)
        {
            Send(edit, WM_PASTE, 0, 0);
        }
        break;
    case 'Z':
        if (ctrl)
        {
            Send(edit, WM_UNDO, 0, 0);
        }
        break;
    }
}

} // namespace core

using namespace core;

LRESULT Edit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;

    case WM_SETTEXT:
        text = lParam ? (const char *)lParam : "";
        caret = selStart = 0;
        scrollX = 0;
        ForgetChanges(this);
        TextChanged(this);
        return TRUE;

    case EM_LIMITTEXT:
        limit = wParam ? (size_t)wParam : (size_t)0x7FFFFFFE;
        return 0;

    case EM_GETLIMITTEXT:
        return (LRESULT)limit;

    case EM_LINELENGTH:
        return (LRESULT)text.size();

    case EM_SETSEL: {
        long start = (long)(int)wParam;
        long end = (long)(int)lParam;
        size_t len = text.size();
        if (start < 0)
        {
            /* -1 takes the selection away, leaving the caret */
            selStart = caret;
        }
        else
        {
            selStart = std::min((size_t)start, len);
            caret = end < 0 ? len : std::min((size_t)end, len);
        }
        LayoutEdit(this);
        Invalidate(this);
        return 0;
    }

    case EM_GETSEL: {
        DWORD lo = (DWORD)SelMin(), hi = (DWORD)SelMax();
        if (wParam)
        {
            *(DWORD *)wParam = lo;
        }
        if (lParam)
        {
            *(DWORD *)lParam = hi;
        }
        return MAKELONG(lo, hi);
    }

    case EM_REPLACESEL:
        /* wParam: whether the replacement can be undone */
        ReplaceSelection(this, lParam ? (const char *)lParam : "");
        if (!wParam)
        {
            ForgetChanges(this);
        }
        return 0;

    case EM_CANUNDO:
        return CanUndo(this);

    case EM_UNDO:
    case WM_UNDO:
        Undo(this);
        return TRUE;

    case EM_EMPTYUNDOBUFFER:
        ForgetChanges(this);
        return 0;

    case WM_COPY:
        Copy(this);
        return 0;

    case WM_CUT:
        Copy(this);
        ReplaceSelection(this, "");
        return 0;

    case WM_CLEAR:
        ReplaceSelection(this, "");
        return 0;

    case WM_PASTE: {
        std::string pasted;
        if (ClipboardAnsi(pasted))
        {
            ReplaceSelection(this, pasted);
        }
        return 0;
    }

    case WM_CHAR: {
        unsigned char c = (unsigned char)wParam;
        if (c >= 0x20 && c != 0x7F)
        {
            ReplaceSelection(this, std::string(1, (char)c));
        }
        return 0;
    }

    case WM_KEYDOWN:
        KeyDown(this, (int)wParam);
        return 0;

    case WM_SETFOCUS:
        focused = true;
        Invalidate(this);
        Notify(this, EN_SETFOCUS);
        return 0;

    case WM_KILLFOCUS:
        focused = false;
        ReleaseCapture(this);
        Invalidate(this);
        Notify(this, EN_KILLFOCUS);
        return 0;

    case WM_LBUTTONDOWN:
        SetFocusTo(this);
        MoveCaret(this, IndexAt(this, (short)LOWORD(lParam)), (wParam & 0x0004) != 0);
        SetCapture(this);
        return 0;

    case WM_LBUTTONDBLCLK: {
        /* a double-click selects the word under the pointer */
        SetFocusTo(this);
        size_t at = IndexAt(this, (short)LOWORD(lParam));
        size_t lo = at, hi = at;
        while (lo > 0 && IsWordChar((unsigned char)text[lo - 1]))
        {
            lo--;
        }
        while (hi < text.size() && IsWordChar((unsigned char)text[hi]))
        {
            hi++;
        }
        selStart = lo;
        caret = hi;
        LayoutEdit(this);
        Invalidate(this);
        return 0;
    }

    case WM_MOUSEMOVE:
        if (S().capture == this)
        {
            MoveCaret(this, IndexAt(this, (short)LOWORD(lParam)), true);
        }
        return 0;

    case WM_LBUTTONUP:
        ReleaseCapture(this);
        return 0;
    }
    return DefaultWindowProc(this, msg, wParam, lParam);
}
