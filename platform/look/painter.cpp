/*
 * Paints a window's model on a Surface and works out where the parts of its frame stand. FrameOf
 * lays out the caption, menu bar, border and boxes around the client rectangle; HitFrame tests
 * points against that layout and PaintFrame draws it. PaintWindow hands the inside of the window
 * to WindowPainter, which paints back to front: background, menu bar, controls, then the open
 * pop-up menu. Both paints build a Look for the one call from the painter's sizes, palette and
 * picture cache. Model rectangles are shifted to surface positions, and 8-bit text becomes UTF-8,
 * just before an element is drawn.
 */
#include "painter.h"

#include "classic.h"
#include "core/core.h"
#include "text/codepage.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace look
{

Rect Intersect(const Rect &a, const Rect &b)
{
    int left = std::max(a.x, b.x);
    int top = std::max(a.y, b.y);
    int right = std::min(Right(a), Right(b));
    int bottom = std::min(Bottom(a), Bottom(b));
    // Rectangles that merely touch do not overlap, since both are half-open: widths [0, 10) and
    // [10, 20) give left 10 and right 10. Returning here keeps a negative width or height from
    // reaching callers.
    if (right <= left || bottom <= top)
        return Rect{left, top, 0, 0};
    return Rect{left, top, right - left, bottom - top};
}

Palette SystemPalette()
{
    Palette p;
    p.face = core::kColorButtonFace;
    p.highlight = core::kColorButtonHighlight;
    p.light = core::kColorButtonLight;
    p.shadow = core::kColorButtonShadow;
    p.darkShadow = core::kColorButtonDarkShadow;
    p.windowFrame = core::kColorWindowFrame;
    p.buttonText = core::kColorButtonText;
    p.grayText = core::kColorGrayText;
    p.window = core::kColorWindow;
    p.windowText = core::kColorWindowText;
    p.selection = core::kColorHighlight;
    p.selectionText = core::kColorHighlightText;
    p.menu = core::kColorMenu;
    p.menuText = core::kColorMenuText;
    p.activeCaption = core::kColorActiveCaption;
    p.activeCaptionText = core::kColorCaptionText;
    p.inactiveCaption = core::kColorInactiveCaption;
    p.inactiveCaptionText = core::kColorInactiveCaptionText;
    return p;
}

// A scale out of range is replaced by 1.0, not clamped to the nearest limit: 20 gives 1.0, not 16.
// Comparisons with NaN are false, so the test is written as a negated "in range"; written as "too
// small or too large" it would let NaN through.
Sizes Sizes::ForScale(double scale)
{
    if (!(scale >= 1.0 / 16 && scale <= 16.0)) /* also refuses NaN */
        scale = 1.0;
    Sizes base; /* the classic look's own, at 96 dots per inch */
    // Never less than one pixel, so that thin parts do not vanish at small scales: a size of 1
    // gives 2 at scale 1.5, and still 1 at scale 0.25, where rounding alone would give 0.
    auto px = [scale](int size) {
        return std::max(1, static_cast<int>(std::lround(size * scale)));
    };
    Sizes s;
    s.scale = scale;
    // Each listed member is scaled from its default in base. A size added to the struct must be
    // added here too, or it keeps its unscaled default.
    for (int Sizes::*size :
         {&Sizes::line, &Sizes::markSize, &Sizes::radioSize, &Sizes::iconSize, &Sizes::labelGap,
          &Sizes::groupCaptionIndent, &Sizes::groupCaptionPad, &Sizes::listTextIndent,
          &Sizes::popupTextIndent, &Sizes::popupHintMargin, &Sizes::frame, &Sizes::captionHeight,
          &Sizes::closeBoxWidth, &Sizes::closeBoxHeight, &Sizes::closeBoxMargin,
          &Sizes::captionTextIndent})
        s.*size = px(base.*size);
    /* Two rings of lines; dots of a line each. */
    s.edge = 2 * s.line;
    // Derived from the line already rounded, not scaled by itself, so that the two cannot drift
    // apart by a pixel: a line of 2 gives a step of 4.
    s.focusDotStep = 2 * s.line;
    return s;
}

// The bar lies directly above the client area, whose top is y 0 in the model's coordinates, so its
// top is negative and its height is that value negated: a y of -20 means 20 pixels.
int MenuBarHeight(const core::Dialog &dialog)
{
    if (dialog.menu.items.empty())
        return 0;
    return -dialog.menu.rect.y;
}

// Works outward from the client rectangle, in the same coordinates as dialog.rect. With a client
// top of 100, a menu of 20, a caption of 18 and a frame of 3, the caption starts at 62 and the
// outer rectangle at 59.
WindowFrame FrameOf(const core::Dialog &dialog, const Sizes &sizes)
{
    WindowFrame f;
    f.client = dialog.rect;
    int menu = MenuBarHeight(dialog);
    if (menu > 0)
        f.menuBar = Rect{f.client.x, f.client.y - menu, f.client.width, menu};
    else
        f.menuBar = Rect{f.client.x, f.client.y, 0, 0};
    f.caption = Rect{f.client.x, f.client.y - menu - sizes.captionHeight, f.client.width,
                     sizes.captionHeight};
    f.outer =
        Rect{f.client.x - sizes.frame, f.caption.y - sizes.frame, f.client.width + 2 * sizes.frame,
             Bottom(f.client) + sizes.frame - (f.caption.y - sizes.frame)};
    if (dialog.hasCloseBox)
    {
        int m = sizes.closeBoxMargin;
        // The height is cut so that a margin remains above and below: a caption of 18 with margins
        // of 2 leaves at most 14, which is then centred 2 pixels down.
        int h = std::min(sizes.closeBoxHeight, f.caption.height - 2 * m);
        f.closeBox = Rect{Right(f.caption) - m - sizes.closeBoxWidth,
                          f.caption.y + (f.caption.height - h) / 2, sizes.closeBoxWidth, h};
    }
    else
    {
        // Empty, but its x still marks the right end of the caption, which the empty boxes below
        // take over.
        f.closeBox = Rect{Right(f.caption), f.caption.y, 0, 0};
    }
    /* Either style shows both boxes, side by side, a margin left of the close box. */
    if (dialog.hasMinimizeBox || dialog.hasMaximizeBox)
    {
        int right = IsEmpty(f.closeBox) ? Right(f.caption) : f.closeBox.x;
        // Both boxes copy the close box's size and top. With the close box at x 180, 16 wide, and
        // a margin of 2, maximize starts at 162 and minimize at 146, with no gap between them.
        // Without a close box the copied width is 0, so both stay empty and are neither hit nor
        // drawn.
        Rect box = f.closeBox;
        box.x = right - sizes.closeBoxMargin - box.width;
        f.maximizeBox = box;
        box.x -= box.width;
        f.minimizeBox = box;
    }
    else
    {
        f.minimizeBox = f.maximizeBox = Rect{f.closeBox.x, f.caption.y, 0, 0};
    }
    return f;
}

// The point must be in the same coordinates as the frame. The boxes lie on the caption, so they
// are tested before it; otherwise a point on them would count as the caption.
FramePart HitFrame(const WindowFrame &frame, int x, int y)
{
    if (!IsEmpty(frame.closeBox) && frame.closeBox.Contains(x, y))
        return FramePart::CloseBox;
    if (!IsEmpty(frame.minimizeBox) && frame.minimizeBox.Contains(x, y))
        return FramePart::MinimizeBox;
    if (!IsEmpty(frame.maximizeBox) && frame.maximizeBox.Contains(x, y))
        return FramePart::MaximizeBox;
    if (frame.caption.Contains(x, y))
        return FramePart::Caption;
    // Caption, menu bar and client area as one block. What is in the outer rectangle but not in
    // this block is the border; points on the menu bar or client area therefore give Outside.
    Rect inside{frame.caption.x, frame.caption.y, frame.client.width,
                Bottom(frame.client) - frame.caption.y};
    if (frame.outer.Contains(x, y) && !inside.Contains(x, y))
        return FramePart::Border;
    return FramePart::Outside;
}

// Every field that Get puts in a key must take part, or two different pictures would count as one.
// Shades are compared in sequence, so the same shades listed in another order make another key.
bool PictureCache::Key::operator<(const Key &other) const
{
    return std::tie(name, width, height, shades) <
           std::tie(other.name, other.width, other.height, other.shades);
}

// COLORREF holds red in its lowest byte, the image format holds blue there, so the two swap
// places: 0x00112233 becomes 0xFF332211.
uint32_t Opaque(COLORREF c)
{
    return 0xFF000000u | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) |
           GetBValue(c);
}

