/*
 * Paints buttons, group boxes, edit text, list rows, scroll bars, menus and caption boxes onto the
 * surface held in a Look, which also brings the palette, the sizes, the font's measures and a
 * store of pictures. The drawing is built in layers: filled rectangles make lines, lines make
 * frames, and pairs of frames make the raised and sunken edges of the controls. Labels are split
 * into plain text and the place of their underlined character, and the same stripped text serves
 * for measuring and drawing. Round or slanted shapes are made as pictures, from rows of letters at
 * the classic size and from geometry at other sizes. What is painted later covers what came
 * before, so the order of the calls within a control matters.
 */
#include "classic.h"

#include "core/core.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace look
{

// Both ends are part of the line and may come in either order: from 5 to 2 fills four pixels
// starting at 2. The thickness grows downwards from y, so a line along a bottom edge has to start
// one thickness above it.
void HorizontalLine(const Look &g, int x0, int x1, int y, COLORREF colour)
{
    int left = std::min(x0, x1);
    int right = std::max(x0, x1);
    g.surface.Fill(Rect{left, y, right - left + 1, g.sizes.line}, colour);
}

// Like the horizontal line, with both ends included; the thickness grows to the right of x.
void VerticalLine(const Look &g, int x, int y0, int y1, COLORREF colour)
{
    int top = std::min(y0, y1);
    int bottom = std::max(y0, y1);
    g.surface.Fill(Rect{x, top, g.sizes.line, bottom - top + 1}, colour);
}

void DrawRectOutline(const Look &g, const Rect &r, COLORREF colour)
{
    if (IsEmpty(r))
        return;
    int t = g.sizes.line;
    HorizontalLine(g, r.x, Right(r) - 1, r.y, colour);
    HorizontalLine(g, r.x, Right(r) - 1, Bottom(r) - t, colour);
    VerticalLine(g, r.x, r.y, Bottom(r) - 1, colour);
    VerticalLine(g, Right(r) - t, r.y, Bottom(r) - 1, colour);
}

// The top and left lines stop one thickness short, which gives the top right and bottom left
// corners to the second colour. In a 10 x 10 rectangle with lines of 1, the top runs over columns
// 0 to 8 and the right side takes column 9 at full height.
void DrawFrame(const Look &g, const Rect &r, COLORREF topLeft, COLORREF bottomRight)
{
    if (IsEmpty(r))
        return;
    int t = g.sizes.line;
    HorizontalLine(g, r.x, Right(r) - 1 - t, r.y, topLeft);
    VerticalLine(g, r.x, r.y, Bottom(r) - 1 - t, topLeft);
    HorizontalLine(g, r.x, Right(r) - 1, Bottom(r) - t, bottomRight);
    VerticalLine(g, Right(r) - t, r.y, Bottom(r) - 1, bottomRight);
}

// Two nested frames, light at the top left and dark at the bottom right. Together they are two
// lines deep, and they leave the inside unpainted, so the caller fills the face itself.
void DrawRaisedEdge(const Look &g, const Rect &r)
{
    const Palette &p = g.palette;
    DrawFrame(g, r, p.highlight, p.darkShadow);
    DrawFrame(g, Inset(r, g.sizes.line), p.light, p.shadow);
}

// The raised edge with light and dark exchanged, and the darkest colour on the inner frame.
void DrawSunkenEdge(const Look &g, const Rect &r)
{
    const Palette &p = g.palette;
    DrawFrame(g, r, p.shadow, p.highlight);
    DrawFrame(g, Inset(r, g.sizes.line), p.darkShadow, p.light);
}

// A shadow outline one line smaller than r, with a highlight one line down and to the right of it.
// For 10 x 10 and lines of 1, the shadow stands at 0 and 8, and the highlight at 1 inside it and
// at 9 outside it.
void DrawEtchedFrame(const Look &g, const Rect &r)
{
    int t = g.sizes.line;
    // Below two lines in either direction there is no room for both the shadow and its highlight.
    if (r.width < 2 * t || r.height < 2 * t)
        return;
    const Palette &p = g.palette;
    DrawRectOutline(g, Rect{r.x, r.y, r.width - t, r.height - t}, p.shadow);
    HorizontalLine(g, r.x + t, Right(r) - 1 - 2 * t, r.y + t, p.highlight);
    VerticalLine(g, r.x + t, r.y + t, Bottom(r) - 1 - 2 * t, p.highlight);
    HorizontalLine(g, r.x, Right(r) - 1, Bottom(r) - t, p.highlight);
    VerticalLine(g, Right(r) - t, r.y, Bottom(r) - 1, p.highlight);
}

void DrawFocusRect(const Look &g, const Rect &r, COLORREF colour, int originX, int originY)
{
    if (IsEmpty(r))
        return;
    /* Dots of half a step, on the odd places of a grid of them that starts
     * at the control's corner, as a pattern aligned to the control's own
     * window puts them. */
    int dot = std::max(1, g.sizes.focusDotStep / 2);
    // Division that rounds down for negative distances too. With dots of 2, the distances -2 and
    // -1 fall in cell -1, and 0 and 1 in cell 0; plain division would put -1 in cell 0 and break
    // the pattern at the origin.
    auto cell = [dot](int d) { return d >= 0 ? d / dot : -((-d + dot - 1) / dot); };
    // Neighbouring cells differ by one in their sum, so taking the odd sums gives a checkerboard
    // whose phase depends on the origin and not on the rectangle.
    auto lit = [&](int x, int y) { return ((cell(x - originX) + cell(y - originY)) & 1) != 0; };
    auto point = [&](int x, int y) { g.surface.Fill(Rect{x, y, 1, 1}, colour); };
    // The top and bottom bands, each one dot thick and drawn from the outside inwards. The test of
    // bottom against top keeps the two from crossing in a very low rectangle.
    for (int i = 0; i < dot; ++i)
    {
        int top = r.y + i;
        int bottom = Bottom(r) - 1 - i;
        for (int x = r.x; x < Right(r); ++x)
        {
            if (lit(x, top))
                point(x, top);
            if (bottom > top && lit(x, bottom))
                point(x, bottom);
        }
    }
    // The side bands leave out the rows that the top and bottom bands have already covered.
    for (int y = r.y + dot; y < Bottom(r) - dot; ++y)
    {
        for (int i = 0; i < dot; ++i)
        {
            int left = r.x + i;
            int right = Right(r) - 1 - i;
            if (lit(left, y))
                point(left, y);
            if (right > left && lit(right, y))
                point(right, y);
        }
    }
}

// A single "&" is dropped, also at the end of the label, and a pair becomes one plain "&": "Save
// && &Exit" gives "Save & Exit". FindMnemonic reads the marks by the same rules, and the two must
// stay in step, because its offsets point into this result.
std::string StripMnemonic(std::string_view label)
{
    std::string out;
    out.reserve(label.size());
    for (size_t i = 0; i < label.size(); ++i)
    {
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
    // A continuation byte, 0x80 to 0xBF, counts as a character of one byte here, so a malformed
    // label still gets a length.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

// The offset counts bytes of the stripped text, not of the label. In "A&&B&Cd" the letter C
// follows the three bytes "A&B", so its place is offset 3, length 1. The first single mark counts
// and later ones are passed over; an offset below zero means that none was found.
MnemonicPlace FindMnemonic(std::string_view label)
{
    MnemonicPlace place;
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
            if (i + 1 < label.size() && place.offset < 0)
            {
                place.offset = offset;
                // The length is held to the bytes that are left, so a multi-byte character cut off
                // at the end of the label does not reach past it.
                place.length = std::min<int>(Utf8Length(static_cast<unsigned char>(label[i + 1])),
                                             static_cast<int>(label.size() - i - 1));
            }
            continue;
        }
        ++offset;
    }
    return place;
}

// Measured without the marks, so that centring and clipping agree with what DrawLabel paints.
int LabelWidth(const Look &g, std::string_view label)
{
    return g.surface.Measure(StripMnemonic(label));
}

// Takes y as the top of the line and moves down by the font's ascent to the baseline. The text has
// to be stripped already, since the place of the mnemonic is counted in it.
static void DrawLabelOnce(const Look &g, int x, int y, const std::string &text,
                          const MnemonicPlace &mnemonic, COLORREF colour)
{
    int baseline = y + g.font.ascent;
    g.surface.DrawText(x, baseline, text, colour);
    if (mnemonic.offset >= 0)
    {
        std::string_view run(text);
        int before = g.surface.Measure(run.substr(0, static_cast<size_t>(mnemonic.offset)));
        int width = g.surface.Measure(
            run.substr(static_cast<size_t>(mnemonic.offset), static_cast<size_t>(mnemonic.length)));
        /* Under the character's ink: its advance less the gap after it. */
        int x0 = x + before;
        // The last column is included: a character 7 wide with lines of 1 gets an underline of 6
        // pixels.
        int x1 = x + before + width - 1 - g.sizes.line;
        // HorizontalLine accepts its ends in either order, so without this test a very narrow
        // character would get a line running backwards.
        if (x1 >= x0)
            HorizontalLine(g, x0, x1, baseline + 1, colour);
    }
}

// A greyed label is embossed: a highlight copy one line down and to the right, then the grey text
// over it. The order matters, since the grey has to cover the highlight where they overlap, and
// the colour passed in is not used then. The width returned is that of the text alone, without the
// shift.
int DrawLabel(const Look &g, int x, int y, std::string_view label, COLORREF colour, bool enabled)
{
    std::string text = StripMnemonic(label);
    MnemonicPlace mnemonic = FindMnemonic(label);
    if (enabled)
    {
        DrawLabelOnce(g, x, y, text, mnemonic, colour);
    }
    else
    {
        int d = g.sizes.line;
        DrawLabelOnce(g, x + d, y + d, text, mnemonic, g.palette.highlight);
        DrawLabelOnce(g, x, y, text, mnemonic, g.palette.grayText);
    }
    return g.surface.Measure(text);
}

void DrawPushButton(const Look &g, const Rect &r, std::string_view label, const PushButtonState &s)
{
    if (IsEmpty(r))
        return;
    const Palette &p = g.palette;
    const Sizes &z = g.sizes;
    Rect inner = r;
    // A default or pressed button gets a dark outline, and everything inside moves in by one line
    // to make room for it.
    bool framed = s.isDefault || s.pressed;
    if (framed)
    {
        DrawRectOutline(g, r, p.windowFrame);
        inner = Inset(r, z.line);
    }
    g.surface.Fill(inner, p.face);
    // A pressed button shows one flat shadow line in place of the raised edge.
    if (s.pressed)
        DrawRectOutline(g, inner, p.shadow);
    else
        DrawRaisedEdge(g, inner);

    {
        // The block ends the life of the clip before the focus mark is drawn. A label too wide for
        // the button gets a start left of the face and is cut on both sides.
        ClipScope clip(g.surface, Inset(inner, z.edge));
        int shift = s.pressed ? z.line : 0;
        // Centred on the whole button and not on the inner rectangle, so the label stays in place
        // when the button becomes the default; only pressing moves it, by one line each way.
        int tx = r.x + (r.width - LabelWidth(g, label)) / 2 + shift;
        int ty = r.y + (r.height - g.font.lineHeight) / 2 + shift;
        DrawLabel(g, tx, ty, label, p.buttonText, s.enabled);
    }

    // Also measured from the outer rectangle, so the dots do not move when the dark outline comes
    // or goes.
    if (s.focused)
        DrawFocusRect(g, Inset(r, z.edge + z.line), Inverse(p.face), r.x, r.y);
}

void DrawGroupBox(const Look &g, const Rect &r, std::string_view label, bool enabled,
                  COLORREF textBack, COLORREF textColour)
{
    const Sizes &z = g.sizes;
    int lineHeight = g.font.lineHeight;
    // The frame's top line runs through the middle of the caption: with a line height of 13 and
    // lines of 1, it starts 5 pixels below the top of r.
    int top = r.y + lineHeight / 2 - z.line;
    DrawEtchedFrame(g, Rect{r.x, top, r.width, Bottom(r) - top});
    if (StripMnemonic(label).empty())
        return;
    // A long caption is cut so that an indent remains at both ends of the frame.
    int width = std::min(LabelWidth(g, label), r.width - 2 * z.groupCaptionIndent);
    if (width <= 0)
        return;
    int tx = r.x + z.groupCaptionIndent;
    Rect back{tx - z.groupCaptionPad, r.y, width + 2 * z.groupCaptionPad, lineHeight};
    // Painted after the frame, to break its top line behind the caption; the padding leaves a
    // small gap on either side of the text.
    g.surface.Fill(back, textBack);
    ClipScope clip(g.surface, back);
    DrawLabel(g, tx, r.y, label, textColour, enabled);
}

/* Draws a picture at x, y: made once for its name, size and colours. */
static void DrawPicture(const Look &g, int x, int y, const char *name, int width, int height,
                        const std::vector<Shade> &shades, const std::function<Image()> &draw)
{
    // The picture is looked up by name, size and shades, so a shape that looks different needs a
    // difference in at least one of them. It is then drawn at the size the picture itself has,
    // which may be less than the size asked for.
    const Image &image = g.pictures.Get(name, width, height, shades, draw);
    if (image.width > 0 && image.height > 0)
        g.surface.DrawImage(x, y, image.width, image.height, image.pixels.data());
}

/* A picture of size width x height drawn from a shape: colourAt gives the
 * colour (or 0 for none) at a point of the design, whose whole is
 * designWidth x designHeight units. Each pixel is the colour at its centre;
 * smooth pictures (icons) average a grid of samples instead. */
static Image FromShape(int width, int height, double designWidth, double designHeight, bool smooth,
                       const std::function<uint32_t(double, double)> &colourAt)
{
    Image image;
    image.width = width;
    image.height = height;
    // Zero is a fully transparent pixel, so points that the shape does not cover need no further
    // work.
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    // Sixteen samples to a pixel for smooth pictures, or one at its centre.
    const int n = smooth ? 4 : 1;
    double sx = designWidth / width, sy = designHeight / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            unsigned a = 0, r = 0, gr = 0, b = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    // Samples lie in the middle of their part of the pixel, scaled to design
                    // units. Drawing a design of 32 units at 64 pixels without smoothing, pixel 0
                    // is sampled at 0.5 * 0.5 = 0.25.
                    uint32_t c = colourAt((x + (i + 0.5) / n) * sx, (y + (j + 0.5) / n) * sy);
                    if (c >> 24)
                    {
                        a += 255;
                        r += (c >> 16) & 0xFF;
                        gr += (c >> 8) & 0xFF;
                        b += c & 0xFF;
                    }
                }
            if (a == 0)
                continue;
            // The colour is averaged over the covered samples alone, so that empty ones do not
            // darken an edge, while the alpha is taken over all of them. With 4 of 16 samples
            // covered, a is 1020, the colours are divided by 4 and the alpha is 1020 / 16 = 63.
            unsigned k = a / 255; /* samples covered */
            unsigned alpha = a / static_cast<unsigned>(n * n);
            image.pixels[static_cast<size_t>(y) * width + x] =
                (alpha << 24) | ((r / k) << 16) | ((gr / k) << 8) | (b / k);
        }
    return image;
}

