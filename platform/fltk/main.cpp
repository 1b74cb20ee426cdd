/*
 * The native program's start-up: reads its own options, connects to the
 * desktop, installs the desktop front end and calls the program's WinMain
 * as the platform's start-up does, with the module handle, no previous
 * instance, the command line's tail and SW_SHOWDEFAULT. WinMain's result is
 * the exit code.
 *
 * --trace (standard error), --trace=FILE and --trace-filter=WHAT write the
 * program's messages as it runs (docs/trace-format.md); they are not part
 * of the tail.
 */

#include "command_line.h"
#include "core/core.h"
#include "dialog_font.h"
#include "embedded.h"
#include "fltk_frontend.h"
#include "program_names.h"
#include "resources.h"
#include "text/codepage.h"
#include "version_block.h"
#include "x_desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* The exit code of a command line that cannot be followed. */
constexpr int kUsageError = 2;

/* A text of the program's own version block, as UTF-8; empty if it has none. */
std::string VersionText(const std::u16string &key)
{
    std::vector<res::ResourceEntry> entries;
    res::VersionBlock root;
    if (!res::ParseResFile(ranquil_resource_data, ranquil_resource_size, entries))
        return std::string();
    const res::ResourceEntry *version = res::FindResource(entries, res::RT_VERSION, 1);
    if (version == nullptr || !res::ParseVersionBlock(version->data, version->size, root))
        return std::string();
    return text::AnsiToUtf8(text::Utf16ToAnsi(res::VersionString(root, key)));
}

void PrintUsage(const std::vector<fltkfe::Option> &options)
{
    std::printf("Usage: ranquil [OPTION]...\n%s\n\nOptions:\n%s",
                VersionText(u"FileDescription").c_str(), fltkfe::DescribeOptions(options).c_str());
}

/* Standard output written to its end (a full disk, a closed pipe): the exit
 * code for what was printed, and a line that says why not. */
int Printed(int code)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return code;
    std::fprintf(stderr, "ranquil: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
}

/* Standard input, output and error open, on /dev/null where they were
 * closed: else the first files and connections the program opens would get
 * their numbers, and whatever is written to standard output or error (the
 * trace, a message) would go into those. */
void KeepStandardDescriptorsOpen()
{
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd)
        {
            dup2(null, fd);
            close(null);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    KeepStandardDescriptorsOpen();
    bool help = false;
    bool version = false;
    InstallProgramNames(); /* --trace-filter may name a control */
    core::TraceOptions trace;
    /* The trace's own reading of its options; its fault, if any. */
    auto traceOption = [&](const std::string &arg) {
        std::string error;
        core::ParseTraceOption(arg, trace, error);
        return error;
    };
    /* The options, one a row: names, value, usage line, and what it does
     * (a text it returns is a fault in the value). */
    const std::vector<fltkfe::Option> options = {
        {"--help", "-h", fltkfe::OptionValue::None, "", "show this help and exit",
         [&](const std::string &) -> std::string {
             help = true;
             return "";
         }},
        {"--version", "", fltkfe::OptionValue::None, "", "show the program's version and exit",
         [&](const std::string &) -> std::string {
             version = true;
             return "";
         }},
        {"--display", "-display", fltkfe::OptionValue::Required, "NAME",
         "the X display to open, in place of $DISPLAY",
         [](const std::string &name) -> std::string {
             setenv("DISPLAY", name.c_str(), 1);
             return "";
         }},
        {"--trace", "", fltkfe::OptionValue::Optional, "FILE",
         "write the program's messages to FILE (standard error without one)",
         [&](const std::string &file) {
             return traceOption(file.empty() ? "--trace" : "--trace=" + file);
         }},
        {"--trace-filter", "", fltkfe::OptionValue::Required, "WHAT",
         "which messages the trace shows: program (the default), all, or a control's identifier",
         [&](const std::string &what) { return traceOption("--trace-filter=" + what); }},
    };

    fltkfe::CommandLine commandLine = fltkfe::ParseCommandLine(options, argc, argv);
    if (!commandLine.ok)
    {
        std::fprintf(stderr, "ranquil: %s (ranquil --help lists the options)\n",
                     commandLine.error.c_str());
        return kUsageError;
    }
    if (help)
    {
        PrintUsage(options);
        return Printed(0);
    }
    if (version)
    {
        std::printf("%s %s\n", VersionText(u"ProductName").c_str(),
                    VersionText(u"ProductVersion").c_str());
        return Printed(0);
    }

    /* The trace file is part of the command line: it is checked first. */
    std::string message;
    if (!core::StartTraceFromOptions(trace, message))
    {
        std::fprintf(stderr, "ranquil: %s\n", message.c_str());
        return kUsageError;
    }

    /* The desktop's character type, so that the input method composes
     * accented letters and the like. */
    std::setlocale(LC_CTYPE, "");

    if (!fltkfe::OpenDesktop(message) || !fltkfe::HaveDialogFont(message))
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        core::StopTrace();
        return 1;
    }
    fltkfe::ExitWhenDisplayLost();

    fltkfe::FltkFrontEnd frontEnd;
    core::SetFrontEnd(&frontEnd);
    int result = WinMain(core::ProgramModule(), NULL, &commandLine.tail[0], SW_SHOWDEFAULT);
    core::SetFrontEnd(nullptr);
    core::StopTrace();
    return result;
}
