/*
 * Matches a program's arguments against a table of options and lays out the same table as usage
 * text. Parsing is one walk over the arguments: a word that starts with a dash is split at its
 * first '=', looked up by name or alias, paired with its value and handed to the option's apply
 * function at once, while other words are joined into the tail. The first fault ends the walk, so
 * the options before it have already taken effect.
 */
#include "command_line.h"

#include <algorithm>

namespace fltkfe
{

namespace
{

const Option *FindOption(const std::vector<Option> &options, const std::string &name)
{
    for (const Option &o : options)
    {
        if (o.name == name || (!o.alias.empty() && o.alias == name))
            return &o;
    }
    return nullptr;
}

bool IsOption(const std::string &arg)
{
    // A lone "-" counts as an ordinary word; "--" passes this test, and the parser checks for it
    // before any lookup.
    return arg.size() > 1 && arg[0] == '-';
}

/* A name from the command line as a message quotes it: a long one is cut,
 * so that the message stays one readable line. */
std::string Quoted(const std::string &name)
{
    const size_t longest = 40;
    if (name.size() <= longest)
        return "'" + name + "'";
    return "'" + name.substr(0, longest) + "...'";
}

/* Words laid out in lines of at most width columns (a longer word alone on
 * its line). */
std::vector<std::string> Wrapped(const std::string &text, size_t width)
{
    // Starts with one empty line, so an option without help text still gets its line in the usage
    // text.
    std::vector<std::string> lines(1);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        // The 1 is the joining space: at width 20 a line of 14 takes a word of 5 but not one of 6.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
            lines.emplace_back();
        if (!lines.back().empty())
            lines.back() += ' ';
        lines.back() += word;
    }
    return lines;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<Option> &options, int argc, const char *const *argv)
{
    CommandLine result;
    bool optionsEnded = false;
    auto addToTail = [&result](const std::string &arg) {
        if (!result.tail.empty())
            result.tail += ' ';
        result.tail += arg;
    };

    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (optionsEnded || !IsOption(arg))
        {
            addToTail(arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        size_t equals = arg.find('=');
        // Without '=' the position is npos and the whole argument is the name. Only the first '='
        // splits, so "--name=a=b" has the value "a=b".
        std::string name = arg.substr(0, equals);
        const Option *option = FindOption(options, name);
        if (option == nullptr)
        {
            result.ok = false;
            result.error = "unknown option " + Quoted(name);
            return result;
        }

        std::string value;
        if (equals != std::string::npos)
        {
            if (option->value == OptionValue::None)
            {
                result.ok = false;
                result.error = "option '" + name + "' takes no value";
                return result;
            }
            value = arg.substr(equals + 1);
            // An empty string tells apply that no value was given, so an explicit empty one must
            // be refused here or the two would look alike.
            if (value.empty() && option->value == OptionValue::Optional)
            {
                result.ok = false;
                result.error =
                    "option '" + name + "' needs a value after '=' (" + option->valueName + ")";
                return result;
            }
        }
        else if (option->value == OptionValue::Required)
        {
            if (i + 1 >= argc)
            {
                result.ok = false;
                result.error = "option '" + name + "' needs a value (" + option->valueName + ")";
                return result;
            }
            // The next word is taken as it stands, even "--" or one that starts with a dash;
            // advancing i keeps the loop from reading it again.
            value = argv[++i];
        }
        std::string fault = option->apply ? option->apply(value) : std::string();
        if (!fault.empty())
        {
            result.ok = false;
            result.error = fault;
            return result;
        }
    }
    return result;
}

std::string DescribeOptions(const std::vector<Option> &options)
{
    std::vector<std::string> forms;
    size_t widest = 0;
    for (const Option &o : options)
    {
        std::string form = o.name;
        if (o.value == OptionValue::Required)
            form += "=" + o.valueName;
        else if (o.value == OptionValue::Optional)
            form += "[=" + o.valueName + "]";
        if (!o.alias.empty())
            form += ", " + o.alias + (o.value == OptionValue::Required ? " " + o.valueName : "");
        widest = std::max(widest, form.size());
        forms.push_back(form);
    }

    /* Each help in a column of its own, wrapped within the line. */
    const size_t column = 2 + widest + 2;
    // With a widest form of 30, column is 34 and room is 79 - 34 = 45. Comparing before
    // subtracting keeps the unsigned difference from wrapping; very long forms leave a room of 20,
    // and lines may then pass kUsageWidth.
    const size_t room = kUsageWidth > column + 20 ? kUsageWidth - column : 20;
    std::string text;
    for (size_t i = 0; i < options.size(); ++i)
    {
        std::string lead = "  " + forms[i];
        for (const std::string &line : Wrapped(options[i].help, room))
        {
            // The lead is at least two shorter than column, so the padding count cannot wrap. Once
            // cleared, it leaves later lines padded by the full column.
            text += lead + std::string(column - lead.size(), ' ') + line + "\n";
            lead.clear();
        }
    }
    return text;
}

} // namespace fltkfe
