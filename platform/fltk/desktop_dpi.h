/*
 * The desktop's resolution, which the program is drawn at: the dialog font's
 * size in pixels, and with it the base units, every control and the window;
 * the look's own sizes (edges, marks, the caret, the focus dots) and the
 * icons. Read once, when the program starts.
 *
 * The desktop says it in one of three places, asked in this order: the
 * settings manager's Xft/DPI (XSETTINGS, in 1024ths of a dot per inch), the
 * Xft.dpi resource (the X resources that xrdb loads), and the screen's own
 * size in millimetres. Without any of them, the platform's 96.
 */

#ifndef FLTK_DESKTOP_DPI_H
#define FLTK_DESKTOP_DPI_H

#include <cstdint>
#include <string>
#include <vector>

namespace fltkfe
{

/* The resolution when the desktop says nothing usable. */
constexpr int kDefaultDpi = 96;

/* The figures that a source may give: others are taken as a fault and skipped. */
constexpr int kMinDpi = 48;
constexpr int kMaxDpi = 960;

/* Each source's figure, 0 when it has none (or none in range). */
int DpiFromSettings(const std::vector<uint8_t> &settings);
int DpiFromResources(const char *resources); /* the RESOURCE_MANAGER text, or null */
int DpiFromScreen(int pixels, int millimetres);

/* The first source with a figure, else kDefaultDpi. */
int ChooseDpi(int settingsDpi, int resourcesDpi, int screenDpi);

/* The desktop's resolution, from the display that the toolkit has open. */
int DesktopDpi();

} // namespace fltkfe

#endif
