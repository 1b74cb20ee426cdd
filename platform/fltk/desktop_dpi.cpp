/*
 * Reduces three descriptions of the screen's resolution to one whole number. Each source function
 * converts its raw input and passes it through the same range check, which turns an unusable
 * figure into 0, so that the chooser can skip it. DesktopDpi reads all sources from fl_display,
 * which must be open by then.
 */
#include "desktop_dpi.h"

#include "x_desktop.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>

namespace fltkfe
{

namespace
{

int InRange(double dpi)
{
    // The range is tested before rounding, so 47.9 is refused although it would round to 48.
    if (!(dpi >= kMinDpi && dpi <= kMaxDpi)) /* also refuses NaN */
        return 0;
    return static_cast<int>(std::lround(dpi));
}

} // namespace

int DpiFromSettings(const std::vector<uint8_t> &settings)
{
    int32_t value = 0;
    if (!FindIntegerSetting(settings, "Xft/DPI", value) || value <= 0)
        return 0; /* -1 is the manager's "the default" */
    // A setting of 147456 gives 147456 / 1024 = 144.
    return InRange(value / 1024.0);
}

int DpiFromResources(const char *resources)
{
    if (resources == nullptr)
        return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr)
        return 0;
    int dpi = 0;
    char *type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
    {
        char *end = nullptr;
        double figure = std::strtod(value.addr, &end);
        if (end != value.addr)
            dpi = InRange(figure);
    }
    // The value's text belongs to the database, so it is parsed before this call.
    XrmDestroyDatabase(database);
    return dpi;
}

int DpiFromScreen(int pixels, int millimetres)
{
    if (pixels <= 0 || millimetres <= 0)
        return 0;
    // 1080 pixels over 286 mm give 95.9, rounded to 96.
    return InRange(pixels * 25.4 / millimetres);
}

int ChooseDpi(int settingsDpi, int resourcesDpi, int screenDpi)
{
    for (int dpi : {settingsDpi, resourcesDpi, screenDpi})
    {
        if (dpi > 0)
            return dpi;
    }
    return kDefaultDpi;
}

int DesktopDpi()
{
    Display *display = fl_display;
    int screen = DefaultScreen(display);
    return ChooseDpi(
        DpiFromSettings(DesktopSettings()), DpiFromResources(XResourceManagerString(display)),
        DpiFromScreen(DisplayHeight(display, screen), DisplayHeightMM(display, screen)));
}

} // namespace fltkfe
