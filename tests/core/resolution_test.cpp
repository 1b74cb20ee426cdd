/*
 * The system's own sizes at the desktop's resolution: a front end that says
 * 144 or 192 dots per inch gets scroll bars, edges, menus and icons grown
 * with it, in whole pixels, beside the controls that its base units place;
 * and windows laid out again when the resolution changes while they are open.
 */

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "core/module.h"
#include "headless.h"
#include "resource_ids.h"

namespace
{

class AtResolution : public headless::HeadlessFrontEnd
{
  public:
    AtResolution(int dpi, int iconSize) : dpi_(dpi), iconSize_(iconSize)
    {
    }
    int BaseUnitX() const override
    {
        return 6 * dpi_ / 96;
    }
    int BaseUnitY() const override
    {
        return TextHeight();
    }
    int TextWidth(const std::string &ansi) const override
    {
        return BaseUnitX() * static_cast<int>(ansi.size());
    }
    int TextHeight() const override
    {
        return 13 * dpi_ / 96;
    }
    int Dpi() const override
    {
        return dpi_;
    }
    int IconSize() const override
    {
        return iconSize_;
    }
    void Change(int dpi, int iconSize)
    {
        dpi_ = dpi;
        iconSize_ = iconSize;
    }

  private:
    int dpi_;
    int iconSize_;
};

INT_PTR CALLBACK Quiet(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

TEST(Resolution, SystemSizesGrowWithTheDesktop)
{
    struct Case
    {
        int dpi, iconSize;
        int scrollBar, edge, editMargin, menuMargin;
    };
    const Case cases[] = {
        {96, 32, 16, 2, 1, 5},
        {144, 48, 24, 4, 2, 8}, /* 1.5 pixels round up, as MulDiv rounds */
        {192, 64, 32, 4, 2, 10},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.dpi);
        AtResolution frontEnd(c.dpi, c.iconSize);
        core::Reset();
        core::SetFrontEnd(&frontEnd);

        core::Dialog *main =
            core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr, Quiet, 0);
        ASSERT_NE(main, nullptr);
        auto *list = static_cast<core::ListBox *>(GetDlgItem(main, IDC_LIST));
        for (int i = 0; i < 30; i++)
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "n");
        ASSERT_TRUE(list->scrollBar.visible);
        EXPECT_EQ(list->scrollBar.rect.width, c.scrollBar);
        EXPECT_EQ(list->scrollBar.upArrow.height, c.scrollBar);
        EXPECT_EQ(list->itemsRect.x - list->rect.x, c.edge);
        EXPECT_EQ(list->itemsRect.y - list->rect.y, c.edge);
        EXPECT_EQ((list->rect.height - 2 * c.edge) % list->itemHeight, 0);
        auto *edit = static_cast<core::Edit *>(GetDlgItem(main, IDC_NAME));
        EXPECT_EQ(edit->textRect.x - edit->rect.x, c.edge + c.editMargin);
        EXPECT_EQ(main->menu.rect.height, frontEnd.TextHeight() + c.menuMargin);
        core::DestroyDialog(main);

        /* The About box's icon: the resource's image of the system's icon
         * size, drawn for it (the icon file holds one for each size). */
        core::Dialog *about =
            core::CreateDialogFromResource(core::ProgramModule(), IDD_ABOUT, nullptr, Quiet, 0);
        ASSERT_NE(about, nullptr);
        const core::Static *icon = nullptr;
        for (const auto &control : about->controls)
        {
            if (control->kind == core::Kind::Static &&
                static_cast<const core::Static *>(control.get())->type == core::Static::Type::Icon)
                icon = static_cast<const core::Static *>(control.get());
        }
        ASSERT_TRUE(icon && icon->icon);
        EXPECT_EQ(icon->rect.width, c.iconSize);
        EXPECT_EQ(icon->rect.height, c.iconSize);
        EXPECT_EQ(icon->icon->width, c.iconSize);
        EXPECT_EQ(icon->icon->pixels.size(), static_cast<size_t>(c.iconSize) * c.iconSize);
        EXPECT_EQ(icon->icon->pixels[0] >> 24, 0u) << "the corner is transparent";
        core::DestroyDialog(about);
        core::SetFrontEnd(nullptr);
    }
}

/* Open at 96 dots per inch, then taken to 192: each window as if built there,
 * at the same place on the screen in the new pixels. */
