/*
 * The sort table's reader: every line of the table is either a sound case
 * or a comment, and a malformed line is reported rather than skipped, so
 * that a slip in the table never hides a case.
 */

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sort_table.h"

namespace
{

TEST(SortTable, EveryLineIsASoundCaseOrAComment)
{
    std::ifstream in(SORT_CASES_FILE);
    // A failed stream has nothing to read, so the test stops here and names the path instead of
    // going on to the checks below.
    ASSERT_TRUE(in) << "cannot open " << SORT_CASES_FILE;
    std::vector<std::string> errors;
    std::vector<sorttable::Case> cases = sorttable::ReadTable(in, errors);
    // An error begins with its line number and a colon, so one on the fifth line prints as
    // "sort_cases.txt:5: ...". Each is added as a failure of its own, and one run shows the whole
    // list.
    for (const std::string &error : errors)
        ADD_FAILURE() << "sort_cases.txt:" << error;
    // A table of comments alone gives no errors either, so the loop above would let it pass.
    EXPECT_FALSE(cases.empty());
}

TEST(SortTable, ReadsNamesModesAndCounts)
{
    sorttable::Case c;
    std::string error;
    // Once the C++ escapes are gone, the first field holds the names a|b, q", a lone backslash and
    // two high bytes. The bar inside quotes must not split the field, and hex digits are read in
    // either case.
    ASSERT_TRUE(sorttable::ParseLine(
        "\"a|b\" \"q\\\"\" \"\\\\\" \"\\xe9\\xC9\" | case-insensitive descending | \"q\\\"\" "
        "\"a|b\" \"\\xe9\\xc9\" \"\\\\\" | insert=2 delete=2 count=1 text=10 compare=6",
        7, c, error))
        << error;
    EXPECT_EQ(c.line, 7);
    EXPECT_EQ(c.input, (std::vector<std::string>{"a|b", "q\"", "\\", "\xe9\xc9"}));
    EXPECT_TRUE(c.caseInsensitive);
    EXPECT_TRUE(c.descending);
    EXPECT_EQ(c.output, (std::vector<std::string>{"q\"", "a|b", "\xe9\xc9", "\\"}));
    // The counts come out in one fixed order, although the line gives insert and delete first.
    EXPECT_EQ(sorttable::DescribeCounts(c.counts), "count=1 text=10 compare=6 delete=2 insert=2");
    // Four names are sound with 4 + 3 + 2 + 1 = 10 texts read and 4 * 3 / 2 = 6 comparisons; the
    // two deletes match the two inserts.
    EXPECT_EQ(sorttable::CheckCase(c), "");
    // Hex escapes are written back in lower case, so \xC9 in the line returns as \xc9.
    EXPECT_EQ(sorttable::QuoteAll(c.input), "\"a|b\" \"q\\\"\" \"\\\\\" \"\\xe9\\xc9\"");

    /* An empty list has empty name fields. */
    ASSERT_TRUE(sorttable::ParseLine(
        "| case-sensitive ascending | | count=1 text=0 compare=0 delete=0 insert=0", 1, c, error))
        << error;
    // c still holds the first case here, so these three checks also show that parsing replaces the
    // old names and clears both flags.
    EXPECT_TRUE(c.input.empty());
    EXPECT_FALSE(c.caseInsensitive);
    EXPECT_FALSE(c.descending);
}

TEST(SortTable, ReportsMalformedLines)
{
    // Sound counts for two names already in order, so that a line built with them fails for the
    // fault it is meant to show.
    const std::string counts = " | count=1 text=3 compare=1 delete=0 insert=0";
    const struct
    {
        std::string line;
        std::string error;
    } bad[] = {
        {"\"a\" \"b\" | case-sensitive ascending | \"a\" \"b\"",
         "a case has four fields split by |, found 3"},
        {"\"a\" \"b\" | sideways | \"a\" \"b\"" + counts, "unknown mode \"sideways\""},
        {"\"a\" b | case-sensitive ascending | \"a\" \"b\"" + counts,
         "a name must stand in double quotes"},
        {"\"a\"\"b\" | case-sensitive ascending | \"a\" \"b\"" + counts,
         "names must be separated by blanks"},
        {"\"a\" \"b | case-sensitive ascending | \"a\" \"b\"" + counts, "a quote is not closed"},
        {"\"a\\n\" \"b\" | case-sensitive ascending | \"a\" \"b\"" + counts, "unknown escape \\n"},
        {"\"a\" \"b\" | case-sensitive ascending | \"a\" \"b\" | count=1 text=3 compare=1 delete=0",
         "missing count insert"},
        {"\"a\" \"b\" | case-sensitive ascending | \"a\" \"b\" | count=1 text=3 compare=1 delete=0 "
         "insert=0 text=3",
         "count given twice \"text\""},
        {"\"a\" \"b\" | case-sensitive ascending | \"a\" \"b\" | count=1 text=three compare=1 "
         "delete=0 insert=0",
         "a count must read name=number: \"text=three\""},
    };
    for (const auto &b : bad)
    {
        // A fresh case and error for each line, so that no message is left over from the line
        // before.
        sorttable::Case c;
        std::string error;
        EXPECT_FALSE(sorttable::ParseLine(b.line, 1, c, error)) << b.line;
        EXPECT_EQ(error, b.error) << b.line;
    }

    /* Lines that read well but cannot be right for any platform. */
    const struct
    {
        std::string line;
        std::string error;
    } unsound[] = {
        {"\"a\" \"b\" | case-sensitive ascending | \"a\" \"c\"" + counts,
         "the names after the sort are not those before it"},
        {"\"a\" \"b\" | case-sensitive ascending | \"a\" \"b\" | count=1 text=4 compare=2 delete=0 "
         "insert=0",
         "a sort of 2 names reads 3 items"},
        {"\"b\" \"a\" | case-sensitive ascending | \"a\" \"b\" | count=1 text=3 compare=1 delete=1 "
         "insert=0",
         "every move is one delete and one insert"},
        {"| case-sensitive ascending | | count=0 text=0 compare=0 delete=0 insert=0",
         "a sort asks for the count once"},
    };
    for (const auto &u : unsound)
    {
        sorttable::Case c;
        std::string error;
        // The line must parse first: only then does the message from CheckCase speak of the case
        // and not of a half-read line.
        ASSERT_TRUE(sorttable::ParseLine(u.line, 1, c, error)) << u.line << ": " << error;
        EXPECT_EQ(sorttable::CheckCase(c), u.error) << u.line;
    }

    /* Comments and blank lines are no cases, and no errors either. */
    std::istringstream table("# a comment\n\n   \n\"a\" | case-sensitive ascending | \"a\" | "
                             "count=1 text=1 compare=0 delete=0 insert=0\nnonsense\n");
    std::vector<std::string> errors;
    EXPECT_EQ(sorttable::ReadTable(table, errors).size(), 1u);
    EXPECT_EQ(errors, (std::vector<std::string>{"5: a case has four fields split by |, found 1"}));
}

} // namespace
