/*
 * The system's own sizes at the desktop's resolution: a front end that says
 * 144 or 192 dots per inch gets scroll bars, edges, menus and icons grown
 * with it, in whole pixels, beside the controls that its base units place;
 * and windows laid out again when the resolution changes while they are open.
 */

#include <gtest/gtest.h>

#include <array>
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
