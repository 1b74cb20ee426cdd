/*
 * The classic look, drawn with the toolkit's plain drawing calls. Each
 * function paints one element from plain parameters (rectangles, colours,
 * flags) into the current window, at pixel coordinates, and keeps nothing.
 * Where an element stands is decided elsewhere; these only draw it.
 *
 * Texts are UTF-8 here; the caller converts the program's 8-bit text.
 * Before drawing text, the caller selects the dialog font with fl_font().
 */

#ifndef FLTK_CLASSIC_PAINT_H
#define FLTK_CLASSIC_PAINT_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fltkfe
{

struct Rect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    int Right() const
    {
        return x + w;
    }
    int Bottom() const
    {
        return y + h;
    }
    Rect Inset(int d) const
    {
        return Rect{x + d, y + d, w - 2 * d, h - 2 * d};
    }
};

/* The shades of the 3-D look, and the colours of text and selection. */
struct Palette
{
    COLORREF face = RGB(192, 192, 192);      /* button face */
    COLORREF highlight = RGB(255, 255, 255); /* outer lit edge */
    COLORREF light = RGB(192, 192, 192);     /* inner lit edge */
    COLORREF shadow = RGB(128, 128, 128);    /* inner shaded edge */
    COLORREF darkShadow = RGB(0, 0, 0);      /* outer shaded edge */
    COLORREF buttonText = RGB(0, 0, 0);
    COLORREF grayText = RGB(128, 128, 128);
    COLORREF window = RGB(255, 255, 255); /* edit and list background */
    COLORREF windowText = RGB(0, 0, 0);
    COLORREF selection = RGB(0, 0, 128); /* selected text and items */
    COLORREF selectionText = RGB(255, 255, 255);
    COLORREF menu = RGB(192, 192, 192);
    COLORREF menuText = RGB(0, 0, 0);
};

/* The font for the text drawn and measured from now on: a toolkit font
 * slot and a size in pixels. */
void SelectFont(int slot, int pixelSize);

/* The width of UTF-8 text in the current font, rounded to whole pixels. */
int TextWidth(const std::string &utf8);
double TextWidthExact(const std::string &utf8);

/* Limits drawing to a rectangle (nested clips intersect), and lifts it. */
void PushClip(const Rect &r);
void PopClip();

void SetColour(COLORREF colour);
void FillRect(const Rect &r, COLORREF colour);

/* A one-pixel frame: top and left in one colour, bottom and right in the other. */
void DrawFrame(const Rect &r, COLORREF topLeft, COLORREF bottomRight);

/* A raised two-pixel edge, as push buttons and scroll bar arrows have. */
void DrawRaisedEdge(const Rect &r, const Palette &p);

/* A sunken two-pixel edge, as edit boxes and list boxes have. */
void DrawSunkenEdge(const Rect &r, const Palette &p);

/* An etched groove, two pixels wide: a shaded line with a lit one inside. */
void DrawEtchedFrame(const Rect &r, const Palette &p);

/* A dotted rectangle, every other pixel: the keyboard focus mark. */
void DrawFocusRect(const Rect &r, COLORREF colour);

/* A label's text with its "&" marks removed ("&&" stays one "&"). */
std::string StripMnemonic(const std::string &label);

/* Where the mnemonic of a label stands in the stripped text: a byte offset
 * and the length of its UTF-8 sequence; offset -1 when it has none. */
struct MnemonicPlace
{
    int offset = -1;
    int length = 0;
};
MnemonicPlace FindMnemonic(const std::string &label);

/* The width in pixels of a label with its "&" marks removed. */
int LabelWidth(const std::string &label);

/*
 * A label with its mnemonic underlined, the top of the text at y. When
 * disabled it is embossed: a lit copy one pixel down and right under a
 * grey one. Returns the width drawn.
 */
int DrawLabel(int x, int y, const std::string &label, COLORREF colour, bool enabled,
              const Palette &p);

/* The height of one line of the current font. */
int LineHeight();

struct PushButtonState
{
    bool pressed = false;   /* held down with the mouse or Space */
    bool isDefault = false; /* the dialog's default button: an extra black frame */
    bool focused = false;   /* the dotted focus rectangle inside */
    bool enabled = true;
};
void DrawPushButton(const Rect &r, const std::string &label, const PushButtonState &s,
                    const Palette &p);

/*
 * A group box: an etched frame whose top line runs through the middle of
 * the caption, and the caption over it on the text background.
 */
void DrawGroupBox(const Rect &r, const std::string &label, bool enabled, COLORREF textBack,
                  COLORREF textColour, const Palette &p);

/* The size of the radio circle and of the check box square. */
constexpr int kMarkSize = 13;

struct CheckState
{
    bool checked = false;
    bool pressed = false; /* held down: the mark's inside shows the face colour */
    bool focused = false; /* the focus rectangle around the label */
    bool enabled = true;
};

/*
 * A radio button or a check box: the mark at the left, vertically centred,
 * the label after it on the text background.
 */
void DrawRadioButton(const Rect &r, const std::string &label, const CheckState &s,
                     COLORREF background, COLORREF textBack, COLORREF textColour, const Palette &p);
void DrawCheckBox(const Rect &r, const std::string &label, const CheckState &s, COLORREF background,
                  COLORREF textBack, COLORREF textColour, const Palette &p);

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
void DrawVerticalScrollBar(const ScrollBarParts &s, const Palette &p);

/* A single-line edit box's text area: the text scrolled by scrollX, the
 * selection and the caret (byte offsets into the UTF-8 text). */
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
void DrawEditText(const Rect &textRect, const EditState &s, COLORREF background,
                  COLORREF textColour, const Palette &p);

/* One list box item in its row: plain, or selected, and with the focus
 * rectangle. */
void DrawListItem(const Rect &row, const std::string &text, bool selected, bool focusMark,
                  COLORREF background, COLORREF textColour, const Palette &p);

/* A static text, left aligned and wrapped at words, as SS_LEFT shows it;
 * align is -1 left, 0 centre, 1 right. */
void DrawStaticText(const Rect &r, const std::string &label, int align, bool enabled,
                    COLORREF textBack, COLORREF textColour, bool transparent, const Palette &p);

/*
 * An image of 32-bit pixels 0xAARRGGBB, row by row from the top; a pixel
 * with alpha 0 leaves the background.
 */
void DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t> &pixels);

/* The same pixels as bytes R, G, B, A, as the toolkit's images take them. */
std::vector<unsigned char> ToRgbaBytes(const std::vector<uint32_t> &pixels);

/* The question icon of the message box, 32 by 32 pixels. */
constexpr int kIconSize = 32;
void DrawQuestionIcon(int x, int y);

/* A menu bar item: raised by the mouse's hover is not shown; open or hot,
 * drawn highlighted. */
void DrawMenuBarItem(const Rect &r, const std::string &label, bool highlighted, bool enabled,
                     const Palette &p);

/* A pop-up menu's frame and background. */
void DrawPopupFrame(const Rect &r, const Palette &p);

/* A pop-up menu item; the text after a code 8 (or a tab) stands at the right. */
void DrawPopupItem(const Rect &r, const std::string &label, bool separator, bool highlighted,
                   bool enabled, const Palette &p);

} // namespace fltkfe

#endif