// The longest row sets the width. Pixels start at 0, fully transparent, so a letter without a
// shade and the space after a shorter row let the background show. If a letter is listed twice,
// the later shade wins.
Image FromRows(const char *const *rows, int count, const std::vector<Shade> &shades)
{
    Image image;
    for (int row = 0; row < count; ++row)
        image.width =
            std::max(image.width, static_cast<int>(std::char_traits<char>::length(rows[row])));
    image.height = count;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int row = 0; row < count; ++row)
        for (int col = 0; rows[row][col]; ++col)
            for (const Shade &shade : shades)
                if (rows[row][col] == shade.letter)
                    image.pixels[static_cast<size_t>(row) * image.width + col] =
                        Opaque(shade.colour);
    return image;
}

// Runs draw only when no picture with this key is stored yet. Whatever changes the picture must
// therefore be in the key: if draw depends on anything else, a later call still gets the first
// result.
const Image &PictureCache::Get(const char *name, int width, int height,
                               const std::vector<Shade> &shades, const std::function<Image()> &draw)
{
    Key key{name, width, height, {}};
    for (const Shade &shade : shades)
        key.shades.emplace_back(shade.letter, shade.colour);
    auto found = images_.find(key);
    if (found != images_.end())
        return found->second;
    return images_.emplace(std::move(key), draw()).first->second;
}

