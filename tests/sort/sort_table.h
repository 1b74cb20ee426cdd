/*
 * The table of sort cases (sort_cases.txt): one case a line, with the names
 * before and after the sort and the list box messages that it costs. The
 * native test and the real-platform test program read the same table through
 * this header, so it uses nothing but the standard library.
 */

#ifndef RANQUIL_SORT_TABLE_H
#define RANQUIL_SORT_TABLE_H

#include <algorithm>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace sorttable
{

/* Messages received by the list box during one sort, and the comparisons. */
struct Counts
{
    int getCount = 0;     /* LB_GETCOUNT */
    int getText = 0;      /* LB_GETTEXT */
    int compare = 0;      /* comparisons: the reads less one read of item 0 per pass */
    int deleteString = 0; /* LB_DELETESTRING */
    int insertString = 0; /* LB_INSERTSTRING */
};

inline bool operator==(const Counts &a, const Counts &b)
{
    return a.getCount == b.getCount && a.getText == b.getText && a.compare == b.compare &&
           a.deleteString == b.deleteString && a.insertString == b.insertString;
}

struct Case
{
    int line = 0;                    /* in the table, from 1 */
    std::vector<std::string> input;  /* the list before the sort, windows-1252 bytes */
    bool caseInsensitive = false;    /* lstrcmpiA rather than strcmp */
    bool descending = false;         /* the descending radio button */
    std::vector<std::string> output; /* the list after the sort */
    Counts counts;
};

/* A name as the table writes it: in quotes, with \" \\ and \xHH. */
inline std::string Quote(const std::string &name)
{
    std::string out = "\"";
    for (unsigned char c : name)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

inline std::string QuoteAll(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &name : names)
    {
        out += out.empty() ? "" : " ";
        out += Quote(name);
    }
    return out.empty() ? "(empty)" : out;
}

inline std::string ModeName(bool caseInsensitive, bool descending)
{
    return std::string(caseInsensitive ? "case-insensitive" : "case-sensitive") +
           (descending ? " descending" : " ascending");
}

inline std::string DescribeCounts(const Counts &c)
{
    return "count=" + std::to_string(c.getCount) + " text=" + std::to_string(c.getText) +
           " compare=" + std::to_string(c.compare) + " delete=" + std::to_string(c.deleteString) +
           " insert=" + std::to_string(c.insertString);
}

namespace detail
{

inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Splits a line at the "|" that stand outside quotes. */
inline bool SplitFields(const std::string &line, std::vector<std::string> &fields,
                        std::string &error)
{
    fields.assign(1, std::string());
    bool quoted = false;
    for (size_t k = 0; k < line.size(); ++k)
    {
        char c = line[k];
        if (quoted && c == '\\' && k + 1 < line.size())
        {
            fields.back() += c;
            fields.back() += line[++k];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == '|' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (quoted)
    {
        error = "a quote is not closed";
        return false;
    }
    return true;
}

inline std::string Trim(const std::string &s)
{
    size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

/* A field of quoted names, separated by blanks. */
inline bool ParseNames(const std::string &field, std::vector<std::string> &names,
                       std::string &error)
{
    names.clear();
    size_t k = 0;
    while (true)
    {
        while (k < field.size() && (field[k] == ' ' || field[k] == '\t' || field[k] == '\r'))
            ++k;
        if (k == field.size())
            return true;
        if (field[k] != '"')
        {
            error = "a name must stand in double quotes";
            return false;
        }
        ++k;
        std::string name;
        while (k < field.size() && field[k] != '"')
        {
            char c = field[k++];
            if (c != '\\')
            {
                name += c;
                continue;
            }
            if (k == field.size())
                break;
            char e = field[k++];
            if (e == '"' || e == '\\')
            {
                name += e;
            }
            else if (e == 'x' && k + 1 < field.size() && HexDigit(field[k]) >= 0 &&
                     HexDigit(field[k + 1]) >= 0)
            {
                name += static_cast<char>(HexDigit(field[k]) * 16 + HexDigit(field[k + 1]));
                k += 2;
            }
            else
            {
                error = std::string("unknown escape \\") + e;
                return false;
            }
        }
        if (k == field.size())
        {
            error = "a quote is not closed";
            return false;
        }
        ++k; /* the closing quote */
        if (k < field.size() && field[k] != ' ' && field[k] != '\t')
        {
            error = "names must be separated by blanks";
            return false;
        }
        names.push_back(name);
    }
}

inline bool ParseMode(const std::string &field, Case &c, std::string &error)
{
    const std::string mode = Trim(field);
    for (int ci = 0; ci < 2; ++ci)
    {
        for (int desc = 0; desc < 2; ++desc)
        {
            if (mode == ModeName(ci != 0, desc != 0))
            {
                c.caseInsensitive = ci != 0;
                c.descending = desc != 0;
                return true;
            }
        }
    }
    error = "unknown mode \"" + mode + "\"";
    return false;
}

inline bool ParseCounts(const std::string &field, Counts &counts, std::string &error)
{
    struct Key
    {
        const char *name;
        int Counts::*member;
        bool seen;
    } keys[] = {{"count", &Counts::getCount, false},
                {"text", &Counts::getText, false},
                {"compare", &Counts::compare, false},
                {"delete", &Counts::deleteString, false},
                {"insert", &Counts::insertString, false}};

    size_t k = 0;
    while (true)
    {
        while (k < field.size() && (field[k] == ' ' || field[k] == '\t' || field[k] == '\r'))
            ++k;
        if (k == field.size())
            break;
        size_t end = field.find_first_of(" \t\r", k);
        std::string word = field.substr(k, end == std::string::npos ? std::string::npos : end - k);
        k = end == std::string::npos ? field.size() : end;

        size_t eq = word.find('=');
        std::string name = word.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
            value.size() > 6)
        {
            error = "a count must read name=number: \"" + word + "\"";
            return false;
        }
        Key *key = nullptr;
        for (Key &candidate : keys)
        {
            if (name == candidate.name)
                key = &candidate;
        }
        if (key == nullptr || key->seen)
        {
            error = (key == nullptr ? "unknown count \"" : "count given twice \"") + name + "\"";
            return false;
        }
        key->seen = true;
        counts.*(key->member) = std::stoi(value);
    }
    for (const Key &key : keys)
    {
        if (!key.seen)
        {
            error = std::string("missing count ") + key.name;
            return false;
        }
    }
    return true;
}

} // namespace detail

/*
 * Reads one line of the table. Returns false for a blank or comment line
 * (error stays empty) and for a malformed one (error says why).
 */
inline bool ParseLine(const std::string &line, int lineNumber, Case &c, std::string &error)
{
    error.clear();
    std::string trimmed = detail::Trim(line);
    if (trimmed.empty() || trimmed[0] == '#')
        return false;

    std::vector<std::string> fields;
    if (!detail::SplitFields(line, fields, error))
        return false;
    if (fields.size() != 4)
    {
        error = "a case has four fields split by |, found " + std::to_string(fields.size());
        return false;
    }
    c = Case();
    c.line = lineNumber;
    return detail::ParseNames(fields[0], c.input, error) &&
           detail::ParseMode(fields[1], c, error) &&
           detail::ParseNames(fields[2], c.output, error) &&
           detail::ParseCounts(fields[3], c.counts, error);
}

/*
 * What the table itself must get right, whatever the platform: the sort
 * only reorders, and its reads and moves follow from the number of names.
 * Returns an empty string for a sound case.
 */
inline std::string CheckCase(const Case &c)
{
    std::vector<std::string> before = c.input, after = c.output;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after)
        return "the names after the sort are not those before it";

    const int n = static_cast<int>(c.input.size());
    if (c.counts.getCount != 1)
        return "a sort asks for the count once";
    if (c.counts.getText != n + n * (n - 1) / 2)
        return "a sort of " + std::to_string(n) + " names reads " +
               std::to_string(n + n * (n - 1) / 2) + " items";
    if (c.counts.compare != c.counts.getText - n)
        return "the comparisons are the reads less one read of item 0 per pass";
    if (c.counts.deleteString != c.counts.insertString)
        return "every move is one delete and one insert";
    if (c.counts.deleteString > c.counts.compare)
        return "a sort moves at most once per comparison";
    return std::string();
}

/* Reads the whole table; malformed lines are listed in errors as "LINE: why". */
inline std::vector<Case> ReadTable(std::istream &in, std::vector<std::string> &errors)
{
    std::vector<Case> cases;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        Case c;
        std::string error;
        if (ParseLine(line, lineNumber, c, error))
        {
            error = CheckCase(c);
            if (error.empty())
                cases.push_back(c);
        }
        if (!error.empty())
            errors.push_back(std::to_string(lineNumber) + ": " + error);
    }
    return cases;
}

} // namespace sorttable

#endif