TEST(Resolution, OpenWindowsLaidOutAgainForANewResolution)
{
    using Box = std::array<int, 4>;
    auto box = [](const core::Rect &r) { return Box{r.x, r.y, r.width, r.height}; };
    auto layout = [&box](const core::Dialog *d) {
        std::vector<Box> rects{Box{0, 0, d->rect.width, d->rect.height}, box(d->menu.rect)};
        for (const auto &c : d->controls)
            rects.push_back(box(c->rect));
        return rects;
    };
    AtResolution frontEnd(192, 64);
    core::Reset();
    core::SetFrontEnd(&frontEnd);
    std::vector<std::vector<Box>> there;
    for (int id : {IDD_MAIN, IDD_ABOUT})
    {
        core::Dialog *d =
            core::CreateDialogFromResource(core::ProgramModule(), id, nullptr, Quiet, 0);
        ASSERT_NE(d, nullptr);
        there.push_back(layout(d));
        core::DestroyDialog(d);
    }

    frontEnd.Change(96, 32);
    core::Dialog *main =
        core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr, Quiet, 0);
    core::Dialog *about =
        core::CreateDialogFromResource(core::ProgramModule(), IDD_ABOUT, main, Quiet, 0);
    ASSERT_TRUE(main && about);
    SendMessageA(GetDlgItem(main, IDC_LIST), LB_ADDSTRING, 0, (LPARAM) "kept");
    core::Rect mainWas = main->rect, aboutWas = about->rect;
    ASSERT_NE(layout(main), there[0]);

    frontEnd.Change(192, 64);
    core::RelayoutWindows(2.0);
    EXPECT_EQ(layout(main), there[0]);
    EXPECT_EQ(layout(about), there[1]);
    EXPECT_EQ(main->rect.x, 2 * mainWas.x);
    EXPECT_EQ(main->rect.y, 2 * mainWas.y);
    EXPECT_EQ(about->rect.x, 2 * aboutWas.x);
    EXPECT_EQ(main->baseUnitY, frontEnd.TextHeight());
    auto *list = static_cast<core::ListBox *>(GetDlgItem(main, IDC_LIST));
    EXPECT_EQ(list->itemHeight, frontEnd.TextHeight());
    EXPECT_EQ(list->items.size(), 1u);
    for (const auto &c : about->controls)
    {
        if (c->kind != core::Kind::Static)
            continue;
        const auto *s = static_cast<const core::Static *>(c.get());
        if (s->type == core::Static::Type::Icon)
        {
            EXPECT_EQ(s->icon->width, 64);
        }
    }
    core::DestroyDialog(about);
    core::DestroyDialog(main);
    core::SetFrontEnd(nullptr);
}

TEST(Resolution, AnIconOfASizeTheFileLacksIsResampledFromTheNearest)
{
    /* Each pixel the cover-weighed average of what it covers: two opaque
     * pixels and two clear ones make one half-covered pixel of the opaque
     * colour; three pixels made two share the middle one. */
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    EXPECT_EQ(core::ResampleImage({red, 0, 0, red}, 2, 2, 1, 1),
              (std::vector<uint32_t>{0x80FF0000u}));
    std::vector<uint32_t> two = core::ResampleImage({red, red, blue}, 3, 1, 2, 1);
    EXPECT_EQ(two[0], red);
    EXPECT_EQ(two[1], 0xFF5500AAu); /* a third red, two thirds blue */

    HICON odd = core::ProgramModule()->LoadIcon(100, 36); /* the file has 32 and 40 */
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->width, 36);
    EXPECT_EQ(odd->pixels.size(), 36u * 36u);
}

} // namespace

/* Lays out message boxes and records each as it opens; the modal loop then
 * ends at once (nothing waits for input). */
class MessageBoxes : public AtResolution
{
  public:
    using AtResolution::AtResolution;
    core::Rect screen;
    std::vector<std::array<int, 4>> parts; /* the box, then its controls */
    core::Rect Screen() const override
    {
        return screen;
    }
    void WindowOpened(core::Dialog *window) override
    {
        AtResolution::WindowOpened(window);
        if (!window->isMessageBox)
            return;
        parts = {{window->rect.x, window->rect.y, window->rect.width, window->rect.height}};
        for (const auto &c : window->controls)
            parts.push_back({c->rect.x, c->rect.y, c->rect.width, c->rect.height});
    }
};

