/*
 * ranquil-scenario [--trace[=FILE]] [--trace-filter=WHAT] FILE: runs one
 * scenario file against the program, headless; with --trace, the messages
 * of the run go to standard error or FILE, each step noted before its own.
 */

#include <iostream>

#include "core/trace.h"
#include "headless.h"
#include "program_names.h"

int main(int argc, char **argv)
{
    InstallProgramNames(); /* --trace-filter may name a control */
    core::TraceOptions trace;
    const char *file = nullptr;
    for (int i = 1; i < argc; i++)
    {
        std::string error;
        if (core::ParseTraceOption(argv[i], trace, error))
        {
            if (!error.empty())
            {
                std::cerr << "ranquil-scenario: " << error << "\n";
                return 2;
            }
        }
        else if (!file && argv[i][0] != '-')
        {
            file = argv[i];
        }
        else
        {
            file = nullptr;
            break;
        }
    }
    if (!file)
    {
        std::cerr << "usage: ranquil-scenario [--trace[=FILE]] [--trace-filter=program|all|ID] "
                     "FILE.scn\n";
        return 2;
    }
    std::string error;
    if (!core::StartTraceFromOptions(trace, error))
    {
        std::cerr << "ranquil-scenario: " << error << "\n";
        return 2;
    }
    int result = headless::RunScenario(file, std::cout);
    core::StopTrace();
    return result;
}
