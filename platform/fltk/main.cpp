/*
 * The native program's start-up: connects to the desktop, installs the
 * desktop front end and calls the program's WinMain as the platform's
 * start-up does, with the module handle, no previous instance, the command
 * line's tail and SW_SHOWDEFAULT. WinMain's result is the exit code.
 *
 * --trace (standard error), --trace=FILE and --trace-filter=WHAT write the
 * program's messages as it runs (docs/trace-format.md); they are not part
 * of the tail.
 */

#include "core/core.h"
#include "fltk_frontend.h"
#include "program_names.h"
#include "x_desktop.h"

#include <clocale>
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    /* The desktop's character type, so that the input method composes
     * accented letters and the like. */
    std::setlocale(LC_CTYPE, "");

    /* The trace options, taken out of the arguments. */
    core::TraceOptions trace;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        std::string error;
        if (!core::ParseTraceOption(argv[i], trace, error))
        {
            argv[kept++] = argv[i];
        }
        else if (!error.empty())
        {
            std::fprintf(stderr, "ranquil: %s\n", error.c_str());
            return 2;
        }
    }
    argc = kept;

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

    InstallProgramNames();
    if (!core::StartTraceFromOptions(trace, message))
    {
        std::fprintf(stderr, "ranquil: %s\n", message.c_str());
        return 2;
    }

    fltkfe::FltkFrontEnd frontEnd;
    core::SetFrontEnd(&frontEnd);
    int result = WinMain(core::ProgramModule(), NULL, &tail[0], SW_SHOWDEFAULT);
    core::SetFrontEnd(nullptr);
    core::StopTrace();
    return result;
}
