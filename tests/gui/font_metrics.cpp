/*
 * Prints the desktop's resolution as the desktop front end reads it, the
 * dialog font that it chooses there and its base units, so that the desktop
 * tests can compute the window's geometry from the template:
 * "dpi=<n> family=<name> pixels=<n> cx=<n> cy=<n>".
 */

#include "desktop_dpi.h"
#include "dialog_font.h"
#include "x_desktop.h"

#include <FL/Enumerations.H>

#include <cstdio>
#include <string>

int main()
{
    std::string message;
    if (!fltkfe::OpenDesktop(message))
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    int dpi = fltkfe::DesktopDpi();
    fltkfe::ToolkitFont font("MS Sans Serif", 8, FL_FREE_FONT, dpi);
    std::printf("dpi=%d family=%s pixels=%d cx=%d cy=%d\n", dpi, font.Font().family.c_str(),
                font.Font().pixelSize, font.Units().cx, font.Units().cy);
    return 0;
}