// Each channel is turned over on its own, 192 to 63 for example; the focus marks use it to stand
// out from the colour they lie on.
COLORREF Inverse(COLORREF colour)
{
    return RGB(255 - GetRValue(colour), 255 - GetGValue(colour), 255 - GetBValue(colour));
}

// Shared by radio buttons and check boxes: the label starts to the right of the mark and is
// centred on the height. Where the mark leaves no width for text, neither the label nor the focus
// mark is drawn.
static void DrawMarkLabel(const Look &g, const Rect &r, std::string_view label, const CheckState &s,
                          COLORREF textBack, COLORREF textColour)
{
    const Sizes &z = g.sizes;
    int lineHeight = g.font.lineHeight;
    int tx = r.x + z.markSize + z.labelGap;
    int ty = r.y + (r.height - lineHeight) / 2;
    int width = std::min(LabelWidth(g, label), Right(r) - tx);
    if (width <= 0)
        return;
    {
        ClipScope clip(g.surface, Rect{tx, r.y, Right(r) - tx, r.height});
        // Only the text's own width is filled, so the control's background shows to the right of a
        // short label.
        g.surface.Fill(Rect{tx, ty, width, lineHeight}, textBack);
        DrawLabel(g, tx, ty, label, textColour, s.enabled);
    }
    if (s.focused)
    {
        /* Around the text, two pixels above and below it, within the control. */
        ClipScope clip(g.surface, r);
        // A label 40 wide and 13 high with lines of 1 gives a rectangle of 42 x 17. The clip to
        // the control cuts off what does not fit in a low one.
        DrawFocusRect(
            g, Rect{tx - z.line, ty - 2 * z.line, width + 2 * z.line, lineHeight + 4 * z.line},
            Inverse(textBack), r.x, r.y);
    }
}