Painter::Painter(const Sizes &sizes, const Palette &palette) : sizes_(sizes), palette_(palette)
{
}

namespace
{

std::string Utf8(const std::string &ansi)
{
    return text::AnsiToUtf8(ansi);
}

/* The UTF-8 offset of a byte offset into 1252 text. */
int Utf8Offset(const std::string &ansi, size_t offset)
{
    offset = std::min(offset, ansi.size());
    // Converts the text before the offset and counts its bytes. An accented letter is one byte in
    // 1252 but two in UTF-8, so offset 2 in "éa" becomes 3. An offset past the end gives the end
    // of the text.
    return static_cast<int>(text::AnsiToUtf8(std::string_view(ansi).substr(0, offset)).size());
}

ScrollPart PartOf(core::ScrollBar::Part part)
{
    switch (part)
    {
    case core::ScrollBar::Part::UpArrow:
        return ScrollPart::UpArrow;
    case core::ScrollBar::Part::DownArrow:
        return ScrollPart::DownArrow;
    case core::ScrollBar::Part::PageUp:
        return ScrollPart::PageUp;
    case core::ScrollBar::Part::PageDown:
        return ScrollPart::PageDown;
    case core::ScrollBar::Part::Thumb:
        return ScrollPart::Thumb;
    default:
        return ScrollPart::NoPart;
    }
}

/* The walk over one window's model, with the place of its client area. */
class WindowPainter
{
  public:
    // x and y are the window's top-left corner with the menu bar included, while dx_ and dy_ are
    // the client area's. With y 10 and a bar of 20, dy_ is 30, and the bar's own y of -20 lands
    // back on 10.
    WindowPainter(const Look &g, const core::Dialog &dialog, int x, int y)
        : g_(g), dialog_(dialog), dx_(x), dy_(y + MenuBarHeight(dialog))
    {
    }