TEST(Resolution, TextBrokenIntoLinesAsAStaticTextBreaksIt)
{
    struct Case
    {
        const char *text;
        int width; /* in letters, each one pixel wide */
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"one line", 10, {"one line"}},
        {"a\r\nb\nc\rd", 10, {"a", "b", "c", "d"}},
        {"\nafter an empty line\n", 0, {"", "after an empty line"}},
        {"two\n\napart", 10, {"two", "", "apart"}},
        /* a word fits with the space after it, which stays with its line */
        {"exactly ten and more", 10, {"exactly ", "ten and ", "more"}},
        {"ten chars! x", 10, {"ten ", "chars! x"}},
        {"exactlyten more", 10, {"exactlyten", "more"}},
        {"go unbreakable words", 5, {"go ", "unbreakable", "words"}},
        {"unbreakable", 5, {"unbreakable"}},
        {"no wrap at a width of none", 0, {"no wrap at a width of none"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string_view text = c.text;
        std::vector<std::string> lines;
        for (const core::LineSpan &line :
             core::BreakIntoLines(text, c.width, [](std::string_view s) { return (int)s.size(); }))
            lines.emplace_back(text.substr(line.start, line.length));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(Resolution, MessageBoxLaidOutFromItsTextAndCentredOnTheScreen)
{
    using Box = std::array<int, 4>;
    struct Case
    {
        int dpi, iconSize;
        UINT type;
        const char *text;
        core::Rect screen;
        std::vector<Box> parts; /* box, icon (with one), text, buttons */
    };
    const core::Rect none, screen{0, 0, 1024, 768};
    const char *const kLong = "Do you want to delete this item? It has been in the list since "
                              "the morning, and nobody will miss it.";
    /* Every letter is a base unit wide and a line is 13 pixels at 96 dpi. */
    const Case cases[] = {
        /* the text sets the width; the buttons are at least 48 x 24 */
        {96,
         32,
         MB_YESNO | MB_ICONQUESTION,
         "Do you really want to quit?",
         screen,
         {{397, 344, 230, 80},
          {12, 8, 32, 32},
          {56, 17, 162, 13},
          {62, 48, 48, 24},
          {126, 48, 48, 24}}},
        /* the buttons set the width: twice "Cancel" wide; no icon */
        {96,
         32,
         MB_OKCANCEL,
         "Hi",
         screen,
         {{398, 353, 228, 61}, {12, 8, 204, 13}, {33, 29, 72, 24}, {129, 29, 72, 24}}},
        /* everything grows with the resolution */
        {144,
         48,
         MB_YESNO | MB_ICONQUESTION,
         "Do you really want to quit?",
         screen,
         {{339, 324, 345, 120},
          {18, 12, 48, 48},
          {84, 26, 243, 19},
          {93, 72, 72, 36},
          {189, 72, 72, 36}}},
        /* lines broken at each kind of line break; the icon centred beside them */
        {96,
         32,
         MB_YESNO | MB_ICONQUESTION,
         "One\r\ntwo\nthree",
         screen,
         {{434, 340, 156, 87},
          {12, 11, 32, 32},
          {56, 8, 88, 39},
          {25, 55, 48, 24},
          {89, 55, 48, 24}}},
        {144,
         48,
         MB_YESNO | MB_ICONQUESTION,
         "One\r\ntwo\nthree",
         screen,
         {{395, 319, 234, 129},
          {18, 16, 48, 48},
          {84, 12, 132, 57},
          {38, 81, 72, 36},
          {134, 81, 72, 36}}},
        /* a long text wraps at 44 letters, each word counted with the space
         * after it: "been" does not fit */
        {96,
         32,
         MB_YESNO | MB_ICONQUESTION,
         kLong,
         screen,
         {{358, 340, 308, 87},
          {12, 11, 32, 32},
          {56, 8, 240, 39},
          {101, 55, 48, 24},
          {165, 55, 48, 24}}},
        {144,
         48,
         MB_YESNO | MB_ICONQUESTION,
         kLong,
         screen,
         {{281, 319, 462, 129},
          {18, 16, 48, 48},
          {84, 12, 360, 57},
          {152, 81, 72, 36},
          {248, 81, 72, 36}}},
        /* a word wider than that stands alone on its line, unbroken */
        {96,
         32,
         MB_YESNO | MB_ICONQUESTION,
         "Delete Pneumonoultramicroscopicsilicovolcanoconiosis-and-the-like from the list?\n",
         screen,
         {{304, 340, 416, 87},
          {12, 11, 32, 32},
          {56, 8, 348, 39},
          {155, 55, 48, 24},
          {219, 55, 48, 24}}},
        /* tabs advance to stops 8 letters apart: "a" to 48, "b" to 96 */
        {96,
         32,
         MB_YESNO | MB_ICONQUESTION,
         "a\tb\tc",
         screen,
         {{427, 344, 170, 80},
          {12, 8, 32, 32},
          {56, 17, 102, 13},
          {32, 48, 48, 24},
          {96, 48, 48, 24}}},
        /* without a screen, centred on its owner */
        {96,
         32,
         MB_YESNO | MB_ICONQUESTION,
         "Do you really want to quit?",
         none,
         {{85, 130, 230, 80},
          {12, 8, 32, 32},
          {56, 17, 162, 13},
          {62, 48, 48, 24},
          {126, 48, 48, 24}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.dpi) + " dpi");
        MessageBoxes frontEnd(c.dpi, c.iconSize);
        frontEnd.screen = c.screen;
        core::Reset();
        core::SetFrontEnd(&frontEnd);
        core::Dialog *owner =
            core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr, Quiet, 0);
        ASSERT_NE(owner, nullptr);
        owner->rect.x = 0;
        owner->rect.y = 0;
        owner->rect.width = 400;
        owner->rect.height = 340;
        MessageBoxA(owner, c.text, "Confirm", c.type);
        EXPECT_EQ(frontEnd.parts, c.parts);
        core::DestroyDialog(owner);
        core::SetFrontEnd(nullptr);
    }
}