/* The classic pictures at their own size; other sizes are drawn from shapes. */
static const char *const kRadioCircle[] = {
    "....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWLH.", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
    "SDWWWWWWWWLH", "SDWWWWWWWWLH", ".SDWWWWWWLH.", ".HLLWWWWLLH.", "..HHLLLLHH..", "....HHHH....",
};
// Eight rows are enough, because nothing is drawn below the dot; the number of rows is passed
// along when the picture is made.
static const char *const kRadioDot[] = {
    "............", "............", "............", "............",
    ".....XX.....", "....XXXX....", "....XXXX....", ".....XX.....",
};
static const char *const kTick[] = {
    "......X", ".....XX", "....XXX", "X..XXX.", "XXXXX..", "XXXX...", ".XX....",
};
// The sides of the drawings above in pixels. They decide when the rows are used in place of a
// shape, so they have to change together with the drawings.
constexpr int kRadioSize = 12;
constexpr int kTickSize = 7;

/* Where the mark of a radio button or a check box stands in its rectangle:
 * centred on the height, a pixel up. */
static int MarkTop(const Look &g, const Rect &r)
{
    // With a height of 20, a mark of 13 and lines of 1, the mark starts at 7 / 2 - 1 = 2. In a
    // control lower than its mark the sum turns negative, and the mark is held at the top.
    return std::max(r.y, r.y + (r.height - g.sizes.markSize) / 2 - g.sizes.line);
}

