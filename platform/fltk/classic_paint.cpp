/*
 * Turns rectangles, state flags and palette shades into FLTK fills, lines, points and text. The
 * larger painters share a few helpers: edges go through DrawFrame, labels through StripMnemonic
 * and FindMnemonic into DrawLabel, and small marks through DrawPicture. Painting runs from back to
 * front, as later calls overwrite earlier pixels. The functions work on FLTK's current font,
 * colour and clip: the font must be set before measuring as well as drawing, a helper may leave
 * another colour set, and a clip pushed inside an element's painter is popped before it returns.
 */
#include "classic_paint.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace fltkfe
{

void SelectFont(int slot, int pixelSize)
{
    fl_font(static_cast<Fl_Font>(slot), pixelSize);
}

int TextWidth(const std::string &utf8)
{
    // Adding 0.5 before the cast rounds to the nearest pixel: 10.4 gives 10 and 10.5 gives 11.
    // LabelWidth and the caret positions round the same way.
    return static_cast<int>(fl_width(utf8.c_str(), static_cast<int>(utf8.size())) + 0.5);
}

double TextWidthExact(const std::string &utf8)
{
    return fl_width(utf8.c_str(), static_cast<int>(utf8.size()));
}

void PushClip(const Rect &r)
{
    fl_push_clip(r.x, r.y, r.w, r.h);
}

void PopClip()
{
    fl_pop_clip();
}

void SetColour(COLORREF colour)
{
    fl_color(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void FillRect(const Rect &r, COLORREF colour)
{
    // Empty or negative sizes draw nothing, so callers can pass computed rectangles, such as a
    // selection scrolled down to no width, without a test of their own.
    if (r.w <= 0 || r.h <= 0)
        return;
    SetColour(colour);
    fl_rectf(r.x, r.y, r.w, r.h);
}

void DrawFrame(const Rect &r, COLORREF topLeft, COLORREF bottomRight)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    SetColour(topLeft);
    // The lit lines stop one pixel short, and the shaded ones take the two corners they share. For
    // a 10 by 10 frame at 0,0 the top line covers x 0 to 8, while the right line covers x 9 from y
    // 0 to 9 and the bottom line y 9 from x 0 to 9.
    fl_xyline(r.x, r.y, r.Right() - 2);
    fl_yxline(r.x, r.y, r.Bottom() - 2);
    SetColour(bottomRight);
    fl_xyline(r.x, r.Bottom() - 1, r.Right() - 1);
    fl_yxline(r.Right() - 1, r.y, r.Bottom() - 1);
}

void DrawRaisedEdge(const Rect &r, const Palette &p)
{
    DrawFrame(r, p.highlight, p.darkShadow);
    // The inner ring lies directly inside the outer one. On a rectangle two pixels wide the inset
    // leaves no width, and DrawFrame then skips it.
    DrawFrame(r.Inset(1), p.light, p.shadow);
}

void DrawSunkenEdge(const Rect &r, const Palette &p)
{
    DrawFrame(r, p.shadow, p.highlight);
    DrawFrame(r.Inset(1), p.darkShadow, p.light);
}

void DrawEtchedFrame(const Rect &r, const Palette &p)
{
    if (r.w < 2 || r.h < 2)
        return;
    SetColour(p.shadow);
    // For a 10 by 10 frame at 0,0 the shaded outline covers 0 to 8 both ways. The lit lines inside
    // it run from 1 to 7, so they do not overwrite its right and bottom sides, and the last two
    // lit lines fill row 9 and column 9.
    fl_rect(r.x, r.y, r.w - 1, r.h - 1);
    SetColour(p.highlight);
    fl_xyline(r.x + 1, r.y + 1, r.Right() - 3);
    fl_yxline(r.x + 1, r.y + 1, r.Bottom() - 3);
    fl_xyline(r.x, r.Bottom() - 1, r.Right() - 1);
    fl_yxline(r.Right() - 1, r.y, r.Bottom() - 1);
}

void DrawFocusRect(const Rect &r, COLORREF colour)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    /* Every other pixel of the border, in step with the screen's pixel grid. */
    SetColour(colour);
    // A pixel is set where x + y is even, whatever the rectangle's origin. With the corner at 3,4
    // the sum is 7, so the corner stays blank and the first dot of the top row is at x 4.
    for (int x = r.x; x < r.Right(); ++x)
    {
        if (((x + r.y) & 1) == 0)
            fl_point(x, r.y);
        if (((x + r.Bottom() - 1) & 1) == 0)
            fl_point(x, r.Bottom() - 1);
    }
    // The rows above have already handled the four corners, so the sides leave out the first and
    // last row.
    for (int y = r.y + 1; y < r.Bottom() - 1; ++y)
    {
        if (((r.x + y) & 1) == 0)
            fl_point(r.x, y);
        if (((r.Right() - 1 + y) & 1) == 0)
            fl_point(r.Right() - 1, y);
    }
}

std::string StripMnemonic(const std::string &label)
{
    std::string out;
    out.reserve(label.size());
    for (size_t i = 0; i < label.size(); ++i)
    {
        // "&File" becomes "File" and "A&&B" becomes "A&B". A single mark at the very end is
        // dropped too. FindMnemonic steps through the label by the same rules, so a change here
        // must be made there as well, or the underline moves off its letter.
        if (label[i] == '&')
        {
            if (i + 1 < label.size() && label[i + 1] == '&')
            {
                out += '&';
                ++i;
            }
            continue;
        }
        out += label[i];
    }
    return out;
}

/* The length of the UTF-8 sequence that starts with this byte. */
static int Utf8Length(unsigned char lead)
{
    // Judges by the lead byte alone: 0xC3 gives 2 and 0xE2 gives 3. A stray continuation byte,
    // below 0xC0, counts as a single byte.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

MnemonicPlace FindMnemonic(const std::string &label)
{
    MnemonicPlace place;
    // Counts bytes of the stripped text, not of the label. In "A&&B &C" the pair counts as one
    // byte, so the C is found at offset 4, its place in "A&B C".
    int offset = 0;
    for (size_t i = 0; i < label.size(); ++i)
    {
        if (label[i] == '&')
        {
            if (i + 1 < label.size() && label[i + 1] == '&')
            {
                ++offset;
                ++i;
                continue;
            }
            // The first mark with a character after it wins. Later single marks are skipped
            // without being counted, as they do not appear in the stripped text.
            if (i + 1 < label.size() && place.offset < 0)
            {
                place.offset = offset;
                // The limit keeps a sequence that is cut off at the label's end from reaching past
                // the text.
                place.length = std::min<int>(Utf8Length(static_cast<unsigned char>(label[i + 1])),
                                             static_cast<int>(label.size() - i - 1));
            }
            continue;
        }
        ++offset;
    }
    return place;
}

int LabelWidth(const std::string &label)
{
    std::string text = StripMnemonic(label);
    return static_cast<int>(fl_width(text.c_str(), static_cast<int>(text.size())) + 0.5);
}

int LineHeight()
{
    return fl_height();
}

static void DrawLabelOnce(int x, int y, const std::string &text, const MnemonicPlace &mnemonic)
{
    int baseline = y + fl_height() - fl_descent();
    fl_draw(text.c_str(), static_cast<int>(text.size()), x, baseline);
    if (mnemonic.offset >= 0)
    {
        // Both ends are rounded from the start of the text, so the line follows the glyph without
        // adding up two rounding errors. With 10.3 pixels before the letter and a width of 6.4,
        // the line covers x + 10 to x + 16.
        double before = fl_width(text.c_str(), mnemonic.offset);
        double width = fl_width(text.c_str() + mnemonic.offset, mnemonic.length);
        int x0 = x + static_cast<int>(before + 0.5);
        int x1 = x + static_cast<int>(before + width + 0.5) - 1;
        // A mnemonic that rounds to no width gets no line.
        if (x1 >= x0)
            fl_xyline(x0, baseline + 1, x1);
    }
}

int DrawLabel(int x, int y, const std::string &label, COLORREF colour, bool enabled,
              const Palette &p)
{
    std::string text = StripMnemonic(label);
    MnemonicPlace mnemonic = FindMnemonic(label);
    if (enabled)
    {
        SetColour(colour);
        DrawLabelOnce(x, y, text, mnemonic);
    }
    else
    {
        // The lit copy must come first, so that the grey text covers it where the two overlap and
        // only its lower right rim shows.
        SetColour(p.highlight);
        DrawLabelOnce(x + 1, y + 1, text, mnemonic);
        SetColour(p.grayText);
        DrawLabelOnce(x, y, text, mnemonic);
    }
    return static_cast<int>(fl_width(text.c_str(), static_cast<int>(text.size())) + 0.5);
}

void DrawPushButton(const Rect &r, const std::string &label, const PushButtonState &s,
                    const Palette &p)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    Rect inner = r;
    // A pressed button gets the dark outline even when it is not the default one. The outline
    // takes one pixel on each side, and the face and edge move inwards by that much.
    bool framed = s.isDefault || s.pressed;
    if (framed)
    {
        SetColour(p.darkShadow);
        fl_rect(r.x, r.y, r.w, r.h);
        inner = r.Inset(1);
    }
    FillRect(inner, p.face);
    if (s.pressed)
    {
        SetColour(p.shadow);
        fl_rect(inner.x, inner.y, inner.w, inner.h);
    }
    else
    {
        DrawRaisedEdge(inner, p);
    }

    // Keeps a long label off the two-pixel edge.
    fl_push_clip(inner.x + 2, inner.y + 2, inner.w - 4, inner.h - 4);
    int shift = s.pressed ? 1 : 0;
    // Centred in the whole button, not in the inner part, so the label stays in place when the
    // dark outline comes or goes. Only pressing moves it, by one pixel right and down.
    int tx = r.x + (r.w - LabelWidth(label)) / 2 + shift;
    int ty = r.y + (r.h - LineHeight()) / 2 + shift;
    DrawLabel(tx, ty, label, p.buttonText, s.enabled, p);
    fl_pop_clip();

    // Either way the dots lie three pixels inside the inner rectangle, because the outline has
    // already used one pixel of a framed button. That leaves one pixel of face between a raised
    // edge and the dots.
    if (s.focused)
        DrawFocusRect(framed ? r.Inset(4) : r.Inset(3), p.buttonText);
}

/* Where a group box's caption starts, from the box's left edge. */
constexpr int kGroupCaptionIndent = 8;

void DrawGroupBox(const Rect &r, const std::string &label, bool enabled, COLORREF textBack,
                  COLORREF textColour, const Palette &p)
{
    int lineHeight = LineHeight();
    // With r.y at 100 and a line height of 16 the frame starts at 108. Its height shrinks by the
    // same 8 pixels, so the bottom stays at r.Bottom().
    int top = r.y + lineHeight / 2;
    DrawEtchedFrame(Rect{r.x, top, r.w, r.Bottom() - top}, p);
    if (StripMnemonic(label).empty())
        return;
    // Leaves the indent free on both sides, so a long caption is cut before it reaches the frame's
    // right corner. A box no wider than 16 pixels shows no caption.
    int width = std::min(LabelWidth(label), r.w - 2 * kGroupCaptionIndent);
    if (width <= 0)
        return;
    int tx = r.x + kGroupCaptionIndent;
    // Drawn after the frame because it has to wipe out the groove behind the caption, with two
    // more pixels on each side as a gap.
    FillRect(Rect{tx - 2, r.y, width + 4, lineHeight}, textBack);
    fl_push_clip(tx - 2, r.y, width + 4, lineHeight);
    DrawLabel(tx, r.y, label, textColour, enabled, p);
    fl_pop_clip();
}

/* Draws a picture given as rows of letters, one colour a letter; a dot is left alone. */
struct Shade
{
    char letter;
    COLORREF colour;
};
static void DrawPicture(int x, int y, const char *const *rows, int count,
                        std::initializer_list<Shade> shades)
{
    // One pass for each shade sets the colour once instead of once a pixel. Letters that no shade
    // names are left alone just as dots are. The count must not exceed the number of rows, while a
    // row ends at its own terminator.
    for (const Shade &shade : shades)
    {
        SetColour(shade.colour);
        for (int row = 0; row < count; ++row)
            for (int col = 0; rows[row][col]; ++col)
                if (rows[row][col] == shade.letter)
                    fl_point(x + col, y + row);
    }
}

/* The mark's left edge and the label's, for radio buttons and check boxes. */
constexpr int kLabelGap = 4;

static void DrawMarkLabel(const Rect &r, const std::string &label, const CheckState &s,
                          COLORREF textBack, COLORREF textColour, const Palette &p)
{
    int lineHeight = LineHeight();
    int tx = r.x + kMarkSize + kLabelGap;
    int ty = r.y + (r.h - lineHeight) / 2;
    // Text and background stop at the right edge of r. An empty label, or an r with no room after
    // the mark, returns below before the focus rectangle is drawn as well.
    int width = std::min(LabelWidth(label), r.Right() - tx);
    if (width <= 0)
        return;
    fl_push_clip(tx, r.y, r.Right() - tx, r.h);
    FillRect(Rect{tx, ty, width, lineHeight}, textBack);
    DrawLabel(tx, ty, label, textColour, s.enabled, p);
    fl_pop_clip();
    // Drawn after the clip is lifted, because the rectangle starts one pixel left of the clipped
    // area. Its bottom row of dots lies just below the text line.
    if (s.focused)
        DrawFocusRect(Rect{tx - 1, ty, width + 2, lineHeight + 1}, textColour);
}

void DrawRadioButton(const Rect &r, const std::string &label, const CheckState &s,
                     COLORREF background, COLORREF textBack, COLORREF textColour, const Palette &p)
{
    FillRect(r, background);
    static const char *const circle[] = {
        "....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWLH.",
        "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
        ".SDWWWWWWLH.", ".HLLWWWWLLH.", "..HHLLLLHH..", "....HHHH....",
    };
    static const char *const dot[] = {
        "............", "............", "............", "............",
        ".....XX.....", "....XXXX....", "....XXXX....", ".....XX.....",
    };
    int mx = r.x;
    // The circle is 12 pixels high, one less than kMarkSize, so it is centred by its own height.
    // The label is still placed by kMarkSize and so lines up with that of a check box.
    int my = r.y + (r.h - 12) / 2;
    COLORREF inside = (s.enabled && !s.pressed) ? p.window : p.face;
    DrawPicture(
        mx, my, circle, 12,
        {{'S', p.shadow}, {'D', p.darkShadow}, {'H', p.highlight}, {'L', p.light}, {'W', inside}});
    // Laid over the circle from the same corner: the four blank rows and the blank columns put the
    // dot in the middle four of the 12 pixels each way. A disabled button keeps its dot, in grey.
    if (s.checked)
        DrawPicture(mx, my, dot, 8, {{'X', s.enabled ? p.windowText : p.grayText}});
    DrawMarkLabel(r, label, s, textBack, textColour, p);
}

void DrawCheckBox(const Rect &r, const std::string &label, const CheckState &s, COLORREF background,
                  COLORREF textBack, COLORREF textColour, const Palette &p)
{
    FillRect(r, background);
    // In a row 20 pixels high the square starts (20 - 13) / 2 = 3 pixels down.
    Rect box{r.x, r.y + (r.h - kMarkSize) / 2, kMarkSize, kMarkSize};
    DrawSunkenEdge(box, p);
    FillRect(box.Inset(2), (s.enabled && !s.pressed) ? p.window : p.face);
    if (s.checked)
    {
        static const char *const tick[] = {
            "......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X....",
        };
        // Two pixels of edge and one of space come before the seven-pixel tick, and the same after
        // it, which makes up the 13 of the square.
        DrawPicture(box.x + 3, box.y + 3, tick, 7, {{'X', s.enabled ? p.windowText : p.grayText}});
    }
    DrawMarkLabel(r, label, s, textBack, textColour, p);
}

/* A solid triangle of a scroll bar arrow, pointing up or down, centred in r. */
static void DrawArrowGlyph(const Rect &r, bool up, COLORREF colour)
{
    SetColour(colour);
    // A 16 by 16 button gives four rows, starting at row 6. Pointing up, they grow from the single
    // pixel at x 7 to x 4 through 10. The lower limit of 1 keeps a dot visible on tiny buttons.
    int half = std::max(1, std::min(r.w, r.h) / 4); /* rows of the triangle */
    int cx = r.x + r.w / 2;
    int top = r.y + (r.h - half) / 2;
    for (int row = 0; row < half; ++row)
    {
        // Pointing down uses the same rows in reverse order, with the widest first.
        int reach = up ? row : half - 1 - row;
        fl_xyline(cx - reach - 1, top + row, cx + reach - 1);
    }
}

static void DrawArrowButton(const Rect &r, bool up, bool pressed, bool enabled, const Palette &p)
{
    FillRect(r, p.face);
    int shift = 0;
    if (pressed)
    {
        SetColour(p.shadow);
        fl_rect(r.x, r.y, r.w, r.h);
        shift = 1;
    }
    else
    {
        DrawRaisedEdge(r, p);
    }
    // Only the origin moves, so the glyph keeps its size and shifts by one pixel with a pressed
    // button.
    Rect glyph{r.x + shift, r.y + shift, r.w, r.h};
    if (enabled)
    {
        DrawArrowGlyph(glyph, up, p.buttonText);
    }
    else
    {
        // The same embossing as a disabled label: the lit copy goes first, and the shaded glyph
        // covers most of it.
        DrawArrowGlyph(Rect{glyph.x + 1, glyph.y + 1, glyph.w, glyph.h}, up, p.highlight);
        DrawArrowGlyph(glyph, up, p.shadow);
    }
}

/* The scroll bar's track: a checkerboard of the lit edge and the face, or
 * of black and the shaded edge where the mouse holds it down. */
static void DrawTrack(const Rect &r, bool pressed, const Palette &p)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    COLORREF first = pressed ? p.darkShadow : p.highlight;
    COLORREF second = pressed ? p.shadow : p.face;
    FillRect(r, second);
    SetColour(first);
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x + ((r.x + y) & 1); x < r.Right(); x += 2)
            fl_point(x, y);
}