    void Paint()
    {
        const core::MenuBar &menu = dialog_.menu;
        /* Nothing reaches beyond the window, as a control of the template may. */
        Rect window{dx_, dy_ - MenuBarHeight(dialog_), dialog_.rect.width,
                    dialog_.rect.height + MenuBarHeight(dialog_)};
        ClipScope clip(g_.surface, window);
        g_.surface.Fill(window, dialog_.colors.brush);
        if (!menu.items.empty())
            PaintMenuBar();
        // Controls are painted in list order, so a later one covers an earlier one where they
        // overlap.
        for (const auto &control : dialog_.controls)
            if (control->Visible())
                PaintControl(*control);
        // Last, so that the pop-up lies over the controls. The clip is still in force, so what
        // reaches past the window is cut off. An index out of range, such as a negative one, means
        // no pop-up is painted.
        if (menu.open >= 0 && menu.open < static_cast<int>(menu.items.size()))
            PaintPopup(menu.items[static_cast<size_t>(menu.open)]);
    }

  private:
    /* A rectangle of the model (client coordinates) on the surface. */
    Rect At(const Rect &r) const
    {
        return Rect{r.x + dx_, r.y + dy_, r.width, r.height};
    }

    void PaintMenuBar()
    {
        const core::MenuBar &menu = dialog_.menu;
        g_.surface.Fill(At(menu.rect), g_.palette.menu);
        for (size_t i = 0; i < menu.items.size(); ++i)
        {
            const core::MenuItem &item = menu.items[i];
            // The hot item counts only while the menu is active; the open one is highlighted
            // regardless.
            bool highlighted = static_cast<int>(i) == menu.open ||
                               (menu.active && static_cast<int>(i) == menu.hot);
            DrawMenuBarItem(g_, At(item.rect), Utf8(item.text), highlighted, !item.grayed);
        }
    }

    void PaintPopup(const core::MenuItem &bar)
    {
        DrawPopupFrame(g_, At(dialog_.menu.popupRect));
        for (size_t i = 0; i < bar.popup.size(); ++i)
        {
            const core::MenuItem &item = bar.popup[i];
            DrawPopupItem(g_, At(item.rect), Utf8(item.text), item.separator,
                          static_cast<int>(i) == dialog_.menu.highlight, !item.grayed);
        }
    }

    void PaintButton(const core::Button &button, const Rect &r, COLORREF textBack)
    {
        const core::Colors &c = button.colors;
        std::string label = Utf8(button.text);
        CheckState check;
        check.checked = button.checked;
        check.pressed = button.pushed;
        check.focused = button.focused;
        check.enabled = button.Enabled();
        switch (button.type)
        {
        case core::Button::Type::Push: {
            PushButtonState s;
            s.pressed = button.pushed;
            s.isDefault = button.isDefault;
            s.focused = button.focused;
            s.enabled = button.Enabled();
            DrawPushButton(g_, r, label, s);
            break;
        }
        case core::Button::Type::CheckBox:
            DrawCheckBox(g_, r, label, check, c.brush, textBack, c.text);
            break;
        case core::Button::Type::RadioButton:
            DrawRadioButton(g_, r, label, check, c.brush, textBack, c.text);
            break;
        case core::Button::Type::GroupBox:
            DrawGroupBox(g_, r, label, button.Enabled(), textBack, c.text);
            break;
        }
    }

    /* An edit or list box's background, within its sunken edge if it has a border. */
    void PaintBox(const core::Window &box, const Rect &r)
    {
        bool border = (box.style & WS_BORDER) != 0;
        if (border)
            DrawSunkenEdge(g_, r);
        // With a border, the fill starts inside the edge just drawn; filling all of r would paint
        // over it.
        g_.surface.Fill(border ? Inset(r, g_.sizes.edge) : r, box.colors.brush);
    }

    void PaintEdit(const core::Edit &edit, const Rect &r)
    {
        const core::Colors &c = edit.colors;
        PaintBox(edit, r);
        EditState s;
        s.text = Utf8(edit.text);
        // The model counts bytes of 8-bit text, EditState counts bytes of UTF-8, so each offset is
        // converted. Passed unchanged, they would stand too early after any accented letter, or
        // inside its sequence. scrollX is in pixels and needs no conversion.
        s.selMin = Utf8Offset(edit.text, edit.SelMin());
        s.selMax = Utf8Offset(edit.text, edit.SelMax());
        s.caret = Utf8Offset(edit.text, edit.caret);
        s.scrollX = edit.scrollX;
        s.focused = edit.focused;
        s.enabled = edit.Enabled();
        DrawEditText(g_, At(edit.textRect), s, c.brush, c.text);
    }