void DrawRadioButton(const Look &g, const Rect &r, std::string_view label, const CheckState &s,
                     COLORREF background, COLORREF textBack, COLORREF textColour)
{
    const Palette &p = g.palette;
    const int d = g.sizes.radioSize;
    const double t = g.sizes.line;
    // The circle's picture is transparent at its corners, so the background has to be there first.
    g.surface.Fill(r, background);
    // The circle stands one line in and one line down from where a check box has its corner.
    int mx = r.x + g.sizes.line;
    int my = MarkTop(g, r) + g.sizes.line;
    // A disabled or pressed button shows the face colour inside. The colour is one of the shades,
    // so each look gets its own picture.
    COLORREF inside = (s.enabled && !s.pressed) ? p.window : p.face;
    std::vector<Shade> ring{
        {'S', p.shadow}, {'D', p.darkShadow}, {'H', p.highlight}, {'L', p.light}, {'W', inside}};
    DrawPicture(g, mx, my, "radio", d, d, ring, [&] {
        if (d == kRadioSize)
            return FromRows(kRadioCircle, kRadioSize, ring);
        /* Two rings a line wide, shaded top-left and lit bottom-right. */
        return FromShape(d, d, d, d, false, [&](double x, double y) -> uint32_t {
            // The shape is split along the diagonal from bottom left to top right: points below it
            // are lit, points above it shaded. With d = 24 and lines of 2, the outer ring covers
            // radii from 10 to 12, the inner one from 8 to 10, and the rest is the inside.
            double dx = x - d / 2.0, dy = y - d / 2.0;
            double radius = std::sqrt(dx * dx + dy * dy);
            bool lit = dx + dy >= 0;
            if (radius >= d / 2.0)
                return 0;
            if (radius >= d / 2.0 - t)
                return Opaque(lit ? p.highlight : p.shadow);
            if (radius >= d / 2.0 - 2 * t)
                return Opaque(lit ? p.light : p.darkShadow);
            return Opaque(inside);
        });
    });
    if (s.checked)
    {
        std::vector<Shade> dot{{'X', s.enabled ? p.windowText : p.grayText}};
        /* A dot a third of the circle across, as even or odd as the circle. */
        int across = static_cast<int>(std::lround(d / 3.0));
        // If circle and dot differed by an odd number, the dot could not be centred on whole
        // pixels. For d = 16 a third rounds to 5, which leaves 11, so the dot becomes 6 across.
        if ((d - across) % 2)
            ++across;
        // The dot is a picture of its own laid over the ring from the same corner, so the ring
        // needs no second version for the checked state.
        DrawPicture(g, mx, my, "radio dot", d, d, dot, [&] {
            if (d == kRadioSize)
                return FromRows(kRadioDot, 8, dot);
            return FromShape(d, d, d, d, false, [&](double x, double y) -> uint32_t {
                double dx = x - d / 2.0, dy = y - d / 2.0;
                return dx * dx + dy * dy < across * across / 4.0 ? Opaque(dot[0].colour) : 0;
            });
        });
    }
    DrawMarkLabel(g, r, label, s, textBack, textColour);
}

