/*
 * The classic look, painted into images in memory. The elements are checked
 * point by point and against a sentinel colour laid down first (none may
 * remain where an element must cover, none may go where it must not reach);
 * whole windows of the real program, driven by the headless driver, are
 * checked the same way and against a few golden images.
 */

#include "classic.h"
#include "golden.h"
#include "headless.h"
#include "painter.h"
#include "raster.h"
#include "resource_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace core
{
/* For the comparisons and messages of the tests. */
bool operator==(const Rect &a, const Rect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
void PrintTo(const Rect &r, std::ostream *out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
} // namespace core

namespace
{

using look::Rect;

constexpr COLORREF kSentinel = RGB(255, 0, 255);
const look::Palette kPalette = look::SystemPalette();

/* A raster surface laid with the sentinel, and the look to draw on it. */
struct Canvas
{
    look::RasterSurface surface;
    look::Sizes sizes;
    look::PictureCache pictures;
    look::Look g;

    Canvas(int width, int height, double scale = 1.0)
        : surface(width, height, kSentinel), sizes(look::Sizes::ForScale(scale)),
          g(surface, sizes, kPalette, pictures)
    {
    }
    COLORREF At(int x, int y) const
    {
        return surface.At(x, y);
    }
    int Count(const Rect &r, COLORREF colour) const
    {
        int n = 0;
        for (int y = r.y; y < look::Bottom(r); ++y)
            for (int x = r.x; x < look::Right(r); ++x)
                n += surface.At(x, y) == colour;
        return n;
    }
    /* The smallest rectangle that holds every pixel of a colour in r. */
    Rect InkBox(const Rect &r, COLORREF colour) const
    {
        int left = look::Right(r), top = look::Bottom(r), right = r.x, bottom = r.y;
        for (int y = r.y; y < look::Bottom(r); ++y)
            for (int x = r.x; x < look::Right(r); ++x)
                if (surface.At(x, y) == colour)
                {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        return right > left ? Rect{left, top, right - left, bottom - top} : Rect{};
    }
    /* How many pixels outside r were painted. */
    int Outside(const Rect &r) const
    {
        Rect all{0, 0, surface.Width(), surface.Height()};
        return all.width * all.height - Count(all, kSentinel) -
               (r.width * r.height - Count(r, kSentinel));
    }
};

TEST(RasterSurface, FillsWithinNestedClipsMeasuresCellsAndBlendsImagesByAlpha)
{
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), red = RGB(255, 0, 0);
    look::RasterSurface s(10, 10, white);
    s.PushClip(Rect{2, 2, 6, 6});
    s.PushClip(Rect{4, 0, 10, 5}); /* together: {4, 2, 4, 3} */
    s.Fill(Rect{-5, -5, 20, 20}, black);
    s.PopClip();
    s.Fill(Rect{0, 0, 3, 3}, red); /* only (2, 2) is inside the outer clip */
    s.PopClip();
    EXPECT_EQ(s.ClipDepth(), 0);
    int blacks = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            blacks += s.At(x, y) == black;
    EXPECT_EQ(blacks, 12);
    EXPECT_EQ(s.At(4, 2), black);
    EXPECT_EQ(s.At(3, 2), white);
    EXPECT_EQ(s.At(4, 5), white);
    EXPECT_EQ(s.At(2, 2), red);
    EXPECT_EQ(s.At(1, 1), white);
    s.Fill(Rect{3, 3, 0, 5}, red); /* empty: nothing */
    EXPECT_EQ(s.At(3, 3), white);

    /* Alpha 0 leaves the background, 255 covers it, 128 mixes; the part
     * outside the image is dropped. */
    const uint32_t pixels[] = {0x00FF0000u, 0xFF00FF00u, 0x80FFFFFFu, 0xFF0000FFu};
    s.Fill(Rect{0, 9, 10, 1}, black);
    s.DrawImage(7, 9, 4, 1, pixels);
    EXPECT_EQ(s.At(7, 9), black);
    EXPECT_EQ(s.At(8, 9), RGB(0, 255, 0));
    EXPECT_EQ(s.At(9, 9), RGB(128, 128, 128));

    /* Text: a cell of 6 a character (not a byte), a block for each but a space. */
    EXPECT_EQ(s.Measure("Zo\xC3\xAB"), 18);
    EXPECT_EQ(s.Metrics().lineHeight, 13);
    look::RasterSurface t(20, 13, white);
    t.DrawText(0, 10, "a b", black);
    EXPECT_EQ(t.At(1, 3), black);
    EXPECT_EQ(t.At(4, 9), black);
    EXPECT_EQ(t.At(7, 5), white); /* the space */
    EXPECT_EQ(t.At(13, 5), black);
}

TEST(Sizes, AtScaleOneTheClassicLookAndAtOthersRoundedOnce)
{
    struct Case
    {
        double scale;
        int line, edge, mark, gap, indent, listIndent, popupIndent, icon, caption;
    };
    const Case cases[] = {
        {1.0, 1, 2, 13, 4, 8, 2, 15, 32, 18},   {2.0, 2, 4, 26, 8, 16, 4, 30, 64, 36},
        {1.25, 1, 2, 16, 5, 10, 3, 19, 40, 23}, {1.5, 2, 4, 20, 6, 12, 3, 23, 48, 27},
        {0.0, 1, 2, 13, 4, 8, 2, 15, 32, 18},   {NAN, 1, 2, 13, 4, 8, 2, 15, 32, 18},
        {-2.0, 1, 2, 13, 4, 8, 2, 15, 32, 18},
    };
    for (const Case &c : cases)
    {
        look::Sizes s = look::Sizes::ForScale(c.scale);
        std::string at = "scale " + std::to_string(c.scale);
        EXPECT_EQ(s.line, c.line) << at;
        EXPECT_EQ(s.edge, c.edge) << at;
        EXPECT_EQ(s.markSize, c.mark) << at;
        EXPECT_EQ(s.labelGap, c.gap) << at;
        EXPECT_EQ(s.groupCaptionIndent, c.indent) << at;
        EXPECT_EQ(s.listTextIndent, c.listIndent) << at;
        EXPECT_EQ(s.popupTextIndent, c.popupIndent) << at;
        EXPECT_EQ(s.focusDotStep, 2 * c.line) << at;
        EXPECT_EQ(s.iconSize, c.icon) << at;
        EXPECT_EQ(s.captionHeight, c.caption) << at;
    }
}

struct Point
{
    int x, y;
    COLORREF colour;
};

TEST(Elements, EdgesAndGroovesPutEachShadeOnItsSide)
{
    const COLORREF H = kPalette.highlight, L = kPalette.light, S = kPalette.shadow,
                   D = kPalette.darkShadow, X = kSentinel;
    const Rect r{1, 1, 8, 6}; /* right edge at x 8, bottom at y 6 */
    struct Case
    {
        const char *name;
        std::function<void(const look::Look &)> draw;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"raised",
         [&](const look::Look &g) { look::DrawRaisedEdge(g, r); },
         {{1, 1, H},
          {7, 1, H},
          {8, 1, D},
          {1, 5, H},
          {1, 6, D},
          {8, 6, D},
          {2, 2, L},
          {6, 2, L},
          {7, 2, S},
          {2, 5, S},
          {7, 5, S},
          {3, 3, X},
          {0, 0, X},
          {9, 7, X}}},
        {"sunken",
         [&](const look::Look &g) { look::DrawSunkenEdge(g, r); },
         {{1, 1, S}, {8, 1, H}, {1, 6, H}, {2, 2, D}, {7, 2, L}, {2, 5, L}, {3, 3, X}}},
        {"etched",
         [&](const look::Look &g) { look::DrawEtchedFrame(g, r); },
         {{1, 1, S},
          {7, 1, S},
          {8, 1, H},
          {1, 5, S},
          {1, 6, H},
          {2, 2, H},
          {6, 2, H},
          {7, 2, S},
          {2, 4, H},
          {7, 5, S},
          {3, 3, X},
          {0, 0, X}}},
    };
    for (const Case &c : cases)
    {
        Canvas canvas(10, 8);
        c.draw(canvas.g);
        for (const Point &p : c.points)
            EXPECT_EQ(canvas.At(p.x, p.y), p.colour) << c.name << " at " << p.x << ", " << p.y;
        EXPECT_EQ(canvas.Outside(r), 0) << c.name;
    }
}

TEST(Elements, FocusRectangleDotsTheOddPlacesOfTheControlsGridOnTheBorderOnly)
{
    const COLORREF black = RGB(0, 0, 0);
    for (double scale : {1.0, 2.0})
        for (int origin : {0, 1})
        {
            Canvas canvas(12, 10, scale);
            const Rect r{1, 1, 10, 8};
            look::DrawFocusRect(canvas.g, r, black, origin, 0);
            int dot = canvas.sizes.focusDotStep / 2;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                {
                    bool border = r.Contains(x, y) && !look::Inset(r, dot).Contains(x, y);
                    bool lit = border && (((x - origin) / dot + y / dot) & 1) == 1;
                    EXPECT_EQ(canvas.At(x, y), lit ? black : kSentinel)
                        << "scale " << scale << " origin " << origin << " at " << x << ", " << y;
                }
        }
}

TEST(Elements, PushButtonFramesPressShiftFocusAndEmbossedLabel)
{
    const Rect r{0, 0, 60, 20};
    const Rect label = look::Inset(r, 5); /* within the focus dots */
    /* "OK": 12 wide, centred at x 24; its top at y 3, so blocks from y 6 to 12. */
    const Rect shown{25, 6, 10, 7};
    struct Case
    {
        const char *name;
        look::PushButtonState state;
        COLORREF corner;
        Rect ink;
    };
    const Case cases[] = {
        {"plain", {false, false, false, true}, kPalette.highlight, shown},
        {"default", {false, true, false, true}, kPalette.windowFrame, shown},
        {"pressed",
         {true, true, true, true},
         kPalette.windowFrame,
         Rect{shown.x + 1, shown.y + 1, shown.width, shown.height}},
    };
    for (const Case &c : cases)
    {
        Canvas canvas(60, 20);
        look::DrawPushButton(canvas.g, r, "OK", c.state);
        EXPECT_EQ(canvas.Count(r, kSentinel), 0) << c.name;
        EXPECT_EQ(canvas.At(0, 0), c.corner) << c.name;
        EXPECT_EQ(canvas.InkBox(label, kPalette.buttonText), c.ink) << c.name;
        if (c.state.isDefault)
        {
            EXPECT_EQ(canvas.Count(Rect{0, 0, 60, 1}, kPalette.windowFrame) +
                          canvas.Count(Rect{0, 19, 60, 1}, kPalette.windowFrame) +
                          canvas.Count(Rect{0, 1, 1, 18}, kPalette.windowFrame) +
                          canvas.Count(Rect{59, 1, 1, 18}, kPalette.windowFrame),
                      2 * 60 + 2 * 18)
                << c.name << ": the black frame all round";
        }
        if (c.state.pressed)
        {
            EXPECT_EQ(canvas.At(1, 1), kPalette.shadow);
            EXPECT_EQ(canvas.At(58, 18), kPalette.shadow);
            /* The focus dots three pixels in, on the odd places from the
             * button's corner, inverting the face. */
            EXPECT_EQ(canvas.At(3, 3), kPalette.face);
            EXPECT_EQ(canvas.At(4, 3), look::Inverse(kPalette.face));
        }
    }

    /* Disabled: grey text over a lit copy one pixel down and right, no black;
     * the mnemonic's underline in both. */
    Canvas canvas(60, 20);
    look::PushButtonState disabled;
    disabled.enabled = false;
    look::DrawPushButton(canvas.g, r, "&OK", disabled);
    EXPECT_EQ(canvas.Count(label, kPalette.buttonText), 0);
    EXPECT_EQ(canvas.InkBox(label, kPalette.grayText),
              (Rect{24, 6, 11, 9})); /* with the underline */
    EXPECT_EQ(canvas.At(35, 7), kPalette.highlight);
    EXPECT_EQ(canvas.At(24, 14), kPalette.grayText);  /* the underline, baseline + 1 */
    EXPECT_EQ(canvas.At(25, 15), kPalette.highlight); /* its lit copy */
    EXPECT_EQ(canvas.At(30, 14), kPalette.face);      /* under the K: none */
}

TEST(Elements, CheckAndRadioMarksShowStateInTheirInside)
{
    const COLORREF ink = kPalette.windowText, grey = kPalette.grayText;
    const Rect r{0, 0, 80, 13};
    const Rect tick{3, 3, 7, 7};   /* the check box's tick area */
    const Rect inside{2, 2, 9, 9}; /* within the box's sunken edge */
    const Rect dot{5, 5, 4, 4};    /* the radio dot's area: the circle from (1, 1) */
    struct Case
    {
        const char *name;
        look::CheckState state;
        int tickInk, tickGrey, radioInk, radioGrey;
        COLORREF back; /* an unmarked pixel of the inside */
    };
    const Case cases[] = {
        {"unchecked", {false, false, false, true}, 0, 0, 0, 0, kPalette.window},
        {"checked", {true, false, false, true}, 21, 0, 12, 0, kPalette.window},
        {"pressed", {true, true, false, true}, 21, 0, 12, 0, kPalette.face},
        {"disabled", {true, false, false, false}, 0, 21, 0, 12, kPalette.face},
    };
    for (const Case &c : cases)
    {
        Canvas box(80, 13);
        look::DrawCheckBox(box.g, r, "x", c.state, kPalette.face, kPalette.face, ink);
        EXPECT_EQ(box.Count(r, kSentinel), 0) << c.name;
        EXPECT_EQ(box.Count(tick, ink), c.tickInk) << c.name;
        EXPECT_EQ(box.Count(inside, grey), c.tickGrey) << c.name;
        EXPECT_EQ(box.At(9, 9), c.back) << c.name;

        Canvas radio(80, 13);
        look::DrawRadioButton(radio.g, r, "x", c.state, kPalette.face, kPalette.face, ink);
        EXPECT_EQ(radio.Count(r, kSentinel), 0) << c.name;
        EXPECT_EQ(radio.Count(dot, ink), c.radioInk) << c.name;
        EXPECT_EQ(radio.Count(dot, grey), c.radioGrey) << c.name;
        EXPECT_EQ(radio.At(4, 5), c.back) << c.name;
    }

    /* The focus rectangle stands around the label, from one pixel before it
     * and two above it. */
    Canvas focused(80, 20);
    look::CheckState state;
    state.focused = true;
    look::DrawCheckBox(focused.g, Rect{0, 0, 80, 20}, "x", state, kPalette.face, kPalette.face,
                       ink);
    int tx = 13 + 4, top = (20 - 13) / 2 - 2;
    const COLORREF dots = look::Inverse(kPalette.face); /* what the platform's inversion makes */
    EXPECT_EQ(focused.At(tx - 1, top + 1 - ((tx - 1 + top) & 1)), dots);
    EXPECT_EQ(focused.At(tx + 6, top + 1 - ((tx + 6 + top) & 1)), dots);
    EXPECT_EQ(focused.Count(Rect{0, top - 1, 80, 1}, dots), 0);
}

TEST(Elements, EachCoversItsRectangleAndDrawsNothingOutside)
{
    /* A scroll bar filling r: square arrows, the thumb a third of the way down. */
    auto bar = [](const Rect &r, look::ScrollPart pressed, bool enabled) {
        look::ScrollBarParts parts;
        parts.bar = r;
        parts.up = Rect{r.x, r.y, r.width, r.width};
        parts.down = Rect{r.x, look::Bottom(r) - r.width, r.width, r.width};
        parts.thumb = Rect{r.x, r.y + r.height / 3, r.width, r.width};
        parts.pressed = pressed;
        parts.enabled = enabled;
        return parts;
    };
    look::EditState edit;
    edit.text = "selected text";
    edit.selMin = 2;
    edit.selMax = 8;
    edit.caret = 8;
    edit.focused = true;
    const COLORREF ink = kPalette.windowText, back = kPalette.window;
    struct Case
    {
        const char *name;
        Rect r;
        std::function<void(const look::Look &, const Rect &)> draw;
    };
    const Case cases[] = {
        {"push button",
         {3, 3, 50, 20},
         [](auto &g, auto &r) { look::DrawPushButton(g, r, "&Sort", {}); }},
        {"check box",
         {3, 3, 70, 20},
         [&](auto &g, auto &r) { look::DrawCheckBox(g, r, "&case", {}, back, back, ink); }},
        {"radio button",
         {3, 3, 70, 20},
         [&](auto &g, auto &r) { look::DrawRadioButton(g, r, "&up", {}, back, back, ink); }},
        {"scroll bar",
         {0, 0, 16, 100},
         [&](auto &g, auto &r) {
             look::DrawVerticalScrollBar(g, bar(r, look::ScrollPart::UpArrow, true));
         }},
        {"scroll bar, track held",
         {0, 0, 16, 100},
         [&](auto &g, auto &r) {
             look::DrawVerticalScrollBar(g, bar(r, look::ScrollPart::PageDown, true));
         }},
        {"scroll bar, disabled",
         {0, 0, 16, 100},
         [&](auto &g, auto &r) {
             look::DrawVerticalScrollBar(g, bar(r, look::ScrollPart::NoPart, false));
         }},
        {"edit text",
         {4, 4, 40, 13},
         [&](auto &g, auto &r) { look::DrawEditText(g, r, edit, back, ink); }},
        {"list item",
         {2, 2, 60, 13},
         [&](auto &g, auto &r) {
             look::DrawListItem(g, r, "a long list item", true, true, back, ink, r.y);
         }},
        {"static text",
         {2, 2, 40, 26},
         [&](auto &g, auto &r) {
             look::DrawStaticText(g, r, "words that wrap", -1, false, back, ink, false);
         }},
        {"menu bar item",
         {0, 0, 40, 19},
         [](auto &g, auto &r) { look::DrawMenuBarItem(g, r, "&Menu", true, true); }},
        {"pop-up frame", {0, 0, 90, 40}, [](auto &g, auto &r) { look::DrawPopupFrame(g, r); }},
        {"pop-up item",
         {3, 3, 90, 17},
         [](auto &g, auto &r) { look::DrawPopupItem(g, r, "&Quit\bAlt+F4", false, true, false); }},
        {"pop-up separator",
         {3, 3, 90, 9},
         [](auto &g, auto &r) { look::DrawPopupItem(g, r, "", true, false, true); }},
        {"close box", {2, 2, 16, 14}, [](auto &g, auto &r) { look::DrawCloseBox(g, r, false); }},
    };
    /* At twice the scale the rectangles grow as the core would make them. */
    for (int scale : {1, 2})
        for (const Case &c : cases)
        {
            Canvas canvas(120 * scale, 110 * scale, scale);
            Rect r{c.r.x * scale, c.r.y * scale, c.r.width * scale, c.r.height * scale};
            c.draw(canvas.g, r);
            EXPECT_EQ(canvas.Count(r, kSentinel), 0) << c.name << " at scale " << scale;
            EXPECT_EQ(canvas.Outside(r), 0) << c.name << " at scale " << scale;
            EXPECT_EQ(canvas.surface.ClipDepth(), 0) << c.name << " at scale " << scale;
        }
}

TEST(Elements, WrappedTextKeepsItsAmpersandsAndItsMnemonic)
{
    const COLORREF ink = kPalette.windowText, back = kPalette.window;
    /* "Zo & Co is " (with the space after "is") fits 66 pixels (11 cells): 7
     * characters with ink, the '&' among them, and no underline. */
    Canvas shown(66, 26);
    look::DrawStaticText(shown.g, Rect{0, 0, 66, 26}, "Zo && Co is here", -1, true, back, ink,
                         false);
    int blocks = look::RasterSurface::kGlyphWidth * look::RasterSurface::kGlyphHeight;
    EXPECT_EQ(shown.Count(Rect{0, 0, 66, 13}, ink), 7 * blocks);
    EXPECT_EQ(shown.Count(Rect{0, 13, 66, 13}, ink), 4 * blocks); /* "here" */

    /* A wrapped label's mnemonic is still underlined. */
    Canvas marked(60, 26);
    look::DrawStaticText(marked.g, Rect{0, 0, 60, 26}, "&Delete all the names", -1, true, back, ink,
                         false);
    EXPECT_EQ(marked.Count(Rect{0, 11, 60, 1}, ink), 5); /* a pixel short of the advance */
    EXPECT_EQ(marked.At(0, 11), ink);
}

TEST(Elements, TabsAdvanceToTheirStops)
{
    /* Stops every 24 pixels from the line's start: "ab" ends at 12, "c" stands
     * at 24 and "d" at 48; the second line starts at its own left again. */
    const COLORREF ink = kPalette.windowText, back = kPalette.window;
    Canvas shown(80, 26);
    look::DrawStaticText(shown.g, Rect{0, 0, 80, 26}, "ab\tc\td\n\te", -1, true, back, ink, false,
                         24);
    int blocks = look::RasterSurface::kGlyphWidth * look::RasterSurface::kGlyphHeight;
    EXPECT_EQ(shown.Count(Rect{12, 0, 12, 13}, ink), 0);
    EXPECT_EQ(shown.Count(Rect{24, 0, 6, 13}, ink), blocks);
    EXPECT_EQ(shown.Count(Rect{30, 0, 18, 13}, ink), 0);
    EXPECT_EQ(shown.Count(Rect{48, 0, 6, 13}, ink), blocks);
    EXPECT_EQ(shown.Count(Rect{0, 13, 24, 13}, ink), 0);
    EXPECT_EQ(shown.Count(Rect{24, 13, 6, 13}, ink), blocks);
}

/* The program in the headless front end (6 x 13 text, as the raster's). */
class Program : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        driver_.Start();
        ASSERT_TRUE(driver_.Running());
    }

    core::Dialog &Active()
    {
        return *driver_.Active();
    }
    void Type(const std::string &text)
    {
        driver_.Type(text);
    }
    void Keys(const std::string &combo)
    {
        ASSERT_TRUE(driver_.KeyCombo(combo)) << combo;
    }
    void MouseDown(int id)
    {
        core::Window *c = driver_.Control(id);
        ASSERT_NE(c, nullptr);
        core::InputEvent e;
        e.type = core::InputEvent::Type::MouseDown;
        e.window = c->TopLevel();
        e.x = c->rect.x + c->rect.width / 2;
        e.y = c->rect.y + c->rect.height / 2;
        e.clicks = 1;
        driver_.PostEvents({e});
    }

    /* The active window painted at (4, 4) of a sentinel image 4 pixels wider
     * on each side; checks that it covers its place and nothing else. */
    Canvas &Paint(const std::string &what)
    {
        const core::Dialog &d = Active();
        int menu = look::MenuBarHeight(d);
        window_ = Rect{kMargin, kMargin, d.rect.width, d.rect.height + menu};
        canvas_ = std::make_unique<Canvas>(d.rect.width + 2 * kMargin,
                                           d.rect.height + menu + 2 * kMargin);
        painter_.PaintWindow(canvas_->surface, d, kMargin, kMargin);
        EXPECT_EQ(canvas_->Count(window_, kSentinel), 0) << what;
        EXPECT_EQ(canvas_->Outside(window_), 0) << what;
        EXPECT_EQ(canvas_->surface.ClipDepth(), 0) << what;
        return *canvas_;
    }
    void ExpectGolden(const std::string &name)
    {
        Paint(name);
        std::string difference = CompareWithGolden(canvas_->surface, name);
        EXPECT_TRUE(difference.empty()) << difference;
    }

    static constexpr int kMargin = 4;
    headless::Driver driver_;
    look::Painter painter_;
    std::unique_ptr<Canvas> canvas_;
    Rect window_;
};