void DrawVerticalScrollBar(const ScrollBarParts &s, const Palette &p)
{
    int trackTop = s.up.Bottom();
    int trackBottom = s.down.y;
    // A disabled bar shows one plain track even if a thumb rectangle is given. Without a thumb
    // there is no page area to show as pressed.
    bool hasThumb = s.thumb.h > 0 && s.enabled;
    if (hasThumb)
    {
        // When the thumb touches an arrow this piece has no height, and DrawTrack then draws
        // nothing.
        DrawTrack(Rect{s.bar.x, trackTop, s.bar.w, s.thumb.y - trackTop},
                  s.pressed == ScrollPart::PageUp, p);
        DrawTrack(Rect{s.bar.x, s.thumb.Bottom(), s.bar.w, trackBottom - s.thumb.Bottom()},
                  s.pressed == ScrollPart::PageDown, p);
        FillRect(s.thumb, p.face);
        DrawRaisedEdge(s.thumb, p);
    }
    else
    {
        DrawTrack(Rect{s.bar.x, trackTop, s.bar.w, trackBottom - trackTop}, false, p);
    }
    DrawArrowButton(s.up, true, s.pressed == ScrollPart::UpArrow, s.enabled, p);
    DrawArrowButton(s.down, false, s.pressed == ScrollPart::DownArrow, s.enabled, p);
}

