/*
 * The elements of the classic look, each a function of plain parameters
 * (a rectangle, colours, small state records) that paints one element over
 * the drawing interface and keeps nothing. Where an element stands is the
 * core's decision; these only draw it. The painter (painter.h) walks the
 * model and calls them; tests call them one by one.
 *
 * Texts are UTF-8 here; the painter converts the program's 8-bit text.
 */

#ifndef RANQUIL_LOOK_CLASSIC_H
#define RANQUIL_LOOK_CLASSIC_H

#include "draw.h"
#include "painter.h"

#include <string>
#include <string_view>

namespace look
{

/* What every element draws with: the surface, the window's sizes and
 * palette, the pictures, and the font's metrics read once per paint. */
struct Look
{
    Surface &surface;
    const Sizes &sizes;
    const Palette &palette;
    PictureCache &pictures;
    FontMetrics font;

    Look(Surface &s, const Sizes &z, const Palette &p, PictureCache &c)
        : surface(s), sizes(z), palette(p), pictures(c), font(s.Metrics())
    {
    }
};

/* Lines from fills: from x0 to x1 (or y0 to y1) with both ends, in either
 * order, sizes.line thick. */
void HorizontalLine(const Look &g, int x0, int x1, int y, COLORREF colour);
void VerticalLine(const Look &g, int x, int y0, int y1, COLORREF colour);

/* The outline of r, sizes.line wide, inside r. */
void DrawRectOutline(const Look &g, const Rect &r, COLORREF colour);

/* A ring: top and left in one colour, bottom and right in the other. */
void DrawFrame(const Look &g, const Rect &r, COLORREF topLeft, COLORREF bottomRight);

/* Raised (push buttons, scroll bar arrows and thumb) and sunken (edit and
 * list boxes) edges, two rings; the etched groove of a group box. */
void DrawRaisedEdge(const Look &g, const Rect &r);
void DrawSunkenEdge(const Look &g, const Rect &r);
void DrawEtchedFrame(const Look &g, const Rect &r);

/* A dotted rectangle, every other pixel, in step with a grid that starts at
 * the control's own corner (originX, originY): the keyboard focus mark. The
 * platform inverts what lies under it; callers pass the inverse of the
 * background that it stands on (Inverse). */
void DrawFocusRect(const Look &g, const Rect &r, COLORREF colour, int originX, int originY);
COLORREF Inverse(COLORREF colour);

/* A label's text with its "&" marks removed ("&&" stays one "&"). */
std::string StripMnemonic(std::string_view label);

/* Where the mnemonic of a label stands in the stripped text: a byte offset
 * and the length of its UTF-8 sequence; offset -1 when it has none. */
struct MnemonicPlace
{
    int offset = -1;
    int length = 0;
};
MnemonicPlace FindMnemonic(std::string_view label);

/* The width of a label with its "&" marks removed. */
int LabelWidth(const Look &g, std::string_view label);

/* A label with its mnemonic underlined, the top of the text at y. When
 * disabled it is embossed: a lit copy down and right under a grey one.
 * Returns the width drawn. */
int DrawLabel(const Look &g, int x, int y, std::string_view label, COLORREF colour, bool enabled);

struct PushButtonState
{
    bool pressed = false;   /* held down with the mouse or Space */
    bool isDefault = false; /* the dialog's default button: an extra black frame */
    bool focused = false;   /* the dotted focus rectangle inside */
    bool enabled = true;
};
void DrawPushButton(const Look &g, const Rect &r, std::string_view label, const PushButtonState &s);

/* An etched frame whose top line runs through the middle of the caption,
 * and the caption over it on the text background. */
void DrawGroupBox(const Look &g, const Rect &r, std::string_view label, bool enabled,
                  COLORREF textBack, COLORREF textColour);

struct CheckState
{
    bool checked = false;
    bool pressed = false; /* held down: the mark's inside shows the face colour */
    bool focused = false; /* the focus rectangle around the label */
    bool enabled = true;
};

/* A radio button or a check box: the mark at the left, vertically centred,
 * the label after it on the text background. */
void DrawRadioButton(const Look &g, const Rect &r, std::string_view label, const CheckState &s,
                     COLORREF background, COLORREF textBack, COLORREF textColour);
void DrawCheckBox(const Look &g, const Rect &r, std::string_view label, const CheckState &s,
                  COLORREF background, COLORREF textBack, COLORREF textColour);

/* The part of a scroll bar that the mouse holds down. */
enum class ScrollPart
{
    NoPart,
    UpArrow,
    DownArrow,
    PageUp,
    PageDown,
    Thumb,
};

/* A vertical scroll bar from the places of its parts; an empty thumb means
 * none is shown (all items fit, or the track is too short). */
struct ScrollBarParts
{
    Rect bar, up, down, thumb;
    ScrollPart pressed = ScrollPart::NoPart;
    bool enabled = true;
};
void DrawVerticalScrollBar(const Look &g, const ScrollBarParts &s);

/* A single-line edit box's text area: the text scrolled by scrollX, the
 * selection and the caret (byte offsets into the UTF-8 text). The caret and
 * the selection stand where the prefix before them measures. */
struct EditState
{
    std::string text;
    int selMin = 0;
    int selMax = 0;
    int caret = 0;
    int scrollX = 0;
    bool focused = false; /* shows the caret, and the selection */
    bool enabled = true;
};
void DrawEditText(const Look &g, const Rect &textRect, const EditState &s, COLORREF background,
                  COLORREF textColour);

/* One list box item in its row: plain or selected, and with the focus
 * rectangle (in step with the list's top, listTop). */
void DrawListItem(const Look &g, const Rect &row, std::string_view text, bool selected,
                  bool focusMark, COLORREF background, COLORREF textColour, int listTop);

/* A static text, broken at its line breaks and wrapped at spaces where it
 * is wider than r; align is -1 left, 0 centre, 1 right; a tab advances to
 * the next multiple of tabStop pixels (for 0, it is drawn as the font's
 * character). */
void DrawStaticText(const Look &g, const Rect &r, std::string_view label, int align, bool enabled,
                    COLORREF textBack, COLORREF textColour, bool transparent, int tabStop = 0);

/* The message box's question icon, sizes.iconSize square. */
void DrawQuestionIcon(const Look &g, int x, int y);

/* A menu bar item, drawn sunken while open or hot. */
void DrawMenuBarItem(const Look &g, const Rect &r, std::string_view label, bool highlighted,
                     bool enabled);

/* A pop-up menu's frame and background, and one of its items; the text after
 * a code 8 (or a tab) stands at the right. */
void DrawPopupFrame(const Look &g, const Rect &r);
void DrawPopupItem(const Look &g, const Rect &r, std::string_view label, bool separator,
                   bool highlighted, bool enabled);

/* A caption bar's close box, raised, with its cross (grey when disabled). */
void DrawCloseBox(const Look &g, const Rect &r, bool enabled);
/* The caption's minimize and maximize boxes: a raised button with a bar
 * at the bottom, or a window's outline; greyed when the style lacks it. */
enum class CaptionBox
{
    Minimize,
    Maximize,
};
void DrawCaptionBox(const Look &g, const Rect &r, CaptionBox box, bool enabled);

} // namespace look

#endif