void DrawCheckBox(const Look &g, const Rect &r, std::string_view label, const CheckState &s,
                  COLORREF background, COLORREF textBack, COLORREF textColour)
{
    const Palette &p = g.palette;
    const Sizes &z = g.sizes;
    g.surface.Fill(r, background);
    // The sunken edge is drawn around the box first, and the fill below covers only what lies
    // inside it.
    Rect box{r.x, MarkTop(g, r), z.markSize, z.markSize};
    DrawSunkenEdge(g, box);
    g.surface.Fill(Inset(box, z.edge), (s.enabled && !s.pressed) ? p.window : p.face);
    if (s.checked)
    {
        std::vector<Shade> ink{{'X', s.enabled ? p.windowText : p.grayText}};
        // The tick grows with the scale and is at least one pixel: 7 at scale 1, and 10.5 rounded
        // up to 11 at scale 1.5.
        int side = std::max(1, static_cast<int>(std::lround(kTickSize * z.scale)));
        int inset = (z.markSize - side) / 2;
        DrawPicture(g, box.x + inset, box.y + inset, "tick", side, side, ink, [&] {
            if (side == kTickSize)
                return FromRows(kTick, kTickSize, ink);
            /* A stroke three units high: down to the third column, then up
             * to the top right corner. */
            return FromShape(side, side, kTickSize, kTickSize, false,
                             [&](double x, double y) -> uint32_t {
                                 // Half a unit is taken off so that whole numbers stand for the
                                 // rows and columns of the classic drawing.
                                 double u = x - 0.5, v = y - 0.5;
                                 // The upper edge of the stroke in each column: 3 in column 0, 4
                                 // in columns 1 and 2, then rising to 0 in column 6. The stroke
                                 // covers three rows from there, so column 0 has rows 3 to 5 and
                                 // column 6 rows 0 to 2.
                                 double top = std::min(3 + u, 6 - u);
                                 return v >= top - 0.5 && v < top + 2.5 ? Opaque(ink[0].colour) : 0;
                             });
        });
    }
    DrawMarkLabel(g, r, label, s, textBack, textColour);
}

/* A solid triangle of a scroll bar arrow, pointing up or down, centred in
 * r; its size follows the button's. */
static void DrawArrowGlyph(const Look &g, const Rect &r, bool up, COLORREF colour)
{
    // A 16 x 16 button gives four rows, 1, 3, 5 and 7 pixels wide from the tip to the base.
    int half = std::max(1, std::min(r.width, r.height) / 4); /* rows of the triangle */
    int cx = r.x + r.width / 2;
    int top = r.y + (r.height - half) / 2;
    for (int row = 0; row < half; ++row)
    {
        int reach = up ? row : half - 1 - row;
        // Each row has an odd width around column cx - 1, the left one of the two middle columns
        // when the button's width is even.
        g.surface.Fill(Rect{cx - reach - 1, top + row, 2 * reach + 1, 1}, colour);
    }
}

// Pressed, the button gets a flat outline and its arrow moves by one line. Disabled, the arrow is
// embossed: first a highlight copy one line off, then the shadow copy over it.
static void DrawArrowButton(const Look &g, const Rect &r, bool up, bool pressed, bool enabled)
{
    const Palette &p = g.palette;
    int d = g.sizes.line;
    g.surface.Fill(r, p.face);
    int shift = 0;
    if (pressed)
    {
        DrawRectOutline(g, r, p.shadow);
        shift = d;
    }
    else
    {
        DrawRaisedEdge(g, r);
    }
    Rect glyph{r.x + shift, r.y + shift, r.width, r.height};
    if (enabled)
    {
        DrawArrowGlyph(g, glyph, up, p.buttonText);
    }
    else
    {
        DrawArrowGlyph(g, Rect{glyph.x + d, glyph.y + d, glyph.width, glyph.height}, up,
                       p.highlight);
        DrawArrowGlyph(g, glyph, up, p.shadow);
    }
}

/* The scroll bar's track: a checkerboard of the lit edge and the face, or
 * of black and the shaded edge where the mouse holds it down. */
static void DrawTrack(const Look &g, const Rect &r, bool pressed)
{
    // The stretch between an arrow button and a thumb that touches it has no height.
    if (IsEmpty(r))
        return;
    const Palette &p = g.palette;
    COLORREF first = pressed ? p.darkShadow : p.highlight;
    COLORREF second = pressed ? p.shadow : p.face;
    g.surface.Fill(r, second);
    // Each row starts on the pixel where x + y is even: with r.x = 5, row 2 starts at 6 and row 3
    // at 5. The pattern is thus tied to the surface, and the pieces above and below the thumb
    // match wherever the thumb stands.
    for (int y = r.y; y < Bottom(r); ++y)
        for (int x = r.x + ((r.x + y) & 1); x < Right(r); x += 2)
            g.surface.Fill(Rect{x, y, 1, 1}, first);
}

void DrawVerticalScrollBar(const Look &g, const ScrollBarParts &s)
{
    int trackTop = Bottom(s.up);
    int trackBottom = s.down.y;
    // Without a thumb, or when disabled, the track is one plain piece that does not show as
    // pressed.
    bool hasThumb = s.thumb.height > 0 && s.enabled;
    if (hasThumb)
    {
        // The two pieces of track on either side of the thumb are painted apart, so that just the
        // one held down turns dark.
        DrawTrack(g, Rect{s.bar.x, trackTop, s.bar.width, s.thumb.y - trackTop},
                  s.pressed == ScrollPart::PageUp);
        DrawTrack(g, Rect{s.bar.x, Bottom(s.thumb), s.bar.width, trackBottom - Bottom(s.thumb)},
                  s.pressed == ScrollPart::PageDown);
        g.surface.Fill(s.thumb, g.palette.face);
        DrawRaisedEdge(g, s.thumb);
    }
    else
    {
        DrawTrack(g, Rect{s.bar.x, trackTop, s.bar.width, trackBottom - trackTop}, false);
    }
    DrawArrowButton(g, s.up, true, s.pressed == ScrollPart::UpArrow, s.enabled);
    DrawArrowButton(g, s.down, false, s.pressed == ScrollPart::DownArrow, s.enabled);
}