void DrawEditText(const Rect &textRect, const EditState &s, COLORREF background,
                  COLORREF textColour, const Palette &p)
{
    FillRect(textRect, background);
    if (textRect.w <= 0 || textRect.h <= 0)
        return;
    fl_push_clip(textRect.x, textRect.y, textRect.w, textRect.h);
    const char *text = s.text.c_str();
    int size = static_cast<int>(s.text.size());
    int x0 = textRect.x - s.scrollX;
    int baseline = textRect.y + fl_height() - fl_descent();
    auto xAt = [&](int offset) {
        // Offsets outside the text are pulled to its ends before measuring. With the box at x 100,
        // a scroll of 20 and 33.6 pixels of text before the offset, the result is 80 + 34 = 114.
        offset = std::max(0, std::min(offset, size));
        return x0 + static_cast<int>(fl_width(text, offset) + 0.5);
    };

    SetColour(s.enabled ? textColour : p.grayText);
    fl_draw(text, size, x0, baseline);
    if (s.focused && s.selMax > s.selMin)
    {
        int a = xAt(s.selMin);
        int b = xAt(s.selMax);
        // The whole text has already been drawn in its plain colour. The selection paints over its
        // part and draws those bytes again in the selection colour, starting from the same
        // measured x.
        FillRect(Rect{a, textRect.y, b - a, fl_height()}, p.selection);
        SetColour(p.selectionText);
        fl_draw(text + s.selMin, s.selMax - s.selMin, a, baseline);
    }
    if (s.focused)
    {
        int cx = xAt(s.caret);
        // At the end of a text that fills the box the caret would fall just outside the clip. In a
        // box from 100 with width 50 it is held at 149. A caret scrolled out to the left is not
        // moved and stays clipped.
        if (cx >= textRect.Right())
            cx = textRect.Right() - 1;
        SetColour(p.windowText);
        fl_yxline(cx, textRect.y, textRect.y + fl_height() - 1);
    }
    fl_pop_clip();
}

