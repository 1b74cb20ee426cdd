/*
 * The desktop's drawing surface against the raster one: the same elements
 * of the classic look, drawn without text, must give the same pixels on
 * both, so that a fill, a clip and an image mean the same on each. Runs on
 * an X server: a window of the toolkit draws them as the desktop window
 * draws, into its back buffer, and reads them back. Prints what differs and
 * exits 1, or exits 0.
 */

#include "classic.h"
#include "fltk_surface.h"
#include "raster.h"
#include "x_desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using look::Rect;

constexpr int kWidth = 360;
constexpr int kHeight = 240;
constexpr COLORREF kSentinel = RGB(255, 0, 255);

/* Every element, in its place, from fills, clips and images alone. */
void DrawAll(look::Surface &surface)
{
    look::Sizes sizes;
    look::Palette palette = look::SystemPalette();
    look::PictureCache pictures;
    look::Look g(surface, sizes, palette, pictures);

    surface.Fill(Rect{0, 0, kWidth, kHeight}, kSentinel);
    look::DrawRaisedEdge(g, Rect{2, 2, 20, 15});
    look::DrawSunkenEdge(g, Rect{25, 2, 20, 15});
    look::DrawEtchedFrame(g, Rect{48, 2, 20, 15});
    look::DrawRectOutline(g, Rect{71, 2, 1, 9}, RGB(0, 0, 0));
    look::DrawFrame(g, Rect{75, 2, 1, 1}, RGB(255, 0, 0), RGB(0, 0, 255));
    look::DrawFocusRect(g, Rect{80, 3, 11, 8}, RGB(0, 0, 0), 0, 0);
    look::DrawFocusRect(g, Rect{95, 2, 10, 9}, RGB(0, 0, 0), 0, 0);

    int x = 2;
    for (look::PushButtonState s : {look::PushButtonState{false, false, false, true},
                                    look::PushButtonState{false, true, true, true},
                                    look::PushButtonState{true, true, true, true}})
    {
        look::DrawPushButton(g, Rect{x, 20, 40, 20}, "", s);
        x += 44;
    }
    x = 2;
    for (look::CheckState s :
         {look::CheckState{false, false, false, true}, look::CheckState{true, false, false, true},
          look::CheckState{true, true, false, true}, look::CheckState{true, false, false, false}})
    {
        look::DrawCheckBox(g, Rect{x, 44, 20, 16}, "", s, palette.face, palette.face, 0);
        look::DrawRadioButton(g, Rect{x, 62, 20, 16}, "", s, palette.face, palette.face, 0);
        x += 24;
    }

    x = 140;
    for (look::ScrollPart part : {look::ScrollPart::NoPart, look::ScrollPart::UpArrow,
                                  look::ScrollPart::DownArrow, look::ScrollPart::PageDown})
    {
        look::ScrollBarParts bar;
        bar.bar = Rect{x, 20, 16, 90};
        bar.up = Rect{x, 20, 16, 16};
        bar.down = Rect{x, 94, 16, 16};
        bar.thumb = Rect{x, 40, 16, 18};
        bar.pressed = part;
        bar.enabled = part != look::ScrollPart::PageDown || x % 2 == 0;
        look::DrawVerticalScrollBar(g, bar);
        x += 19;
    }
    look::ScrollBarParts disabled;
    disabled.bar = Rect{x, 20, 17, 91};
    disabled.up = Rect{x, 20, 17, 17};
    disabled.down = Rect{x, 94, 17, 17};
    disabled.enabled = false;
    look::DrawVerticalScrollBar(g, disabled);

    look::DrawPopupFrame(g, Rect{2, 82, 100, 40});
    look::DrawPopupItem(g, Rect{5, 85, 94, 9}, "", true, false, true);
    look::DrawPopupItem(g, Rect{5, 95, 94, 17}, "", false, true, true);
    look::DrawMenuBarItem(g, Rect{105, 82, 30, 19}, "", true, true);
    look::DrawCloseBox(g, Rect{105, 104, 16, 14}, true);
    look::DrawCloseBox(g, Rect{123, 104, 16, 14}, false);
    look::DrawQuestionIcon(g, 240, 20);

    /* Nested clips, and an image with clear, solid and half-clear pixels. */
    {
        look::ClipScope outer(surface, Rect{240, 60, 40, 40});
        look::ClipScope inner(surface, Rect{260, 50, 40, 30});
        surface.Fill(Rect{230, 40, 80, 80}, RGB(0, 128, 0));
    }
    std::vector<uint32_t> image;
    for (int i = 0; i < 16 * 16; ++i)
        image.push_back(i % 3 == 0 ? 0u : i % 3 == 1 ? 0xFF2040C0u : 0xFFFFFF00u);
    surface.DrawImage(290, 20, 16, 16, image.data());
    look::EditState edit; /* no text: the caret alone */
    edit.focused = true;
    look::DrawEditText(g, Rect{240, 120, 40, 13}, edit, palette.window, 0);
    look::DrawListItem(g, Rect{240, 140, 60, 13}, "", true, true, palette.window, 0, 140);
}

/* Draws the elements once and keeps the pixels it drew, R, G, B. */
class ElementsWindow : public Fl_Double_Window
{
  public:
    explicit ElementsWindow(const fltkfe::ToolkitFont &font)
        : Fl_Double_Window(0, 0, kWidth, kHeight), font_(font)
    {
        end();
    }
    void draw() override
    {
        fltkfe::FltkSurface surface(font_);
        DrawAll(surface);
        pixels.assign(static_cast<size_t>(kWidth) * kHeight * 3, 0);
        fl_read_image(pixels.data(), 0, 0, kWidth, kHeight);
    }
    std::vector<unsigned char> pixels;

  private:
    const fltkfe::ToolkitFont &font_;
};

} // namespace

int main()
{
    std::string message;
    if (!fltkfe::OpenDesktop(message))
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    }
    fltkfe::ToolkitFont font("MS Sans Serif", 8, FL_FREE_FONT);
    ElementsWindow window(font);
    window.show();
    for (int i = 0; i < 100 && window.pixels.empty(); ++i)
        Fl::wait(0.1);
    if (window.pixels.empty())
    {
        std::fprintf(stderr, "the window was never drawn\n");
        return 2;
    }

    look::RasterSurface raster(kWidth, kHeight, 0);
    DrawAll(raster);

    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const unsigned char *p =
                window.pixels.data() + (static_cast<size_t>(y) * kWidth + x) * 3;
            COLORREF toolkit = RGB(p[0], p[1], p[2]);
            COLORREF expected = raster.At(x, y);
            if (toolkit != expected && differing++ < 20)
                std::printf("at %d, %d: the toolkit drew %06lX, the raster %06lX\n", x, y,
                            static_cast<unsigned long>(toolkit),
                            static_cast<unsigned long>(expected));
        }
    if (differing)
    {
        std::printf("%d pixels differ\n", differing);
        return 1;
    }
    std::printf("the toolkit's pixels and the raster's are the same\n");
    return 0;
}
