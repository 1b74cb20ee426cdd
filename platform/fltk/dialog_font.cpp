/*
 * Finds an installed font for a face name and point size through fontconfig, then registers its
 * family with the toolkit and measures it. ToolkitFont does this in its constructor: match, fill
 * the slot, select, derive the base units. The toolkit has one current font that all drawing
 * shares, so the measuring methods select theirs first and leave it selected.
 */
#include "dialog_font.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <fontconfig/fontconfig.h>

#include <cmath>

namespace fltkfe
{

int PointsToPixels(int points, int dpi)
{
    // Adding 36, half of 72, rounds to the nearest pixel for positive sizes: 8 points give 804 /
    // 72 = 11 at 96 dpi and 1572 / 72 = 21 at 192.
    return (points * dpi + 36) / 72;
}

DialogFont MatchDialogFont(const std::string &face, int points, int dpi)
{
    DialogFont font;
    font.pixelSize = PointsToPixels(points, dpi);
    // On failure the pixel size is still set, and ToolkitFont falls back to the name "sans".
    if (!FcInit())
        return font;

    /* The face first, so that a machine that has it or aliases it gets it;
     * then the usual stand-ins for the platform's sans fonts, whose metrics
     * give dialogs the platform's proportions; then fontconfig's own sans. */
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(face.c_str()));
    for (const char *standIn : {"Arial", "Helvetica"})
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(standIn));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, font.pixelSize);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must precede the match: the first applies the configured aliases, the
    // second fills in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    if (match)
    {
        // The strings point into the match, so they are copied before it is destroyed.
        FcChar8 *value = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
            font.family = reinterpret_cast<const char *>(value);
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
            font.file = reinterpret_cast<const char *>(value);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return font;
}

bool HaveDialogFont(std::string &message)
{
    if (!MatchDialogFont("sans", 8).file.empty())
        return true;
    message = "ranquil: cannot open a window: no font is installed (fontconfig finds none)";
    return false;
}

BaseUnits BaseUnitsFrom(double sampleWidth, int fontHeight)
{
    BaseUnits units;
    // A sample 320 pixels wide gives 320 / 52 = 6.15, so cx is 6.
    units.cx = static_cast<int>(std::lround(sampleWidth / 52.0));
    units.cy = fontHeight;
    return units;
}

ToolkitFont::ToolkitFont(const std::string &face, int points, int slot, int dpi)
    : font_(MatchDialogFont(face, points, dpi)), slot_(slot)
{
    /* A leading space: the toolkit reads a first letter B, I or P as a style. */
    toolkitName_ = " " + (font_.family.empty() ? std::string("sans") : font_.family);
    Fl::set_font(static_cast<Fl_Font>(slot_), toolkitName_.c_str());
    Select();
    units_ = BaseUnitsFrom(fl_width(kBaseUnitSample), Metrics().lineHeight);
}

void ToolkitFont::Select() const
{
    fl_font(static_cast<Fl_Font>(slot_), font_.pixelSize);
}

int ToolkitFont::Measure(std::string_view utf8) const
{
    Select();
    // The length is passed because a string_view need not end in a null; adding 0.5 rounds 41.6 to
    // 42.
    return static_cast<int>(fl_width(utf8.data(), static_cast<int>(utf8.size())) + 0.5);
}

look::FontMetrics ToolkitFont::Metrics() const
{
    Select();
    look::FontMetrics metrics;
    metrics.lineHeight = fl_height();
    metrics.descent = fl_descent();
    // Taken by subtraction, so that ascent and descent add up to the line height exactly.
    metrics.ascent = metrics.lineHeight - metrics.descent;
    return metrics;
}

} // namespace fltkfe
