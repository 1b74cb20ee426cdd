/*
 * Prints the dialog font that the desktop front end chooses and its base
 * units, so that the desktop tests can compute the window's geometry from
 * the template: "family=<name> pixels=<n> cx=<n> cy=<n>".
 */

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
    fltkfe::ToolkitFont font("MS Sans Serif", 8, FL_FREE_FONT);
    std::printf("family=%s pixels=%d cx=%d cy=%d\n", font.Font().family.c_str(),
                font.Font().pixelSize, font.Units().cx, font.Units().cy);
    return 0;
}