    void PaintListBox(const core::ListBox &list, const Rect &r)
    {
        const core::Colors &c = list.colors;
        PaintBox(list, r);
        Rect items = At(list.itemsRect);
        {
            ClipScope clip(g_.surface, items);
            int count = static_cast<int>(list.items.size());
            // A height of 0 would keep row * height at 0, and the loop would go through all
            // remaining items.
            int height = std::max(1, list.itemHeight);
            // A row that fits only in part is drawn too, and the clip cuts it: in 50 pixels with
            // rows of 16, the fourth starts at 48 and shows 2 pixels.
            for (int i = list.topIndex, row = 0; i < count && row * height < items.height;
                 ++i, ++row)
            {
                Rect line{items.x, items.y + row * height, items.width, height};
                DrawListItem(g_, line, Utf8(list.items[static_cast<size_t>(i)]),
                             i == list.selection, list.focused && i == list.caretIndex, c.brush,
                             c.text, items.y);
            }
            // With no items there is no row to carry the focus mark, so it is drawn where the
            // first row would stand.
            if (count == 0 && list.focused)
                DrawFocusRect(g_, Rect{items.x, items.y, items.width, height}, Inverse(c.brush),
                              items.x, items.y);
        }
        // The clip to the items ended with the block above, so it does not cut the scroll bar.
        const core::ScrollBar &bar = list.scrollBar;
        if (bar.visible)
        {
            ScrollBarParts parts;
            parts.bar = At(bar.rect);
            parts.up = At(bar.upArrow);
            parts.down = At(bar.downArrow);
            parts.thumb = At(bar.thumb);
            parts.pressed = PartOf(bar.pressed);
            parts.enabled = list.Enabled();
            DrawVerticalScrollBar(g_, parts);
        }
    }

    void PaintStatic(const core::Static &item, const Rect &r)
    {
        const core::Colors &c = item.colors;
        if (item.type == core::Static::Type::Icon)
        {
            // DrawImage gets a bare pointer and reads width times height pixels, so an icon with
            // fewer is not drawn.
            if (item.questionIcon)
                DrawQuestionIcon(g_, r.x, r.y);
            else if (item.icon && item.icon->width > 0 && item.icon->height > 0 &&
                     item.icon->pixels.size() >=
                         static_cast<size_t>(item.icon->width) * item.icon->height)
                g_.surface.DrawImage(r.x, r.y, item.icon->width, item.icon->height,
                                     item.icon->pixels.data());
            return;
        }
        // The type is a number in the low bits of the style, not a set of flags, so it is masked
        // out and compared whole. Types other than centre and right are aligned left.
        uint32_t align = item.style & SS_TYPEMASK;
        int side = align == SS_CENTER ? 0 : align == SS_RIGHT ? 1 : -1;
        std::string label = Utf8(item.text);
        if (item.style & SS_NOPREFIX)
        {
            /* Shown as written: double each '&' so that none marks a mnemonic. */
            std::string doubled;
            // "Save & go" becomes "Save && go", which is drawn as "Save & go" again. Doing this
            // after the conversion is sound, as the bytes of a longer UTF-8 sequence never equal
            // '&'.
            for (char ch : label)
                doubled += ch == '&' ? std::string("&&") : std::string(1, ch);
            label = doubled;
        }
        DrawStaticText(g_, r, label, side, item.Enabled(), c.textBack, c.text, c.transparent,
                       core::TabStopOf(&item));
    }

    // The casts are unchecked: kind must match the object's real class.
    void PaintControl(const core::Window &control)
    {
        Rect r = At(control.rect);
        const core::Colors &c = control.colors;
        switch (control.kind)
        {
        case core::Kind::Button:
            // A transparent button has its label drawn on the brush colour, so that no box of
            // another colour shows behind the text.
            PaintButton(static_cast<const core::Button &>(control), r,
                        c.transparent ? c.brush : c.textBack);
            break;
        case core::Kind::Edit:
            PaintEdit(static_cast<const core::Edit &>(control), r);
            break;
        case core::Kind::ListBox:
            PaintListBox(static_cast<const core::ListBox &>(control), r);
            break;
        case core::Kind::Static:
            PaintStatic(static_cast<const core::Static &>(control), r);
            break;
        case core::Kind::Dialog:
            break;
        }
    }

