#include "text/unicode_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/* Locales whose collation differs in the ways the table must follow. */
const char *const kLocales[] = {
    "",      // root
    "sv",    // letters after z
    "da",    // "aa" is one letter
    "cs",    // "ch" is one letter
    "hu",    // "cs", "dz", "gy"... are letters
    "cy",    // "ch", "dd", "ff"... are letters
    "de",    // the sharp s and the ligatures
    "fr_CA", // accents weigh from the end backwards
    "es",    // n with tilde is a letter
    "tr",    // dotless i
    "is",    // thorn and eth
    "xx_YY", // unknown: the root locale
    // Locales as the page gets them from the browser's languages.
    "en_US",
    "en_GB",
    "de_DE",
    "fr_FR",
};

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

/* Names from the characters that matter to collation, in a fixed order. */
std::vector<std::string> SampleNames()
{
    const std::string alphabet = "aAbcCdDhHsSzZeE\xE9\xC9\xE8\xEB"
                                 "oO\xF6\xF8\xD8\xE5\xC5\xE6\xC6\x9C\xDF\xFC"
                                 "yYi\xEDl\xF1ngt\xFE\xF0"
                                 "12\xBD\x85\x99 -'\x96\x97\xB7\x92\xA8\xAD\x81";
    // Doubled letters before a letter pair that sorts as one, which some
    // locales sort as the pair twice (Hungarian "ssz" is "szsz").
    std::vector<std::string> names = {"asszony", "aszu",  "asz",  "as",   "at",  "Kossuth",
                                      "ccs",     "ccz",   "ddzs", "ddz",  "nny", "nnya",
                                      "lly",     "tty",   "ggy",  "zzs",  "aaa", "a\xE5",
                                      "chch",    "c-hch", "dd",   "ffff", "ll",  "rhh"};
    unsigned state = 12345;
    auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    for (int n = 0; n < 240; ++n)
    {
        std::string name;
        const unsigned length = 1 + next(5);
        for (unsigned k = 0; k < length; ++k)
        {
            name.push_back(alphabet[next(static_cast<unsigned>(alphabet.size()))]);
        }
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> EveryCharacter()
{
    std::vector<std::string> names;
    for (int c = 1; c < 256; ++c)
    {
        names.push_back(std::string(1, static_cast<char>(c)));
    }
    return names;
}

/* Where the table gives an answer, it is the collator's. */
void ExpectTheTableAgrees(text::BrowserCollator &collator, const std::vector<std::string> &names)
{
    int disagreements = 0;
    for (const std::string &a : names)
    {
        for (const std::string &b : names)
        {
            const std::optional<int> byTable = collator.CompareByTable(a, b);
            if (byTable && *byTable != collator.CompareByCollator(a, b) && ++disagreements <= 5)
            {
                ADD_FAILURE() << "'" << a << "' / '" << b << "': table " << *byTable
                              << ", collator " << collator.CompareByCollator(a, b);
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(BrowserCollator, TableAgreesWithTheCollatorInEveryLocale)
{
    const std::vector<std::string> characters = EveryCharacter();
    const std::vector<std::string> names = SampleNames();
    for (const char *locale : kLocales)
    {
        SCOPED_TRACE(std::string("locale '") + locale + "'");
        std::unique_ptr<text::BrowserCollator> collator = text::BrowserCollator::Open(locale);
        ASSERT_TRUE(collator);
        ExpectTheTableAgrees(*collator, characters);
        ExpectTheTableAgrees(*collator, names);
    }
}

TEST(BrowserCollator, LeavesOnlyWhatOneWeightCannotPlaceToTheCollator)
{
    struct Case
    {
        const char *locale;
        const char *a;
        const char *b;
        bool byTable;
    };
    const Case cases[] = {
        {"", "Smith", "smithers", true},
        {"",
         "\xC9"
         "clair O'Neil",
         "eclair co-op", true},
        {"",
         "Stra\xDF"
         "e",
         "Strasse", false}, // the sharp s is "ss"
        {"", "\xC6sop", "Aesop", false},
        {"", "chata", "hrad", true},
        {"cs", "chata", "hrad", false}, // "ch" is one letter
        {"cs", "c-hata", "hrad", true}, // a mark keeps "c" and "h" apart
        {"cs", "Abch", "Ac", true},     // decided before the "ch"
        {"da", "Aase", "Zoe", false},
        {"da", "Ase", "Zoe", true},
        // Names of plain and accented letters go by the table wherever
        // the page runs.
        {"en_US", "Smith", "smithers", true},
        {"en_US",
         "\xE9"
         "e",
         "e\xE9", true},
        {"de_DE", "M\xFCller", "Mueller", true},
        {"fr_FR", "c\xF4te", "cot\xE9", true},
    };
    for (const Case &c : cases)
    {
        std::unique_ptr<text::BrowserCollator> collator = text::BrowserCollator::Open(c.locale);
        ASSERT_TRUE(collator);
        EXPECT_EQ(collator->CompareByTable(c.a, c.b).has_value(), c.byTable)
            << c.locale << ": '" << c.a << "' / '" << c.b << "'";
        EXPECT_EQ(Sign(collator->Compare(c.a, c.b)), collator->CompareByCollator(c.a, c.b));
    }
}

} // namespace
