/*
 * The desktop program's own options, read before the program starts: a
 * table of options, each with its names, whether it takes a value, a line
 * for the usage text and what it does. What is not an option (and all that
 * follows "--") is the program's command line, which it is given unread.
 */

#ifndef FLTK_COMMAND_LINE_H
#define FLTK_COMMAND_LINE_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fltkfe
{

enum class OptionValue
{
    None,     /* --name */
    Required, /* --name=VALUE or --name VALUE */
    Optional, /* --name or --name=VALUE */
};

struct Option
{
    std::string name;      /* "--version" */
    std::string alias;     /* another name ("-display"), or empty */
    OptionValue value;     /* whether it takes a value */
    std::string valueName; /* the value in the usage text ("NAME") */
    std::string help;      /* one line for the usage text */
    /* What the option does with its value (empty when none was given); a
     * text returned names a fault in the value, and ends the reading. */
    std::function<std::string(const std::string &value)> apply;
};

struct CommandLine
{
    bool ok = true;
    std::string error; /* one line naming the fault, when not ok */
    std::string tail;  /* the rest, separated by spaces, for the program */
};

/* Applies the options found in argv[1..argc-1], in order; stops at the first
 * fault (an unknown option, a missing, empty or unexpected value, a value
 * that the option refuses). */
CommandLine ParseCommandLine(const std::vector<Option> &options, int argc, const char *const *argv);

/* The widest line of the usage text, in columns: it fits a terminal of 80. */
constexpr size_t kUsageWidth = 79;

/* The lines of the usage text that list the options, each help wrapped to
 * kUsageWidth in a column of its own. */
std::string DescribeOptions(const std::vector<Option> &options);

} // namespace fltkfe

#endif
