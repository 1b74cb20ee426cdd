/*
 * Checks the order in which names compare without regard to case, through lstrcmpiA and the text
 * functions beside it, and how the locale for that order is chosen. Most expectations are lists in
 * ascending order or groups of equal names, compared pair by pair. The collation locale is state
 * shared by the whole process: the fixture sets the root locale before each of its tests and
 * resets it afterwards, and the plain tests that change it reset it themselves. The last test
 * covers lstrcpyA, which uses no locale.
 */
#include "text/collation.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Reduces a result to -1, 0 or 1, as only the sign of a comparison has a meaning. A result of 7
// gives 1 - 0 = 1, and so two results can be checked for being opposite.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

/* Every test compares in a locale that it names, never the machine's. */
class Collation : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The empty name selects the root locale, whose order the tests expect until they set
        // another.
        text::SetCollationLocale("");
    }
    void TearDown() override
    {
        // Without this, a locale set inside a test, such as "da", would still be in force for the
        // tests that run after it.
        text::ResetCollationLocale();
    }

    /* Each name sorts strictly before every later one, both ways round. */
    static void ExpectAscending(const std::vector<std::string> &names)
    {
        // Every pair is compared, not just neighbours: four names make six pairs. An order that
        // holds from each name to the next but breaks further apart is found too.
        for (size_t i = 0; i < names.size(); ++i)
        {
            for (size_t j = i + 1; j < names.size(); ++j)
            {
                EXPECT_LT(lstrcmpiA(names[i].c_str(), names[j].c_str()), 0)
                    << "'" << names[i] << "' before '" << names[j] << "'";
                EXPECT_GT(lstrcmpiA(names[j].c_str(), names[i].c_str()), 0)
                    << "'" << names[j] << "' after '" << names[i] << "'";
            }
        }
    }
};

TEST_F(Collation, OrdersNamesAsAWordSort)
{
    // Some literals are split after a hex escape because the escape would otherwise take in the
    // letters that follow: the c of "clair" is a hex digit. In the "co-op" row the letters c, o,
    // o, p tie with "coop", so the hyphen decides and puts it second; "cop" comes last because p
    // follows o at the third letter.
    const std::vector<std::vector<std::string>> orders = {
        {"a", "B", "c"},
        {"eclair",
         "\xE9"
         "clair",
         "ezra"},
        {"e", "\xE9", "\xE8", "\xEA", "f"},
        {"resume", "resum\xE9", "r\xE9sume", "r\xE9sum\xE9"},
        {" ", "!", ".", "0", "9", "a"},
        {"a b", "a!b", "a.b", "a0b", "aab"},
        {"ab", "abc", "abd"},
        {"a10", "a9"},
        // The apostrophe, the hyphen and the dashes decide only at the end.
        {"co op", "coop", "co-op", "cop"},
        {"Oneal", "ONeil", "O'Neil"},
        {"coop", "co'op", "co-op", "co\x96op", "co\x97op", "cop"},
        {"abc-", "ab-c", "a-bc", "-abc"}, // the mark further along first
        {"coo-p", "co''op", "co-op", "co--op"},
        {"a", "a-", "a--"},
        // The right quotation mark is punctuation, not an apostrophe.
        {"co\x92op", "coop", "co'op"},
        // Longer than any name, as other callers may pass.
        {std::string(300, 'a') + "b", std::string(300, 'A') + "-b", std::string(300, 'a') + "c"},
    };
    for (const auto &order : orders)
    {
        ExpectAscending(order);
    }
}

