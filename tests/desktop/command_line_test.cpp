/*
 * The desktop program's option reader: which options it applies, with
 * which values, what it leaves for the program, and the faults it names.
 */

#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using fltkfe::OptionValue;

/* The reader run on a table like the program's; records what was applied. */
struct Parsed
{
    std::vector<std::string> applied; /* "name=value" in order */
    fltkfe::CommandLine result;

    // Runs the whole parse while constructing, so a finished Parsed already holds the outcome. The
    // callbacks capture this and append to applied, and the option table that holds them is gone
    // when the constructor returns. The arguments come by value because the program name is
    // inserted into them.
    explicit Parsed(std::vector<const char *> args)
    {
        // Builds one callback per option name. Returning an empty string accepts the value; any
        // other text is a refusal, as in level below.
        auto record = [this](const char *name) {
            return [this, name](const std::string &value) -> std::string {
                applied.push_back(std::string(name) + "=" + value);
                return "";
            };
        };
        auto level = [this](const std::string &value) -> std::string {
            // The refusal returns before anything is recorded, so a bad level shows up in
            // result.error and not in applied.
            if (value != "1" && value != "2")
                return "level '" + value + "' is neither 1 nor 2";
            applied.push_back("level=" + value);
            return "";
        };
        // The table covers each kind of value, plus a second required one whose callback can
        // refuse.
        const std::vector<fltkfe::Option> options = {
            {"--help", "-h", OptionValue::None, "", "help", record("help")},
            {"--display", "-display", OptionValue::Required, "NAME", "display", record("display")},
            {"--trace", "", OptionValue::Optional, "FILE", "trace", record("trace")},
            {"--level", "", OptionValue::Required, "N", "level", level},
        };
        // The reader expects the program name first, as main receives it, so an empty case still
        // passes a count of 1.
        args.insert(args.begin(), "ranquil");
        // Unlike main's argv, this array has no null pointer after its last element; the count
        // alone marks the end.
        result = fltkfe::ParseCommandLine(options, static_cast<int>(args.size()), args.data());
    }
};

TEST(CommandLine, AppliesOptionsAndLeavesTheRestToTheProgram)
{
    struct Case
    {
        std::vector<const char *> args;
        std::vector<std::string> applied;
        // The arguments left over, joined by single spaces without quotes: "a" and "b c" give "a b
        // c".
        std::string tail;
    };
    // Options are still recognised after a plain argument. The first "--" ends them and is
    // dropped, while a second one stays in the tail; a lone "-" is a plain argument.
    const Case cases[] = {
        {{}, {}, ""},
        {{"--help"}, {"help="}, ""},
        {{"-h"}, {"help="}, ""},
        {{"--display=:3"}, {"display=:3"}, ""},
        {{"--display", ":3"}, {"display=:3"}, ""},
        {{"-display", ":3"}, {"display=:3"}, ""},
        {{"--display", "--help"}, {"display=--help"}, ""}, /* a value, whatever it looks like */
        {{"--display="}, {"display="}, ""},
        {{"--trace"}, {"trace="}, ""},
        {{"--trace=out.txt"}, {"trace=out.txt"}, ""},
        {{"--level", "1", "--level=2"}, {"level=1", "level=2"}, ""},
        {{"--trace", "out.txt"}, {"trace="}, "out.txt"}, /* an optional value needs its "=" */
        {{"a", "-h", "b c"}, {"help="}, "a b c"},
        {{"-"}, {}, "-"},
        {{"--", "--help", "-x"}, {}, "--help -x"},
        {{"-h", "--", "--"}, {"help="}, "--"},
    };
    for (const Case &c : cases)
    {
        Parsed run(c.args);
        // The case's arguments on one line, to identify it in a failure message.
        std::string args;
        for (const char *a : c.args)
            args += std::string(" ") + a;
        EXPECT_TRUE(run.result.ok) << args << ": " << run.result.error;
        EXPECT_EQ(run.applied, c.applied) << args;
        EXPECT_EQ(run.result.tail, c.tail) << args;
    }
}

TEST(CommandLine, NamesTheFaultAndStopsThere)
{
    struct Case
    {
        std::vector<const char *> args;
        std::string error;
        std::vector<std::string> applied; /* what came before the fault */
    };
    /* A name far too long to echo is cut to its first 40 characters. */
    static const std::string huge = "--" + std::string(100000, 'x');
    // Names match whole and by case, so "--hel" and "--HELP" are unknown. The echoed name stops
    // before "=". An empty value after "=" is a fault for the optional "--trace", though the
    // required "--display" accepts it in the test above.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'", {}},
        {{huge.c_str(), "-h"}, "unknown option '--" + std::string(38, 'x') + "...'", {}},
        {{"-x", "--help"}, "unknown option '-x'", {}},
        {{"--bogus=--help"}, "unknown option '--bogus'", {}},
        {{"--HELP"}, "unknown option '--HELP'", {}},
        {{"--hel"}, "unknown option '--hel'", {}},
        {{"--help=yes"}, "option '--help' takes no value", {}},
        {{"-h", "--display"}, "option '--display' needs a value (NAME)", {"help="}},
        {{"--trace="}, "option '--trace' needs a value after '=' (FILE)", {}},
        {{"--level=2", "--level", "3", "-h"}, "level '3' is neither 1 nor 2", {"level=2"}},
    };
    for (const Case &c : cases)
    {
        Parsed run(c.args);
        EXPECT_FALSE(run.result.ok) << c.error;
        EXPECT_EQ(run.result.error, c.error);
        // Options before the fault stay applied and later ones are not reached: "--level=2",
        // "--level", "3", "-h" records level=2 alone.
        EXPECT_EQ(run.applied, c.applied) << c.error;
    }
}

TEST(CommandLine, UsageListsEveryOptionWithItsValue)
{
    // The callbacks are null because describing the options must not call them.
    const std::vector<fltkfe::Option> options = {
        {"--help", "-h", OptionValue::None, "", "show this help", nullptr},
        {"--display", "-display", OptionValue::Required, "NAME", "the display", nullptr},
        {"--trace", "", OptionValue::Optional, "FILE", "a trace", nullptr},
    };
    // The help column follows the widest left part: 2 spaces of indent, 29 characters for the
    // display option and a gap of 2 put every help text after 33 characters.
    EXPECT_EQ(fltkfe::DescribeOptions(options), "  --help, -h                     show this help\n"
                                                "  --display=NAME, -display NAME  the display\n"
                                                "  --trace[=FILE]                 a trace\n");
}

TEST(CommandLine, UsageWrapsEachHelpInItsColumnWithinTheLine)
{
    const std::string help = "which messages the trace shows: program (the default), all, or a "
                             "control's identifier, such as IDC_LIST";
    const std::vector<fltkfe::Option> options = {
        {"--help", "-h", OptionValue::None, "", "show this help", nullptr},
        {"--trace-filter", "", OptionValue::Required, "WHAT", help, nullptr},
    };
    std::string text = fltkfe::DescribeOptions(options);
    // The left part takes 2 + 19 + 2 = 23 characters, which is also the indent of the continued
    // line. The first trace-filter line is 77 long; adding " all," would make it 82.
    EXPECT_EQ(text,
              "  --help, -h           show this help\n"
              "  --trace-filter=WHAT  which messages the trace shows: program (the default),\n"
              "                       all, or a control's identifier, such as IDC_LIST\n");
    // Measures each line without its newline. Text after the last newline would go unmeasured, but
    // the comparison above already requires the text to end with one.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, fltkfe::kUsageWidth);
}

} // namespace