TEST_F(Program, StartsWithTheEmptyFocusedEditAndTheDisabledDefaultButton)
{
    ExpectGolden("main_start");
    /* The Add button's label is embossed: grey, with no black text. */
    const core::Window &add = *driver_.Control(IDC_ADD);
    int menu = look::MenuBarHeight(Active());
    Rect label = look::Inset(
        Rect{add.rect.x + kMargin, add.rect.y + kMargin + menu, add.rect.width, add.rect.height},
        5);
    EXPECT_GT(canvas_->Count(label, kPalette.grayText), 0);
    EXPECT_EQ(canvas_->Count(label, kPalette.buttonText), 0);
}

TEST_F(Program, FocusedEditShowsItsSelectionAndTheCaretWhereTheCoreMeasures)
{
    Type("Zo\xC3\xAB & Co");
    Keys("Shift+Home");
    ExpectGolden("edit_selection");

    /* A text longer than the box scrolls; the caret at its end stands where
     * the core's measure puts it, inside the text area. */
    Keys("End");
    Type(" and a long tail that scrolls");
    const auto &edit = static_cast<const core::Edit &>(*driver_.Control(IDC_NAME));
    ASSERT_GT(edit.scrollX, 0);
    Canvas &canvas = Paint("scrolled edit");
    int menu = look::MenuBarHeight(Active());
    int x = edit.textRect.x + 6 * static_cast<int>(edit.text.size()) - edit.scrollX + kMargin;
    int y = edit.textRect.y + menu + kMargin;
    ASSERT_LT(x, edit.textRect.x + edit.textRect.width + kMargin);
    /* A line high, from a pixel below the text's top. */
    EXPECT_EQ(canvas.Count(Rect{x, y + 1, 1, 13}, kPalette.windowText), 13);
    EXPECT_EQ(canvas.At(x, y), kPalette.window);
    EXPECT_EQ(canvas.Count(Rect{x + 1, y, 1, 14}, kPalette.windowText), 0);
}