TEST_F(Collation, NamesThatDifferOnlyInCaseAreEqual)
{
    const std::vector<std::vector<std::string>> groups = {
        {"", ""},
        {"abc", "ABC", "aBc"},
        {"\xE9"
         "clair",
         "\xC9"
         "CLAIR"},
        {"O'Neil", "o'neil"},
        {"co-op", "CO-OP"},
        {"\x9C"
         "uvre",
         "\x8C"
         "UVRE"},               // oe ligature
        {"\x9Anit", "\x8Anit"}, // s with caron
        {"\xFF", "\x9F"},       // y with diaeresis
        {"co\xADop", "coop"},   // the soft hyphen weighs nothing
        {std::string(300, 'x') + "-y", std::string(300, 'X') + "-Y"},
    };
    for (const auto &group : groups)
    {
        for (const std::string &a : group)
        {
            // The inner loop starts from the beginning again, so each pair is compared both ways
            // round and each name with itself.
            for (const std::string &b : group)
            {
                EXPECT_EQ(lstrcmpiA(a.c_str(), b.c_str()), 0) << "'" << a << "' = '" << b << "'";
            }
        }
    }
}

TEST_F(Collation, IsAConsistentOrderForSorting)
{
    // Opposite signs both ways round, and no cycle among any three names.
    const std::vector<std::string> names = {
        "",      "a",        "A",       "a-",    "-a",    "a'",   "'a",     "ab",     "a-b",
        "a'b",   "ab-",      "-ab",     "a--b",  "a-'b",  "a'-b", "co-op",  "coop",   "co op",
        "CO-OP", "co\x96op", "c\xF6op", "co'op", "coo-p", "cop",  "e-\xE9", "\xE9-e", "e\xE9-",
        "1",     "1-",       " ",       "-",     "'",     "--"};
    const size_t n = names.size();
    // The signs are worked out once for each pair, 33 * 33 = 1089 comparisons, and the loop over
    // three names below only looks them up.
    std::vector<std::vector<int>> sign(n, std::vector<int>(n));
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            sign[i][j] = Sign(text::CompareIgnoringCase(names[i], names[j]));
        }
    }
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            // With i equal to j this also demands 0, since no other sign is its own opposite.
            ASSERT_EQ(sign[i][j], -sign[j][i]) << names[i] << " / " << names[j];
            for (size_t k = 0; k < n; ++k)
            {
                // Using "not after" instead of "before" brings ties into the check. If a ties with
                // b and b with c, this triple gives a <= c and the reversed one c <= a, so a must
                // tie with c.
                if (sign[i][j] <= 0 && sign[j][k] <= 0)
                {
                    ASSERT_LE(sign[i][k], 0)
                        << names[i] << " <= " << names[j] << " <= " << names[k];
                }
            }
        }
    }
}

TEST_F(Collation, FollowsTheLocaleAndKeepsTheWordSortInIt)
{
    ExpectAscending({"\xF6rn", "zebra"}); // root: o with diaeresis beside o
    text::SetCollationLocale("sv");
    EXPECT_EQ(text::CurrentCollationLocale(), "sv");
    ExpectAscending({"zebra", "\xF6rn"}); // Swedish: after z
    // The rules for spaces, hyphens and apostrophes must hold in a tailored locale as well, so two
    // rows from the word sort are repeated here.
    ExpectAscending({"co op", "coop", "co-op", "cop"});
    ExpectAscending({"Oneal", "ONeil", "O'Neil"});
}

TEST_F(Collation, PlacesLettersThatStandForSeveralAndLettersThatSortAsOne)
{
    // Root: a ligature sorts as its letters with an accent's weight; the
    // sharp s as "ss"; the ellipsis and the trade mark sign as their parts.
    ExpectAscending({"ae", "\xE6", "af"});
    ExpectAscending({"Oe", "\x9C", "of"});
    ExpectAscending({"Masse",
                     "Ma\xDF"
                     "e",
                     "Mast"});
    // The ellipsis counts as three dots, so it follows two dots and comes before three dots with a
    // letter after them.
    ExpectAscending({"a..", "a\x85", "a...a"});
    EXPECT_EQ(lstrcmpiA("TM", "\x99"), 0);
    EXPECT_EQ(lstrcmpiA("Wait...", "wait\x85"), 0);

    // Czech: "ch" is one letter, after "h".
    text::SetCollationLocale("cs");
    // Letter by letter "cha" would stand before "hz"; as one letter after h, "ch" moves it behind.
    ExpectAscending({"hz", "cha", "chz", "ia"});
    ExpectAscending({"c-h", "cz", "h"}); // a mark between them keeps two letters

    // Danish: "aa" is "\xE5", the last letter.
    text::SetCollationLocale("da");
    ExpectAscending({"zz", "\xE6", "\xF8", "\xE5"});
    EXPECT_EQ(lstrcmpiA("Aase", "\xC5se"), 0);
    // The hyphen keeps the two a's apart, so even "a-az" begins with a plain a and comes before
    // "aab", which begins with the last letter.
    ExpectAscending({"a-ab", "a-az", "aab"});
}

