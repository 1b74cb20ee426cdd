/*
 * The core's own services, beyond the platform calls of windows.h: for the
 * front ends, the tests and the benchmarks.
 */

#ifndef RANQUIL_CORE_CORE_H
#define RANQUIL_CORE_CORE_H

#include <windows.h>

#include <functional>
#include <string_view>
#include <vector>

#include "frontend.h"
#include "model.h"
#include "trace.h"

namespace core
{

/*
 * A dialog built from a template of the module, without a modal loop of its
 * own (the platform's CreateDialogParam): for tests and benchmarks that drive
 * controls directly, e.g. SortList on the list box of the main template. The
 * dialog procedure gets WM_INITDIALOG as usual. Returns null if the template
 * cannot be found or read. DestroyDialog ends it (WM_DESTROY, then freed).
 */
Dialog *CreateDialogFromResource(HINSTANCE module, int templateId, HWND owner, DLGPROC procedure,
                                 LPARAM param);
void DestroyDialog(Dialog *dialog);

/* How many times the window has been handed to FrontEnd::Repaint. */
int RepaintCount(Dialog *window);

/* Forgets the counts of received messages of every open window. */
void ClearMessageCounts();

/* Asks the dialog procedure for the colours of the dialog and each control
 * (the colour messages) and keeps them in the model, as painting does. */
void ResolveColors(Dialog *dialog);

/* Has every dirty window repainted now (as the idle loop does). */
void RepaintDirtyWindows();

/* The front end's metrics changed (the screen's resolution, by ratio):
 * every open window is laid out again in the new base units (a dialog from
 * its template, a message box from its text), its icons loaded at the new
 * size, and its place on the screen scaled by ratio. An open menu closes. */
void RelayoutWindows(double ratio);

/* The message box's parts, for a front end or a test: its text, or "" for a
 * window that is not a message box. */
std::string MessageBoxText(Dialog *window);

/* The identifier of the message box's text and icon controls. */
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr int kMessageBoxIconId = 20;

/*
 * A text broken into lines as a static text control breaks it: at each line
 * break ("\r\n", "\n" or "\r"; one at the very end adds no empty line),
 * and between words, each word with the space after it, where the line
 * would grow wider than width pixels; a line that wraps keeps that space. A
 * word wider than width stands alone on its line, unbroken. A width of 0 or
 * less breaks at line breaks only. Each line is a span of the text, measured
 * by measure.
 */
struct LineSpan
{
    size_t start = 0;
    size_t length = 0;
};
std::vector<LineSpan> BreakIntoLines(std::string_view text, int width,
                                     const std::function<int(std::string_view)> &measure);

/* The width of a line of text whose tabs advance to the next stop, every
 * tabStop pixels from the line's start (for a tabStop of 0 or less, a tab
 * is a character of the font), measured by measure; NextTabStop is where a
 * tab at x ends.
 * A static text's stops stand 8 average characters of its dialog's font
 * apart (TabStopOf). */
int ExpandedWidth(std::string_view line, int tabStop,
                  const std::function<int(std::string_view)> &measure);
int NextTabStop(int x, int tabStop);
int TabStopOf(const Window *control);

/* Where the caret of an edit box stands before character index of its
 * text, in its dialog's client coordinates (scrolled as the box shows it). */
int EditCaretX(const Edit *edit, size_t index);

/* A dialog unit to pixels, by the dialog's base units (rounded to nearest). */
int DialogUnitsToPixelsX(const Dialog *dialog, int units);
int DialogUnitsToPixelsY(const Dialog *dialog, int units);

/* The text with its '&' marks taken out ("&&" becomes "&"), and the mnemonic
 * character (0 for none). */
std::string StripMnemonic(const std::string &text, char *mnemonic = nullptr);

/* Ends every modal loop at its next turn, as if the front end had returned
 * false from WaitForInput. Reset clears that and the input queue, for a new
 * run of the program in the same process (tests). */
void RequestQuit();
void Reset();

} // namespace core

#endif
