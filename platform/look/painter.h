/*
 * The classic look, painted from the core's model over the drawing
 * interface (draw.h). One painter serves every front end: the desktop
 * window, the page and the image tests draw the same pixels from the same
 * code. It decides no place of a control (the core holds every rectangle)
 * and converts no dialog units; it only draws what the model says.
 */

#ifndef RANQUIL_LOOK_PAINTER_H
#define RANQUIL_LOOK_PAINTER_H

#include "draw.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace look
{

/* The shades of the 3-D look and the colours of text, selection, menus and
 * captions. */
struct Palette
{
    COLORREF face;        /* button face */
    COLORREF highlight;   /* outer lit edge */
    COLORREF light;       /* inner lit edge */
    COLORREF shadow;      /* inner shaded edge */
    COLORREF darkShadow;  /* outer shaded edge */
    COLORREF windowFrame; /* the default push button's extra frame */
    COLORREF buttonText;
    COLORREF grayText;
    COLORREF window; /* edit and list background */
    COLORREF windowText;
    COLORREF selection; /* selected text and items */
    COLORREF selectionText;
    COLORREF menu;
    COLORREF menuText;
    COLORREF activeCaption; /* the caption bar of the active window */
    COLORREF activeCaptionText;
    COLORREF inactiveCaption;
    COLORREF inactiveCaptionText;
};

/* The palette of the core's system colours. */
Palette SystemPalette();

/*
 * The painter's own sizes, in device pixels, for one window. At scale 1
 * (96 dots per inch) they are the classic look's; at another scale each is
 * rounded once, here, to whole pixels. Text sizes come from the font, not
 * from here.
 */
struct Sizes
{
    double scale = 1.0;
    int line = 1;               /* a line, a ring of an edge, an underline, the caret */
    int edge = 2;               /* a raised or sunken edge: two rings */
    int markSize = 13;          /* the check box square, and the radio circle's place */
    int radioSize = 12;         /* the radio circle */
    int labelGap = 4;           /* between a mark and its label */
    int groupCaptionIndent = 8; /* a group box's caption from its left edge */
    int groupCaptionPad = 1;    /* the caption's background beyond its text */
    int listTextIndent = 2;     /* a list item's text from the row's left */
    int popupTextIndent = 15;   /* a pop-up item's text, room for a check mark */
    int popupHintMargin = 13;   /* a pop-up item's right-hand text from the right */
    int focusDotStep = 2;       /* the focus rectangle: one pixel in every two */
    int iconSize = 32;          /* the message box's question icon */
    int frame = 3;              /* the border around a window on the page */
    int captionHeight = 18;     /* the caption bar, above the menu bar */
    int closeBoxWidth = 16;     /* the caption's close box */
    int closeBoxHeight = 14;
    int closeBoxMargin = 2;    /* between the close box and the caption's edges */
    int captionTextIndent = 3; /* the caption's text from its left edge */

    /* The sizes for a scale of the device's pixels to the platform's
     * logical 96 dots per inch (1 there, 2 at 192). */
    static Sizes ForScale(double scale);
};

/* The height of a window's menu bar above its client area; 0 without one. */
int MenuBarHeight(const core::Dialog &dialog);

/*
 * Where the parts of a top-level window stand when the painter also draws
 * its frame and caption (on the page; the desktop leaves those to the
 * window manager): all in the same coordinates as the dialog's rect, the
 * client area (the screen's, in the model).
 */
struct WindowFrame
{
    Rect outer;                    /* the whole window, frame included */
    Rect caption;                  /* the caption bar */
    Rect closeBox;                 /* inside the caption; empty for a window without one */
    Rect minimizeBox, maximizeBox; /* left of the close box; empty for a window without them */
    Rect menuBar;                  /* empty for a window without a menu */
    Rect client;                   /* the dialog's rect */
};
WindowFrame FrameOf(const core::Dialog &dialog, const Sizes &sizes);

/* What a point of a window's frame is, for dragging and closing. */
enum class FramePart
{
    Outside, /* not on the frame or caption: the menu bar, the client area, or beyond */
    Border,
    Caption, /* drags the window */
    CloseBox,
    MinimizeBox,
    MaximizeBox,
};
FramePart HitFrame(const WindowFrame &frame, int x, int y);

/* An image in memory: width x height pixels 0xAARRGGBB, top row first. */
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

/*
 * The pictures of the look (the radio circle and its dot, the tick, the
 * question icon) are drawn for the size at which they are shown: at the
 * classic size from rows of letters (one letter a colour, '.' for none),
 * at any other from their shapes. Each is drawn once for each size and set
 * of colours, and handed to the surface as an image.
 */
struct Shade
{
    char letter;
    COLORREF colour;
};

/* A picture's colours, from the letters of its rows or of its shapes. */
uint32_t Opaque(COLORREF colour);

/* The image of rows of letters. */
Image FromRows(const char *const *rows, int count, const std::vector<Shade> &shades);

class PictureCache
{
  public:
    /* The picture of this name, size and colours; draw makes it the first time. */
    const Image &Get(const char *name, int width, int height, const std::vector<Shade> &shades,
                     const std::function<Image()> &draw);

  private:
    struct Key
    {
        std::string name;
        int width, height;
        std::vector<std::pair<char, COLORREF>> shades;
        bool operator<(const Key &other) const;
    };
    std::map<Key, Image> images_;
};

class Painter
{
  public:
    explicit Painter(const Sizes &sizes = Sizes::ForScale(1.0),
                     const Palette &palette = SystemPalette());

    const Sizes &GetSizes() const
    {
        return sizes_;
    }
    const Palette &GetPalette() const
    {
        return palette_;
    }

    /*
     * Paints a top-level window's menu bar (if it has one), client area and
     * open pop-up menu, with the menu bar's top-left corner (the client
     * area's without a menu) at x, y of the surface.
     */
    void PaintWindow(Surface &surface, const core::Dialog &dialog, int x, int y);

    /*
     * Paints the frame and the caption bar with its text and close box,
     * placed by FrameOf and moved by dx, dy (so that a surface that holds
     * only this window can put it at its own origin). Active or not
     * colours the caption.
     */
    void PaintFrame(Surface &surface, const core::Dialog &dialog, const WindowFrame &frame,
                    bool active, int dx, int dy);

  private:
    Sizes sizes_;
    Palette palette_;
    PictureCache pictures_;
};

} // namespace look

#endif
