/*
 * The case-insensitive comparison behind lstrcmpiA.
 *
 * Names are compared by the system's collator for the user's locale (ICU's
 * on the desktop, the browser's in the web page: text/unicode_services.h)
 * at secondary strength: case is ignored, accents count after the letters
 * ("eclair" < "éclair" < "ezra"). It is a word sort: the apostrophe, the
 * hyphen and the two dashes weigh nothing while the rest of the names
 * differ, and decide only between names that are otherwise equal
 * ("coop" < "co-op" < "cop").
 * The space and the other punctuation come before digits, digits before
 * letters.
 *
 * The collator is opened on first use and kept. The layer runs on the
 * dialog's one thread, and so do these functions.
 */

#ifndef TEXT_COLLATION_H
#define TEXT_COLLATION_H

#include <string>
#include <string_view>

namespace text
{

/*
 * The locale that a POSIX environment names for collation: the first
 * set and non-empty of LC_ALL, LC_COLLATE and LANG, without its code set
 * (".UTF-8") and modifier ("@euro"). "C", "POSIX" and nothing at all give
 * "", the root locale. Null pointers stand for unset variables.
 */
std::string CollationLocaleFrom(const char *lcAll, const char *lcCollate, const char *lang);

/* CollationLocaleFrom with this process's environment. */
std::string CollationLocaleFromEnvironment();

/*
 * Compares with the collator of the given locale ("" for root) from
 * now on, whatever the environment says. For tests and tools.
 */
void SetCollationLocale(const std::string &locale);

/* Back to the locale of the environment, read again on the next compare. */
void ResetCollationLocale();

/* The locale of the collator in use (opening it if need be). */
std::string CurrentCollationLocale();

/*
 * Compares two windows-1252 texts: < 0, 0 or > 0. Names that differ only
 * in case compare equal.
 */
int CompareIgnoringCase(std::string_view a, std::string_view b);

/* How many times CompareIgnoringCase (and so lstrcmpiA) has run. */
unsigned long long ComparisonCount();

} // namespace text

#endif