/* The gap between a list item's left edge and its text. */
constexpr int kListTextIndent = 2;

void DrawListItem(const Rect &row, const std::string &text, bool selected, bool focusMark,
                  COLORREF background, COLORREF textColour, const Palette &p)
{
    FillRect(row, selected ? p.selection : background);
    fl_push_clip(row.x, row.y, row.w, row.h);
    SetColour(selected ? p.selectionText : textColour);
    // Centres the line in the row and then goes down to the baseline: with a row of 20, a font
    // height of 16 and a descent of 4 it lies 14 pixels below row.y.
    int baseline = row.y + (row.h - fl_height()) / 2 + fl_height() - fl_descent();
    // Drawn as plain text without DrawLabel, so an "&" in an item shows as it is.
    fl_draw(text.c_str(), static_cast<int>(text.size()), row.x + kListTextIndent, baseline);
    fl_pop_clip();
    if (focusMark)
        DrawFocusRect(row, selected ? p.selectionText : textColour);
}

/* Breaks a text into the lines that fit a width, at spaces where possible. */
static std::vector<std::string> WrapLines(const std::string &text, int width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    // The comparison includes the end, so an empty text still makes one pass and a trailing space
    // yields a last empty word. Either way the result has at least one line.
    while (i <= text.size())
    {
        size_t space = text.find(' ', i);
        if (space == std::string::npos)
            space = text.size();
        std::string word = text.substr(i, space - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        // A word that is too wide by itself is not split: it gets its own line and is cut by the
        // caller's clip. If "one two" fits but "one two three" does not, the lines are "one two"
        // and "three".
        if (!line.empty() && fl_width(candidate.c_str()) > width)
        {
            lines.push_back(line);
            line = word;
        }
        else
        {
            line = candidate;
        }
        i = space + 1;
    }
    lines.push_back(line);
    return lines;
}

void DrawStaticText(const Rect &r, const std::string &label, int align, bool enabled,
                    COLORREF textBack, COLORREF textColour, bool transparent, const Palette &p)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    if (!transparent)
        FillRect(r, textBack);
    fl_push_clip(r.x, r.y, r.w, r.h);
    int width = LabelWidth(label);
    if (width <= r.w)
    {
        // For r.x 10, r.w 100 and a width of 40 the text starts at 10, 40 or 70. Any positive
        // align counts as right.
        int x = align < 0 ? r.x : align == 0 ? r.x + (r.w - width) / 2 : r.Right() - width;
        DrawLabel(x, r.y, label, textColour, enabled, p);
    }
    else
    {
        int y = r.y;
        for (const std::string &line : WrapLines(StripMnemonic(label), r.w))
        {
            int w = static_cast<int>(fl_width(line.c_str()) + 0.5);
            int x = align < 0 ? r.x : align == 0 ? r.x + (r.w - w) / 2 : r.Right() - w;
            DrawLabel(x, y, line, textColour, enabled, p);
            y += LineHeight();
        }
    }
    fl_pop_clip();
}