    const Look &g_;
    const core::Dialog &dialog_;
    int dx_;
    int dy_;
};

} // namespace

void Painter::PaintWindow(Surface &surface, const core::Dialog &dialog, int x, int y)
{
    // WindowPainter keeps a reference to this Look, which therefore has to outlive the Paint call.
    Look g(surface, sizes_, palette_, pictures_);
    WindowPainter(g, dialog, x, y).Paint();
}

// frame comes from FrameOf for the same dialog; dx and dy move it from those coordinates to the
// surface. To paint a window whose outer corner is at (57, 59) at the surface's origin, pass -57
// and -59.
void Painter::PaintFrame(Surface &surface, const core::Dialog &dialog, const WindowFrame &frame,
                         bool active, int dx, int dy)
{
    Look g(surface, sizes_, palette_, pictures_);
    const Palette &p = palette_;
    auto at = [dx, dy](const Rect &r) { return Rect{r.x + dx, r.y + dy, r.width, r.height}; };

    /* The border: the face around the caption, menu bar and client area
     * (which the window's own paint covers), within a raised edge. */
    Rect outer = at(frame.outer);
    Rect caption = at(frame.caption);
    Rect client = at(frame.client);
    // The top and bottom strips take the full width with the corners; the side strips run from the
    // caption's top to the client's bottom. The rings follow, because these fills would cover
    // them.
    surface.Fill(Rect{outer.x, outer.y, outer.width, caption.y - outer.y}, p.face);
    surface.Fill(Rect{outer.x, Bottom(client), outer.width, Bottom(outer) - Bottom(client)},
                 p.face);
    surface.Fill(Rect{outer.x, caption.y, caption.x - outer.x, Bottom(client) - caption.y}, p.face);
    surface.Fill(
        Rect{Right(caption), caption.y, Right(outer) - Right(caption), Bottom(client) - caption.y},
        p.face);
    DrawFrame(g, outer, p.light, p.darkShadow);
    DrawFrame(g, Inset(outer, sizes_.line), p.highlight, p.shadow);

    surface.Fill(caption, active ? p.activeCaption : p.inactiveCaption);
    Rect closeBox = at(frame.closeBox);
    Rect minimizeBox = at(frame.minimizeBox);
    // The title ends at the leftmost box shown: minimize if present, else the close box, else the
    // caption's right end.
    int textRight = !IsEmpty(minimizeBox) ? minimizeBox.x
                    : IsEmpty(closeBox)   ? Right(caption)
                                          : closeBox.x;
    Rect textArea{caption.x + sizes_.captionTextIndent, caption.y,
                  textRight - sizes_.captionTextIndent - caption.x, caption.height};
    // In a narrow window the boxes can leave no room, and the title is then left out.
    if (!IsEmpty(textArea))
    {
        ClipScope clip(surface, textArea);
        // Centres the line of text and steps down to its baseline: a caption of 18, a line of 13
        // and an ascent of 11 give 2 + 11, so 13 below the caption's top.
        int baseline = caption.y + (caption.height - g.font.lineHeight) / 2 + g.font.ascent;
        surface.DrawText(textArea.x, baseline, Utf8(dialog.text),
                         active ? p.activeCaptionText : p.inactiveCaptionText);
    }
    if (dialog.hasCloseBox)
        DrawCloseBox(g, closeBox, dialog.closeEnabled);
    if (!IsEmpty(minimizeBox))
    {
        DrawCaptionBox(g, minimizeBox, CaptionBox::Minimize, dialog.hasMinimizeBox);
        DrawCaptionBox(g, at(frame.maximizeBox), CaptionBox::Maximize, dialog.hasMaximizeBox);
    }
}

} // namespace look