// The text is painted whole in its normal colour, then the selection is filled over it and the
// selected part painted again, and the caret comes last. Selection and caret show only while the
// box has the focus.
void DrawEditText(const Look &g, const Rect &textRect, const EditState &s, COLORREF background,
                  COLORREF textColour)
{
    const Palette &p = g.palette;
    g.surface.Fill(textRect, background);
    if (IsEmpty(textRect))
        return;
    ClipScope clip(g.surface, textRect);
    std::string_view text(s.text);
    int size = static_cast<int>(text.size());
    // Offsets are in bytes of the text. Those outside it move to the nearest end, which keeps the
    // substr calls below within range.
    auto clamp = [size](int offset) { return std::max(0, std::min(offset, size)); };
    // Scrolling moves the text's origin to the left, out of the clip, and the positions of
    // selection and caret follow from it.
    int x0 = textRect.x - s.scrollX;
    int baseline = textRect.y + g.font.ascent;
    int lineHeight = g.font.lineHeight;
    auto xAt = [&](int offset) {
        return x0 + g.surface.Measure(text.substr(0, static_cast<size_t>(clamp(offset))));
    };

    g.surface.DrawText(x0, baseline, text, s.enabled ? textColour : p.grayText);
    int selMin = clamp(s.selMin);
    int selMax = clamp(s.selMax);
    if (s.focused && selMax > selMin)
    {
        int a = xAt(selMin);
        int b = xAt(selMax);
        g.surface.Fill(Rect{a, textRect.y, b - a, lineHeight}, p.selection);
        g.surface.DrawText(
            a, baseline,
            text.substr(static_cast<size_t>(selMin), static_cast<size_t>(selMax - selMin)),
            p.selectionText);
    }
    if (s.focused)
    {
        // A caret behind text that just fills the box would fall outside the clip, so it is pulled
        // back to the last line's width: with the right edge at 100 and lines of 1, to column 99.
        int cx = xAt(s.caret);
        if (cx >= Right(textRect))
            cx = Right(textRect) - g.sizes.line;
        /* A line's height, from a pixel below the text's top. */
        int top = textRect.y + g.sizes.line;
        VerticalLine(g, cx, top, top + lineHeight - 1, p.windowText);
    }
}

void DrawListItem(const Look &g, const Rect &row, std::string_view text, bool selected,
                  bool focusMark, COLORREF background, COLORREF textColour, int listTop)
{
    const Palette &p = g.palette;
    g.surface.Fill(row, selected ? p.selection : background);
    {
        ClipScope clip(g.surface, row);
        // Half the spare height, then the ascent, puts the line in the middle of the row.
        int baseline = row.y + (row.height - g.font.lineHeight) / 2 + g.font.ascent;
        g.surface.DrawText(row.x + g.sizes.listTextIndent, baseline, text,
                           selected ? p.selectionText : textColour);
    }
    // The pattern of dots is counted from the top of the list, not of the row, so it keeps its
    // phase from row to row. Its colour is the inverse of the row's actual fill; a row can carry
    // the mark without being selected.
    if (focusMark)
        DrawFocusRect(g, row, Inverse(selected ? p.selection : background), row.x, listTop);
}

void DrawStaticText(const Look &g, const Rect &r, std::string_view label, int align, bool enabled,
                    COLORREF textBack, COLORREF textColour, bool transparent, int tabStop)
{
    if (IsEmpty(r))
        return;
    if (!transparent)
        g.surface.Fill(r, textBack);
    ClipScope clip(g.surface, r);
    auto left = [&](int w) {
        return align < 0 ? r.x : align == 0 ? r.x + (r.width - w) / 2 : Right(r) - w;
    };
    /* broken into lines as the core lays the text out: the lines keep their
     * "&" marks, and are measured without them */
    auto run = [&](std::string_view text) { return LabelWidth(g, text); };
    // The same measure breaks the lines and aligns them, so a line with tabs is placed by its
    // expanded width.
    auto measure = [&](std::string_view line) { return core::ExpandedWidth(line, tabStop, run); };
    int y = r.y;
    for (const core::LineSpan &line : core::BreakIntoLines(label, r.width, measure))
    {
        std::string_view text = label.substr(line.start, line.length);
        int x = left(measure(text));
        /* each run between tabs from its stop, counted from the line's start */
        int at = 0;
        size_t from = 0;
        // With no tab stops set, or no tab in the line, the loop does not run and the call after
        // it draws the line whole.
        for (size_t tab = tabStop > 0 ? text.find('\t') : std::string_view::npos;
             tab != std::string_view::npos; tab = text.find('\t', from))
        {
            std::string_view piece = text.substr(from, tab - from);
            // Each piece is a label of its own, so its "&" marks are read separately from those of
            // the other pieces.
            DrawLabel(g, x + at, y, piece, textColour, enabled);
            // The width so far, including this piece, decides at which stop the next piece begins.
            at = core::NextTabStop(at + run(piece), tabStop);
            from = tab + 1;
        }
        DrawLabel(g, x + at, y, text.substr(from), textColour, enabled);
        y += g.font.lineHeight;
    }
}

constexpr int kIconSize = 32;

/* The question icon's design, 32 units square: a balloon (an ellipse and
 * its tail towards the bottom left) with a one-unit outline, and a question
 * mark (an arc, a stroke down to the stem, the stem and the dot). */