std::vector<unsigned char> ToRgbaBytes(const std::vector<uint32_t> &pixels)
{
    std::vector<unsigned char> rgba(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        uint32_t px = pixels[i];
        // The shifts pick the bytes by value, so the result does not depend on the machine's byte
        // order: 0x80FF4020 becomes FF, 40, 20, 80.
        rgba[i * 4 + 0] = static_cast<unsigned char>(px >> 16);
        rgba[i * 4 + 1] = static_cast<unsigned char>(px >> 8);
        rgba[i * 4 + 2] = static_cast<unsigned char>(px);
        rgba[i * 4 + 3] = static_cast<unsigned char>(px >> 24);
    }
    return rgba;
}

void DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t> &pixels)
{
    // Too few pixels for the size draw nothing, since the image would read past the end of the
    // buffer. The cast makes the multiplication run in size_t instead of int.
    if (w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * h)
        return;
    std::vector<unsigned char> rgba = ToRgbaBytes(pixels);
    // The image refers to these bytes without copying them, so rgba has to live until the drawing
    // is done.
    Fl_RGB_Image image(rgba.data(), w, h, 4);
    image.draw(x, y);
}

void DrawQuestionIcon(int x, int y)
{
    /* A white speech balloon with a dark outline and a blue question mark. */
    static const char *const balloon[] = {
        "..........KKKKKKKKKKKK..........", ".......KKKWWWWWWWWWWWWKKK.......",
        ".....KKWWWWWWWWWWWWWWWWWWKK.....", "....KWWWWWWWWWWWWWWWWWWWWWWK....",
        "...KWWWWWWWWWWWWWWWWWWWWWWWWK...", "..KWWWWWWWWWWWWWWWWWWWWWWWWWWK..",
        ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK.", ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK.",
        "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWK", "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWK",
        "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWK", "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWK",
        "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWK", "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWK",
        "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWK", ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK.",
        ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK.", "..KWWWWWWWWWWWWWWWWWWWWWWWWWWK..",
        "...KWWWWWWWWWWWWWWWWWWWWWWWWK...", "....KWWWWWWWWWWWWWWWWWWWWWWK....",
        ".....KKWWWWWWWWWWWWWWWWWWKK.....", ".......KKKWWWWWWWWWWWWKKK.......",
        "........KWWWWKKKKKKKKKK.........", ".......KWWWWK...................",
        "......KWWWK.....................", ".....KWWK.......................",
        "....KWK.........................", "...KK...........................",
    };
    static const char *const mark[] = {
        "................................", "................................",
        "................................", "...........BBBBBBBBBB...........",
        "..........BBBBBBBBBBBB..........", ".........BBBB......BBBB.........",
        ".........BBB........BBB.........", "....................BBB.........",
        "...................BBBB.........", "..................BBBB..........",
        ".................BBBB...........", "................BBBB............",
        "...............BBBB.............", "...............BBB..............",
        "...............BBB..............", "................................",
        "...............BBB..............", "...............BBB..............",
        "...............BBB..............",
    };
    // The balloon must come first, as its white inside would cover the mark. Both pictures share
    // the same origin, and the counts 28 and 19 must match their rows.
    DrawPicture(x, y, balloon, 28, {{'K', RGB(0, 0, 0)}, {'W', RGB(255, 255, 255)}});
    DrawPicture(x, y, mark, 19, {{'B', RGB(0, 0, 255)}});
}