TEST(CollationLocale, ComesFromTheFirstSetVariable)
{
    struct Case
    {
        const char *lcAll;
        const char *lcCollate;
        const char *lang;
        const char *locale;
    };
    // The name ends at the first "." or "@", so "sr_RS.UTF-8@latin" gives "sr_RS". In the last row
    // "C" counts as set: it wins over "sv_SE" and gives the root locale.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "C", ""},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, nullptr, "de_DE@euro", "de_DE"},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", "sr_RS"},
        {nullptr, "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE"},
        {"fr_FR", "sv_SE", "de_DE", "fr_FR"},
        {"", "sv_SE", "de_DE", "sv_SE"}, // empty counts as unset
        {"", "", "de_DE", "de_DE"},
        {"C", "sv_SE", "de_DE", ""},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(text::CollationLocaleFrom(c.lcAll, c.lcCollate, c.lang), c.locale)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCollate ? c.lcCollate : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(CollationLocale, IsReadFromTheEnvironmentUnlessSet)
{
    const char *saved = std::getenv("LC_ALL");
    // The value is copied because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string savedValue = saved ? saved : "";
    setenv("LC_ALL", "sv_SE.UTF-8", 1);
    text::ResetCollationLocale();
    EXPECT_EQ(text::CurrentCollationLocale(), "sv_SE");
    text::SetCollationLocale("de");
    // LC_ALL still says Swedish at this point, so a locale set by hand goes before the
    // environment.
    EXPECT_EQ(text::CurrentCollationLocale(), "de");
    if (saved)
    {
        setenv("LC_ALL", savedValue.c_str(), 1);
    }
    else
    {
        // A variable that was missing is removed again, not left behind as an empty one.
        unsetenv("LC_ALL");
    }
    // Drops the "de" set above. It comes after the restore, so the test's own LC_ALL cannot be
    // picked up again.
    text::ResetCollationLocale();
}

TEST(Kernel, LstrcmpiAHandlesMissingStringsAndCountsItsCalls)
{
    text::SetCollationLocale("");
    // The counter runs on across calls, so only the difference is checked, not a total.
    const unsigned long long before = text::ComparisonCount();
    EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
    EXPECT_EQ(text::ComparisonCount(), before + 1);
    EXPECT_EQ(lstrcmpiA(NULL, NULL), 0);
    // A null string sorts before an empty one and ties only with another null.
    EXPECT_LT(lstrcmpiA(NULL, ""), 0);
    EXPECT_GT(lstrcmpiA("", NULL), 0);
    text::ResetCollationLocale();
}

TEST(Kernel, LstrcpyACopiesTheTerminator)
{
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(lstrcpyA(buffer, "ab"), buffer);
    // Four bytes are compared, past the terminator: the x in the fourth shows that exactly three
    // were written.
    EXPECT_EQ(std::string(buffer, 4), std::string("ab\0x", 4));
    EXPECT_EQ(lstrcpyA(buffer, NULL), nullptr);
    EXPECT_EQ(lstrcpyA(NULL, "ab"), nullptr);
    // The call with a null source must have left the earlier copy as it was.
    EXPECT_STREQ(buffer, "ab");
}

} // namespace