static bool InBalloon(double x, double y)
{
    // The ellipse has its centre at (16, 11) and half axes of 16 and 11, so it spans the full
    // width and the top 22 units.
    double ex = (x - 16) / 16, ey = (y - 11) / 11;
    if (ex * ex + ey * ey <= 1)
        return true;
    /* The tail: a triangle (8, 20), (14, 20), (3, 28). */
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    // A point is in the triangle when it lies on the same side of all three edges; points on an
    // edge count as inside. For (8, 22) the values are 12, 26 and 10, so it belongs to the tail.
    double a = side(8, 20, 14, 20, x, y), b = side(14, 20, 3, 28, x, y),
           c = side(3, 28, 8, 20, x, y);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

static bool InQuestionMark(double x, double y)
{
    double dx = x - 16, dy = y - 8.5;
    double radius = std::sqrt(dx * dx + dy * dy);
    // A ring three units thick around (16, 8.5), of which the upper part is kept and, on the
    // right, a little more, down to 9. This leaves the hook open at the lower left.
    if (radius >= 3.5 && radius <= 6.5 && (y <= 7 || (x > 16 && y <= 9)))
        return true;
    /* From the arc's right end down to the stem, three units wide. */
    double sx = 16.5 - 20.5, sy = 13 - 8.5;
    // How far along the stroke the point's nearest place lies, held between 0 at the arc and 1 at
    // the stem, so that both ends come out round. The point is ink within 1.6 units of that place.
    double k =
        std::max(0.0, std::min(1.0, ((x - 20.5) * sx + (y - 8.5) * sy) / (sx * sx + sy * sy)));
    double ox = x - (20.5 + k * sx), oy = y - (8.5 + k * sy);
    if (ox * ox + oy * oy <= 1.6 * 1.6)
        return true;
    // The stem and the dot share the columns 15 to 18, with a gap of one unit between them from 15
    // to 16.
    return (x >= 15 && x < 18 && y >= 12.5 && y < 15) || (x >= 15 && x < 18 && y >= 16 && y < 19);
}

static uint32_t QuestionAt(double x, double y, const std::vector<Shade> &shades)
{
    // The shades are taken by position, outline, fill and mark, so the list in DrawQuestionIcon
    // must keep that order. The mark is tested first because it lies on top.
    if (InQuestionMark(x, y))
        return Opaque(shades[2].colour);
    if (!InBalloon(x, y))
        return 0;
    // A point inside the balloon belongs to the outline if a step of one unit in some direction
    // leaves the balloon; the outline therefore lies within the shape and does not widen it.
    for (double ox : {-1.0, 0.0, 1.0})
        for (double oy : {-1.0, 0.0, 1.0})
            if (!InBalloon(x + ox, y + oy))
                return Opaque(shades[0].colour);
    return Opaque(shades[1].colour);
}

void DrawQuestionIcon(const Look &g, int x, int y)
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
    const std::vector<Shade> shades{
        {'K', RGB(0, 0, 0)}, {'W', RGB(255, 255, 255)}, {'B', RGB(0, 0, 255)}};
    const int side = g.sizes.iconSize;
    DrawPicture(g, x, y, "question", side, side, shades, [&] {
        if (side == kIconSize)
        {
            Image image = FromRows(balloon, 28, shades);
            Image ink = FromRows(mark, 19, shades);
            image.height = kIconSize;
            // The balloon has 28 rows. The pixels are stored row by row, so lengthening the array
            // adds empty rows at the bottom and moves nothing.
            image.pixels.resize(static_cast<size_t>(kIconSize) * kIconSize, 0);
            // Both drawings are 32 wide, so the same index is the same place in each; the mark
            // replaces the balloon where it has ink.
            for (size_t k = 0; k < ink.pixels.size(); ++k)
                if (ink.pixels[k])
                    image.pixels[k] = ink.pixels[k];
            return image;
        }
        return FromShape(side, side, kIconSize, kIconSize, true,
                         [&](double px, double py) { return QuestionAt(px, py, shades); });
    });
}

void DrawMenuBarItem(const Look &g, const Rect &r, std::string_view label, bool highlighted,
                     bool enabled)
{
    const Palette &p = g.palette;
    g.surface.Fill(r, p.menu);
    // The highlighted item is sunk by a single frame, not by the double edge of a button.
    if (highlighted)
        DrawFrame(g, r, p.shadow, p.highlight);
    /* The text stays where it is, open or not. */
    int tx = r.x + (r.width - LabelWidth(g, label)) / 2;
    int ty = r.y + (r.height - g.font.lineHeight) / 2;
    DrawLabel(g, tx, ty, label, p.menuText, enabled);
}

void DrawPopupFrame(const Look &g, const Rect &r)
{
    const Palette &p = g.palette;
    g.surface.Fill(r, p.menu);
    // Like the raised edge, but with the two light colours exchanged: the brightest is on the
    // inner frame.
    DrawFrame(g, r, p.light, p.darkShadow);
    DrawFrame(g, Inset(r, g.sizes.line), p.highlight, p.shadow);
}

