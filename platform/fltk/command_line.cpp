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
    return arg.size() > 1 && arg[0] == '-';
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
        std::string name = arg.substr(0, equals);
        const Option *option = FindOption(options, name);
        if (option == nullptr)
        {
            result.ok = false;
            result.error = "unknown option '" + name + "'";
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

    std::string text;
    for (size_t i = 0; i < options.size(); ++i)
        text += "  " + forms[i] + std::string(widest - forms[i].size() + 2, ' ') + options[i].help +
                "\n";
    return text;
}

} // namespace fltkfe
