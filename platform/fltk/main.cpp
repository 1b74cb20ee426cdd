/*
 * The native program's start-up: connects to the desktop, installs the
 * desktop front end and calls the program's WinMain as the platform's
 * start-up does, with the module handle, no previous instance, the command
 * line's tail and SW_SHOWDEFAULT. WinMain's result is the exit code.
 */

#include "core/core.h"
#include "fltk_frontend.h"
#include "x_desktop.h"

#include <clocale>
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    /* The desktop's character type, so that the input method composes
     * accented letters and the like. */
    std::setlocale(LC_CTYPE, "");

    std::string message;
    if (!fltkfe::OpenDesktop(message))
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    fltkfe::ExitWhenDisplayLost();

    std::string tail;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            tail += ' ';
        tail += argv[i];
    }

    fltkfe::FltkFrontEnd frontEnd;
    core::SetFrontEnd(&frontEnd);
    int result = WinMain(core::ProgramModule(), NULL, &tail[0], SW_SHOWDEFAULT);
    core::SetFrontEnd(nullptr);
    return result;
}