void DrawPopupItem(const Look &g, const Rect &r, std::string_view label, bool separator,
                   bool highlighted, bool enabled)
{
    const Palette &p = g.palette;
    const Sizes &z = g.sizes;
    int d = z.line;
    // A separator is a groove of a shadow line with a highlight line below it; label and highlight
    // are not looked at.
    if (separator)
    {
        g.surface.Fill(r, p.menu);
        int y = r.y + r.height / 2;
        HorizontalLine(g, r.x + d, Right(r) - 1 - d, y, p.shadow);
        HorizontalLine(g, r.x + d, Right(r) - 1 - d, y + d, p.highlight);
        return;
    }
    g.surface.Fill(r, highlighted ? p.selection : p.menu);
    // The first tab or backspace divides the text from its key hint: "&Copy\tCtrl+C" gives "&Copy"
    // and "Ctrl+C". With neither, the whole label is the left part and the hint is empty.
    size_t split = label.find_first_of("\b\t");
    std::string_view left = label.substr(0, split);
    std::string_view right =
        split == std::string_view::npos ? std::string_view() : label.substr(split + 1);
    COLORREF colour = highlighted ? p.selectionText : p.menuText;
    int ty = r.y + (r.height - g.font.lineHeight) / 2;
    // Hints are aligned at their right ends, so a longer one starts further left.
    int rightX = Right(r) - z.popupHintMargin - LabelWidth(g, right);
    if (!enabled && highlighted)
    {
        /* A greyed item under the highlight shows flat grey, not embossed. */
        DrawLabel(g, r.x + z.popupTextIndent, ty, left, p.grayText, true);
        if (!right.empty())
            DrawLabel(g, rightX, ty, right, p.grayText, true);
        return;
    }
    DrawLabel(g, r.x + z.popupTextIndent, ty, left, colour, enabled);
    if (!right.empty())
        DrawLabel(g, rightX, ty, right, colour, enabled);
}

/* A caption's box: raised, its glyph (drawn by glyph at an offset, in a
 * colour) black, or embossed when greyed: in the highlight, shifted by
 * the glyph's stroke (emboss), under a copy in the shadow. */
template <typename Glyph>
static void DrawCaptionButton(const Look &g, const Rect &r, bool enabled, int emboss,
                              const Glyph &glyph)
{
    if (IsEmpty(r))
        return;
    const Palette &p = g.palette;
    g.surface.Fill(r, p.face);
    DrawRaisedEdge(g, r);
    if (enabled)
    {
        glyph(0, 0, p.buttonText);
    }
    else
    {
        // The highlight copy goes first, so that the shadow copy stays whole where the two
        // overlap.
        glyph(emboss, emboss, p.highlight);
        glyph(0, 0, p.shadow);
    }
}

void DrawCloseBox(const Look &g, const Rect &r, bool enabled)
{
    /* A cross of two strokes two units thick, 8 x 7 units at the classic
     * size: a pixel is ink where its centre lies on a stroke. */
    double scale = g.sizes.scale;
    int width = static_cast<int>(std::lround(8 * scale));
    int height = static_cast<int>(std::lround(7 * scale));
    int x0 = r.x + (r.width - width) / 2;
    int y0 = r.y + (r.height - height) / 2;
    DrawCaptionButton(g, r, enabled, g.sizes.line, [&](int dx, int dy, COLORREF colour) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                /* In pixels, so that the two strokes mirror each other exactly. */
                double u = x + 0.5, v = y + 0.5;
                // The ends of the two ranges are closed on opposite sides to make the strokes
                // mirror images. At scale 1, the top row has ink in columns 0, 1, 6 and 7, and in
                // row 3 both strokes meet in columns 3 and 4.
                if ((u - v >= 0 && u - v < 2 * scale) || (u + v > 6 * scale && u + v <= 8 * scale))
                    g.surface.Fill(Rect{x0 + dx + x, y0 + dy + y, 1, 1}, colour);
            }
    });
}

void DrawCaptionBox(const Look &g, const Rect &r, CaptionBox box, bool enabled)
{
    /* The glyph stands in the button's face inside its edge: a window 9
     * units square, its sides a stroke thick and its top (its caption) two,
     * or a bar 6 units wide and two strokes high along that window's
     * bottom. The stroke is the unit rounded, so that the glyph and its
     * embossed copy, a stroke lower and to the right, fit in the face. */
    Rect face = Inset(r, g.sizes.edge);
    // In a small face the unit shrinks below the scale. One pixel is held back before dividing, as
    // room for the embossed copy.
    double unit = std::min(g.sizes.scale, (std::min(face.width, face.height) - 1) / 9.0);
    int stroke = std::max(1, static_cast<int>(std::lround(unit)));
    // For a face of 12 x 10 at scale 1 the stroke is 1 and the size the smaller of 9 and 10 - 1,
    // so 9; the copy shifted by a stroke then just fits the height.
    int size = std::min(static_cast<int>(std::lround(9 * g.sizes.scale)),
                        std::min(face.width, face.height) - stroke);
    int x = face.x + (face.width - size) / 2;
    int y = face.y + (face.height - size) / 2;
    DrawCaptionButton(g, r, enabled, stroke, [&](int dx, int dy, COLORREF colour) {
        if (box == CaptionBox::Minimize)
        {
            int width = static_cast<int>(std::lround(6.0 * size / 9));
            // At size 9 and stroke 1, the bar is 6 wide and covers rows 7 and 8, the bottom two of
            // the window glyph.
            g.surface.Fill(Rect{x + stroke + dx, y + size - 2 * stroke + dy, width, 2 * stroke},
                           colour);
            return;
        }
        Rect window{x + dx, y + dy, size, size};
        g.surface.Fill(Rect{window.x, window.y, size, 2 * stroke}, colour);
        g.surface.Fill(Rect{window.x, window.y, stroke, size}, colour);
        g.surface.Fill(Rect{Right(window) - stroke, window.y, stroke, size}, colour);
        g.surface.Fill(Rect{window.x, Bottom(window) - stroke, size, stroke}, colour);
    });
}

} // namespace look