TEST_F(Program, ListWithMoreNamesThanRowsShowsItsThumbAndSelection)
{
    for (int i = 0; i < 13; ++i)
    {
        Type("name" + std::to_string(i));
        Keys("Enter");
    }
    ASSERT_TRUE(driver_.ClickListItem(IDC_LIST, 2, 1));
    ExpectGolden("list_thumb");
}

TEST_F(Program, OpenMenuAndPressedDefaultButton)
{
    Keys("Alt+M");
    ASSERT_GE(Active().menu.open, 0);
    ExpectGolden("menu_open");
    Keys("Escape");
    Keys("Escape");
    Type("x");
    MouseDown(IDC_ADD);
    ASSERT_TRUE(static_cast<const core::Button &>(*driver_.Control(IDC_ADD)).pushed);
    ExpectGolden("default_pressed");
}

TEST_F(Program, AboutBoxAndQuestionShowTheirIcons)
{
    ASSERT_TRUE(driver_.Menu("&Menu", "&About..."));
    ASSERT_EQ(Active().text, "About this program");
    ExpectGolden("about");
    Keys("Escape");
    Keys("Escape");
    ASSERT_TRUE(Active().isMessageBox);
    ExpectGolden("question");
}

TEST_F(Program, FrameAndCaptionAroundAWindowWithTheirHitTest)
{
    const core::Dialog &d = Active();
    look::Sizes sizes = painter_.GetSizes();
    look::WindowFrame f = look::FrameOf(d, sizes);
    EXPECT_EQ(look::Bottom(f.menuBar), d.rect.y);
    EXPECT_EQ(f.menuBar.height, look::MenuBarHeight(d));
    EXPECT_EQ(look::Bottom(f.caption), f.menuBar.y);
    EXPECT_EQ(f.caption.height, sizes.captionHeight);
    EXPECT_EQ(f.outer, (Rect{d.rect.x - 3, f.caption.y - 3, d.rect.width + 6,
                             look::Bottom(d.rect) + 3 - (f.caption.y - 3)}));
    EXPECT_EQ(look::Intersect(f.closeBox, f.caption), f.closeBox);
    EXPECT_EQ(look::Right(f.closeBox), look::Right(f.caption) - sizes.closeBoxMargin);
    /* The template asks for a minimize box: a greyed maximize box stands beside it. */
    EXPECT_EQ(look::Right(f.maximizeBox), f.closeBox.x - sizes.closeBoxMargin);
    EXPECT_EQ(look::Right(f.minimizeBox), f.maximizeBox.x);

    struct Hit
    {
        int x, y;
        look::FramePart part;
    };
    const Hit hits[] = {
        {f.caption.x + 5, f.caption.y + 5, look::FramePart::Caption},
        {f.closeBox.x + 3, f.closeBox.y + 3, look::FramePart::CloseBox},
        {f.minimizeBox.x + 3, f.minimizeBox.y + 3, look::FramePart::MinimizeBox},
        {f.maximizeBox.x + 3, f.maximizeBox.y + 3, look::FramePart::MaximizeBox},
        {f.maximizeBox.x - 1, f.maximizeBox.y + 3, look::FramePart::MinimizeBox},
        {look::Right(f.maximizeBox) + 1, f.closeBox.y + 3, look::FramePart::Caption},
        {f.outer.x, f.outer.y + 30, look::FramePart::Border},
        {f.outer.x + 20, look::Bottom(f.outer) - 1, look::FramePart::Border},
        {f.menuBar.x + 3, f.menuBar.y + 3, look::FramePart::Outside},
        {d.rect.x + 10, d.rect.y + 10, look::FramePart::Outside},
        {f.outer.x - 1, f.outer.y, look::FramePart::Outside},
    };
    for (const Hit &h : hits)
        EXPECT_EQ(look::HitFrame(f, h.x, h.y), h.part) << h.x << ", " << h.y;

    /* Painted at its own origin: the frame and caption cover all but the
     * menu bar and the client area, which stay for PaintWindow. */
    auto paint = [&](const core::Dialog &window, bool active) {
        look::WindowFrame frame = look::FrameOf(window, sizes);
        auto canvas = std::make_unique<Canvas>(frame.outer.width, frame.outer.height);
        painter_.PaintFrame(canvas->surface, window, frame, active, -frame.outer.x, -frame.outer.y);
        EXPECT_EQ(canvas->surface.ClipDepth(), 0);
        return canvas;
    };
    auto active = paint(d, true);
    Rect inner{f.menuBar.x - f.outer.x, f.menuBar.y - f.outer.y, d.rect.width,
               look::Bottom(d.rect) - f.menuBar.y};
    EXPECT_EQ(active->Count(inner, kSentinel), inner.width * inner.height);
    EXPECT_EQ(active->Count(Rect{0, 0, f.outer.width, f.outer.height}, kSentinel),
              inner.width * inner.height);
    Rect caption{f.caption.x - f.outer.x, f.caption.y - f.outer.y, f.caption.width,
                 f.caption.height};
    EXPECT_EQ(active->At(caption.x + 1, caption.y + 1), kPalette.activeCaption);
    EXPECT_GT(active->Count(caption, kPalette.activeCaptionText), 0); /* "Ranquil!" */
    Rect closeBox{f.closeBox.x - f.outer.x, f.closeBox.y - f.outer.y, f.closeBox.width,
                  f.closeBox.height};
    EXPECT_GT(active->Count(closeBox, kPalette.buttonText), 0); /* its cross */
    EXPECT_EQ(paint(d, false)->At(caption.x + 1, caption.y + 1), kPalette.inactiveCaption);

    /* The whole window as the page shows it: frame, caption, menu bar, client. */
    painter_.PaintWindow(active->surface, d, inner.x, inner.y);
    EXPECT_EQ(active->Count(Rect{0, 0, f.outer.width, f.outer.height}, kSentinel), 0);
    std::string difference = CompareWithGolden(active->surface, "framed_window");
    EXPECT_TRUE(difference.empty()) << difference;

    /* The question has no Cancel: its close box is greyed. */
    Keys("Escape");
    const core::Dialog &question = Active();
    ASSERT_TRUE(question.isMessageBox);
    ASSERT_FALSE(question.closeEnabled);
    look::WindowFrame qf = look::FrameOf(question, sizes);
    EXPECT_EQ(qf.menuBar.height, 0);
    auto greyed = paint(question, true);
    Rect qBox = look::Inset(Rect{qf.closeBox.x - qf.outer.x, qf.closeBox.y - qf.outer.y,
                                 qf.closeBox.width, qf.closeBox.height},
                            sizes.edge); /* the cross, within the box's edge */
    EXPECT_EQ(greyed->Count(qBox, kPalette.buttonText), 0);
    EXPECT_GT(greyed->Count(qBox, kPalette.grayText), 0);
}