void DrawMenuBarItem(const Rect &r, const std::string &label, bool highlighted, bool enabled,
                     const Palette &p)
{
    FillRect(r, p.menu);
    int shift = 0;
    if (highlighted)
    {
        // Shade at the top left and light at the bottom right make the item look sunken by one
        // pixel, and the label moves along with it.
        DrawFrame(r, p.shadow, p.highlight);
        shift = 1;
    }
    int tx = r.x + (r.w - LabelWidth(label)) / 2 + shift;
    int ty = r.y + (r.h - LineHeight()) / 2 + shift;
    DrawLabel(tx, ty, label, p.menuText, enabled, p);
}

void DrawPopupFrame(const Rect &r, const Palette &p)
{
    FillRect(r, p.menu);
    // The lit shades are swapped compared with DrawRaisedEdge: the softer one is outside and the
    // bright one inside. In the default palette the outer lit line has the menu's own colour.
    DrawFrame(r, p.light, p.darkShadow);
    DrawFrame(r.Inset(1), p.highlight, p.shadow);
}

/* The space at a pop-up item's left (for a check mark) and at its right. */
constexpr int kPopupTextIndent = 17;
constexpr int kPopupHintMargin = 10;

void DrawPopupItem(const Rect &r, const std::string &label, bool separator, bool highlighted,
                   bool enabled, const Palette &p)
{
    if (separator)
    {
        FillRect(r, p.menu);
        // The two lines straddle the middle: in a row 8 pixels high they take rows 3 and 4.
        int y = r.y + r.h / 2 - 1;
        SetColour(p.shadow);
        fl_xyline(r.x + 1, y, r.Right() - 2);
        SetColour(p.highlight);
        fl_xyline(r.x + 1, y + 1, r.Right() - 2);
        return;
    }
    FillRect(r, highlighted ? p.selection : p.menu);
    // Only the first such code splits the label: "Open" and "Ctrl+O" come from the two sides of
    // one tab. Without one, substr takes the whole label as the left part and the right part stays
    // empty.
    size_t split = label.find_first_of("\b\t");
    std::string left = label.substr(0, split);
    std::string right = split == std::string::npos ? std::string() : label.substr(split + 1);
    COLORREF colour = highlighted ? p.selectionText : p.menuText;
    int ty = r.y + (r.h - LineHeight()) / 2;
    // Passing true for enabled makes DrawLabel use the grey given here. With false it would ignore
    // the colour and add the lit copy.
    if (!enabled && highlighted)
    {
        /* A greyed item under the highlight shows flat grey, not embossed. */
        DrawLabel(r.x + kPopupTextIndent, ty, left, p.grayText, true, p);
        if (!right.empty())
            DrawLabel(r.Right() - kPopupHintMargin - LabelWidth(right), ty, right, p.grayText, true,
                      p);
        return;
    }
    DrawLabel(r.x + kPopupTextIndent, ty, left, colour, enabled, p);
    if (!right.empty())
        DrawLabel(r.Right() - kPopupHintMargin - LabelWidth(right), ty, right, colour, enabled, p);
}

} // namespace fltkfe
