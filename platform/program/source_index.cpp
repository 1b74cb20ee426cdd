/*
 * Finds dialog procedures by reading source text line by line, without a real parser.
 * FindProcedures strips each line with Code and Trim, waits for a procedure's head, then follows
 * its switches and braces until the closing brace. The parameter names taken from the head tell
 * which switch is on the message and which on the command. A head, switch or case is recognised
 * where it begins its line and is complete on it.
 */
#include "source_index.h"

const std::vector<ProgramSource> &ProgramSources()
{
    // Filled on the first call and kept, so the reference stays valid; the elements hold pointers
    // to the built-in text, which is not copied.
    static const std::vector<ProgramSource> sources(kProgramSources,
                                                    kProgramSources + kProgramSourceCount);
    return sources;
}

namespace
{

std::string Trim(const std::string &s)
{
    // Dropping \r lets lines that end in \r\n match like the others.
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

/* The line without its comments and the insides of its quotes, so that
 * braces are counted as the compiler sees them; inComment carries a block
 * comment over to the next line. */
std::string Code(const std::string &line, bool &inComment)
{
    std::string code;
    for (size_t i = 0; i < line.size(); i++)
    {
        if (inComment)
        {
            if (line.compare(i, 2, "*/") == 0)
            {
                inComment = false;
                i++;
            }
            continue;
        }
        if (line.compare(i, 2, "/*") == 0)
        {
            inComment = true;
            i++;
            continue;
        }
        if (line.compare(i, 2, "//") == 0)
        {
            break;
        }
        char c = line[i];
        if (c == '"' || c == '\'')
        {
            // The opening quote stays and the closing one becomes a space, so a brace or comment
            // mark between them is never seen by the callers.
            code += c;
            for (i++; i < line.size() && line[i] != c; i++)
            {
                // A backslash takes the next character with it, so \" does not end the string.
                i += line[i] == '\\' ? 1 : 0;
            }
        }
        code += c == '"' || c == '\'' ? ' ' : c;
    }
    return code;
}

/* The word of "WORD(" at the start of text, and where its parentheses end. */
bool Head(const std::string &text, const std::string &word, std::string &inside)
{
    if (text.compare(0, word.size(), word) != 0)
    {
        return false;
    }
    size_t open = text.find('(', word.size());
    // The last parenthesis is taken, so "switch (LOWORD(wParam))" yields "LOWORD(wParam)";
    // whatever follows it is ignored. Only blanks may stand between the word and the opening one.
    size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        Trim(text.substr(word.size(), open - word.size())) != "")
    {
        return false;
    }
    inside = Trim(text.substr(open + 1, close - open - 1));
    return true;
}

/* The parts of text between the separators. */
std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        // A separator at the end gives a last empty part, and an empty text gives one empty part.
        size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
        {
            return parts;
        }
        start = end + 1;
    }
}

/* The names of a procedure's parameters, "HWND hDlg, UINT msg, ..." */
std::vector<std::string> ParameterNames(const std::string &list)
{
    std::vector<std::string> names;
    for (std::string part : Split(list, ','))
    {
        part = Trim(part);
        // "HWND hDlg" gives hDlg, and a star directly before the name is cut off too; a single
        // word is kept whole.
        size_t space = part.find_last_of(" *");
        names.push_back(space == std::string::npos ? part : part.substr(space + 1));
    }
    return names;
}

// An open switch statement; FindProcedures keeps these as a stack, innermost last.
struct Switch
{
    enum class On
    {
        Message, /* switch (msg) */
        Command, /* switch (LOWORD(wParam)), within a message's case */
        Other,
    };
    On on;
    int depth;           /* the braces around the switch statement */
    std::string current; /* the label of the case being read */
};

} // namespace

std::vector<FoundProcedure> FindProcedures(const char *file, const std::string &text)
{
    std::vector<FoundProcedure> found;
    int number = 0;
    bool inComment = false;
    // Points into found, which must not grow while this is set: entries are added only when it is
    // null.
    FoundProcedure *procedure = nullptr;
    std::string msgName, wParamName;
    std::vector<Switch> switches;
    int depth = 0;
    for (const std::string &raw : Split(text, '\n'))
    {
        number++;
        // Code must see each line, also outside procedures, or inComment would miss a block
        // comment's start or end.
        std::string line = Trim(Code(raw, inComment));
        std::string inside;
        if (!procedure)
        {
            const std::string head = "INT_PTR CALLBACK ";
            // An empty line fails the comparison first, so back() is not called on it. A closing
            // semicolon marks a mere declaration.
            if (line.compare(0, head.size(), head) != 0 || line.back() == ';')
            {
                continue;
            }
            std::string rest = line.substr(head.size());
            size_t open = rest.find('(');
            if (open == std::string::npos || !Head(rest, rest.substr(0, open), inside))
            {
                continue;
            }
            std::vector<std::string> names = ParameterNames(inside);
            if (names.size() != 4)
            {
                continue;
            }
            found.push_back({Trim(rest.substr(0, open)), {}});
            procedure = &found.back();
            procedure->source.file = file;
            procedure->source.line = number;
            msgName = names[1];
            wParamName = names[2];
            switches.clear();
            depth = 0;
            // The head's line is not searched for braces; counting starts from 0 on the next line.
            continue;
        }
        if (Head(line, "switch", inside))
        {
            Switch::On on = Switch::On::Other;
            if (inside == msgName)
            {
                // Compared by spelling, with the name this procedure gives its second parameter.
                on = Switch::On::Message;
            }
            else if (inside == "LOWORD(" + wParamName + ")" && !switches.empty() &&
                     switches.back().on == Switch::On::Message && !switches.back().current.empty())
            {
                on = Switch::On::Command;
            }
            // Other switches are pushed as well, so that their cases are not taken for those of
            // the switch around them. The depth is stored before this line's braces are counted.
            switches.push_back({on, depth, std::string()});
        }
        else if (line.compare(0, 5, "case ") == 0 && line.back() == ':' && !switches.empty())
        {
            Switch &s = switches.back();
            // Five characters of "case " and the colon go: "case IDC_ADD:" has 13, so 7 are kept,
            // "IDC_ADD".
            std::string label = Trim(line.substr(5, line.size() - 6));
            if (s.on == Switch::On::Message)
            {
                s.current = label;
                procedure->source.cases.push_back({label, std::string(), number});
            }
            else if (s.on == Switch::On::Command)
            {
                // The element below exists and is the message switch, since a command switch is
                // pushed only directly on top of one; its current label is the message.
                procedure->source.cases.push_back(
                    {label, switches[switches.size() - 2].current, number});
            }
        }
        for (char c : line)
        {
            if (c == '{')
            {
                depth++;
            }
            else if (c == '}')
            {
                depth--;
                // A switch stored at depth 1 opens to 2 and is dropped when its brace brings the
                // count back to 1. The test runs on closing braces only, so a switch still waiting
                // for its opening brace stays.
                while (!switches.empty() && depth <= switches.back().depth)
                {
                    switches.pop_back();
                }
            }
        }
        // Depth is also 0 between the head and the opening brace, hence the test for the brace
        // itself.
        if (depth == 0 && line == "}")
        {
            procedure = nullptr; /* the procedure's end */
        }
    }
    return found;
}