/* The smallest rectangle that holds every pixel unlike the background. */
Rect DrawnBox(const Canvas &canvas, const Rect &r, COLORREF background)
{
    int left = look::Right(r), top = look::Bottom(r), right = r.x, bottom = r.y;
    for (int y = r.y; y < look::Bottom(r); ++y)
        for (int x = r.x; x < look::Right(r); ++x)
            if (canvas.At(x, y) != background)
            {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    return right > left ? Rect{left, top, right - left, bottom - top} : Rect{r.x, r.y, 0, 0};
}

/* Whether the pixels of r read the same from the right as from the left. */
bool MirrorsLeftToRight(const Canvas &canvas, const Rect &r)
{
    for (int y = r.y; y < look::Bottom(r); ++y)
        for (int x = 0; x < r.width / 2; ++x)
            if (canvas.At(r.x + x, y) != canvas.At(look::Right(r) - 1 - x, y))
                return false;
    return true;
}

/* Whether a picture is a copy of a smaller one grown by a whole factor k:
 * every k x k block of one colour. */
bool BlocksOf(const Canvas &canvas, const Rect &r, int k)
{
    for (int y = r.y; y + k <= look::Bottom(r); y += k)
        for (int x = r.x; x + k <= look::Right(r); x += k)
            for (int j = 0; j < k; ++j)
                for (int i = 0; i < k; ++i)
                    if (canvas.At(x + i, y + j) != canvas.At(x, y))
                        return false;
    return true;
}

TEST(Scales, EveryPictureDrawnAtItsOwnSize)
{
    const COLORREF face = kPalette.face, ink = kPalette.windowText;
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0})
    {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const look::Sizes z = look::Sizes::ForScale(scale);
        auto px = [scale](double units) { return static_cast<int>(std::lround(units * scale)); };
        const int height = px(20);
        const int k = static_cast<int>(scale);

        /* The radio circle: round, its size, the dot in its middle. */
        Canvas radio(120, height, scale);
        look::CheckState checked;
        checked.checked = true;
        look::DrawRadioButton(radio.g, Rect{0, 0, 120, height}, "", checked, face, face, ink);
        Rect mark{0, 0, z.markSize + z.line, height};
        Rect circle = DrawnBox(radio, mark, face);
        EXPECT_EQ(circle.width, px(12));
        EXPECT_EQ(circle.height, px(12));
        Rect dot = radio.InkBox(circle, ink);
        EXPECT_EQ(dot.x - circle.x, look::Right(circle) - look::Right(dot));
        EXPECT_EQ(dot.y - circle.y, look::Bottom(circle) - look::Bottom(dot));
        EXPECT_NEAR(dot.width, circle.width / 3.0, 1.0);
        /* Two rings, a line each, then the inside. */
        EXPECT_EQ(radio.At(circle.x + circle.width / 2, circle.y), kPalette.shadow);
        EXPECT_EQ(radio.At(circle.x + circle.width / 2, circle.y + z.line), kPalette.darkShadow);
        EXPECT_EQ(radio.At(circle.x + circle.width / 2, circle.y + 2 * z.line), kPalette.window);
        EXPECT_EQ(radio.At(circle.x + circle.width / 2, look::Bottom(circle) - 1),
                  kPalette.highlight);
        if (k > 1 && k == scale)
        {
            EXPECT_FALSE(BlocksOf(radio, circle, k)) << "a copy grown " << k << " times";
        }

        /* The tick: its size, inside the box's sunken edge. */
        Canvas box(120, height, scale);
        look::DrawCheckBox(box.g, Rect{0, 0, 120, height}, "", checked, face, face, ink);
        Rect square = DrawnBox(box, Rect{0, 0, z.markSize + 1, height}, face);
        EXPECT_EQ(square.width, z.markSize);
        Rect tick = box.InkBox(square, ink);
        EXPECT_EQ(tick.width, px(7));
        EXPECT_EQ(tick.height, px(7));
        EXPECT_TRUE(look::Inset(square, z.edge).Contains(tick.x, tick.y));
        EXPECT_TRUE(
            look::Inset(square, z.edge).Contains(look::Right(tick) - 1, look::Bottom(tick) - 1));

        /* The close box's cross: its size, the same from either side. */
        Canvas close(px(16), px(14), scale);
        look::DrawCloseBox(close.g, Rect{0, 0, px(16), px(14)}, true);
        Rect cross = close.InkBox(Rect{0, 0, px(16), px(14)}, kPalette.buttonText);
        EXPECT_EQ(cross.width, px(8));
        EXPECT_EQ(cross.height, px(7));
        EXPECT_TRUE(MirrorsLeftToRight(close, cross));

        /* The greyed maximize box: a window in proportion to the scale, its
         * top twice its sides, embossed a stroke lower and to the right, and
         * the face showing in its middle; the minimize bar along its bottom. */
        Rect boxRect{0, 0, px(16), px(14)};
        Canvas maximize(boxRect.width, boxRect.height, scale);
        look::DrawCaptionBox(maximize.g, boxRect, look::CaptionBox::Maximize, false);
        Rect window = maximize.InkBox(look::Inset(boxRect, z.edge), kPalette.shadow);
        EXPECT_EQ(window.width, window.height);
        EXPECT_NEAR(window.width, 9 * scale, 2.0);
        int midX = window.x + window.width / 2, midY = window.y + window.height / 2;
        int side = 0, top = 0;
        while (maximize.At(window.x + side, midY) == kPalette.shadow)
            ++side;
        while (maximize.At(midX, window.y + top) == kPalette.shadow)
            ++top;
        EXPECT_EQ(top, 2 * side);
        EXPECT_EQ(maximize.At(window.x + side, midY), kPalette.highlight);
        EXPECT_EQ(maximize.At(midX, midY), face);
        Canvas minimize(boxRect.width, boxRect.height, scale);
        look::DrawCaptionBox(minimize.g, boxRect, look::CaptionBox::Minimize, false);
        Rect bar = minimize.InkBox(look::Inset(boxRect, z.edge), kPalette.shadow);
        EXPECT_EQ(bar.height, 2 * side);
        EXPECT_EQ(look::Bottom(bar), look::Bottom(window));
        EXPECT_NEAR(bar.width, 6 * scale, 2.0);

        /* The question icon: its size, drawn for it. */
        Canvas icon(z.iconSize + 2, z.iconSize + 2, scale);
        look::DrawQuestionIcon(icon.g, 1, 1);
        Rect drawn = DrawnBox(icon, Rect{0, 0, z.iconSize + 2, z.iconSize + 2}, kSentinel);
        EXPECT_EQ(drawn.width, z.iconSize);
        EXPECT_EQ(z.iconSize, px(32));
        EXPECT_GT(icon.Count(drawn, RGB(0, 0, 255)), 0) << "the question mark";
        if (k > 1 && k == scale)
        {
            EXPECT_FALSE(BlocksOf(icon, drawn, k)) << "a copy grown " << k << " times";
        }

        /* A question's button: the focus dots inside its edge, clear of its label. */
        Canvas button(px(75), px(23), scale);
        look::PushButtonState focused;
        focused.focused = true;
        focused.isDefault = true;
        look::DrawPushButton(button.g, Rect{0, 0, px(75), px(23)}, "&Yes", focused);
        Rect all{0, 0, px(75), px(23)};
        Rect dots = button.InkBox(all, look::Inverse(face));
        Rect label = button.InkBox(look::Inset(all, z.edge + 2 * z.line), kPalette.buttonText);
        EXPECT_EQ(dots, look::Inset(all, z.edge + z.line));
        EXPECT_EQ(button.Count(look::Inset(dots, z.line), look::Inverse(face)), 0);
        EXPECT_GT(label.width, 0);
    }
}

TEST(Pictures, DrawnOncePerSizeAndColours)
{
    static const char *const rows[] = {".A", "AB"};
    look::PictureCache cache;
    int drawn = 0;
    auto get = [&](int side, COLORREF a) -> const look::Image & {
        std::vector<look::Shade> shades{{'A', a}, {'B', 0}};
        return cache.Get("test", side, side, shades, [&] {
            ++drawn;
            return look::FromRows(rows, 2, shades);
        });
    };
    const look::Image &red = get(2, RGB(255, 0, 0));
    EXPECT_EQ(&red, &get(2, RGB(255, 0, 0)));
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(red.pixels, (std::vector<uint32_t>{0, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u}));
    EXPECT_NE(&get(2, RGB(0, 0, 255)), &red);
    EXPECT_NE(&get(3, RGB(255, 0, 0)), &red);
    EXPECT_EQ(drawn, 3);
}

} // namespace
