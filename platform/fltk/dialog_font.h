/*
 * The dialog font on the desktop. A template names its font by face and
 * point size ("MS Sans Serif", 8); fontconfig maps the face to one that
 * this machine has, and the size becomes pixels at the desktop's resolution
 * (desktop_dpi.h), so that a dialog is as large on every screen as the
 * desktop's other text makes it: at the platform's logical 96 dots per inch
 * it has its classic size in pixels, at 192 twice that.
 */

#ifndef FLTK_DIALOG_FONT_H
#define FLTK_DIALOG_FONT_H

#include "draw.h"

#include <string>
#include <string_view>

namespace fltkfe
{

struct DialogFont
{
    std::string family; /* the family that fontconfig chose */
    std::string file;   /* the font file, for diagnostics */
    int pixelSize = 0;  /* the em height in pixels */
};

/* The platform's logical resolution: the dialogs' classic size in pixels. */
constexpr int kLogicalDpi = 96;

/* Points to pixels at a resolution, rounded as the platform's MulDiv rounds. */
int PointsToPixels(int points, int dpi = kLogicalDpi);

/*
 * The installed font that fontconfig offers for a face name at a point
 * size: the face itself where the machine has it or an alias for it, else
 * a stand-in with the metrics of the platform's sans fonts (Arial's, such
 * as Liberation Sans), else fontconfig's default sans. Never fails; the
 * family is empty only when fontconfig itself cannot start.
 */
DialogFont MatchDialogFont(const std::string &face, int points, int dpi = kLogicalDpi);

/* Whether fontconfig has a font to draw the dialogs with; if not, sets
 * message to one line that says so. */
bool HaveDialogFont(std::string &message);

/* The text whose average width gives the horizontal base unit. */
constexpr const char *kBaseUnitSample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

/*
 * Dialog base units from the sample's width and the font height, as the
 * platform computes them: the average character width of the 52 letters,
 * rounded to the nearest pixel, and the full height of the font.
 */
struct BaseUnits
{
    int cx = 0;
    int cy = 0;
};
BaseUnits BaseUnitsFrom(double sampleWidth, int fontHeight);

/*
 * The dialog font chosen for a resolution, registered with the toolkit in a
 * font slot, and measured. The display must be open.
 */
class ToolkitFont
{
  public:
    ToolkitFont(const std::string &face, int points, int slot, int dpi = kLogicalDpi);
    ToolkitFont(const ToolkitFont &) = delete;
    ToolkitFont &operator=(const ToolkitFont &) = delete;

    /* Selects the font for the text drawn from now on. */
    void Select() const;

    /* The advance of a UTF-8 run in whole pixels: the one measure that the
     * core lays out with and the painter draws with. */
    int Measure(std::string_view utf8) const;

    /* Ascent, descent and line height, whole pixels. */
    look::FontMetrics Metrics() const;

    const DialogFont &Font() const
    {
        return font_;
    }
    BaseUnits Units() const
    {
        return units_;
    }

  private:
    DialogFont font_;
    std::string toolkitName_; /* the toolkit keeps a pointer to this name */
    int slot_;
    BaseUnits units_;
};

} // namespace fltkfe

#endif
