/*
 * What the text layer takes from the system's Unicode services: the
 * collator behind the comparison of names, and the composition of accented
 * letters. One of two backends is built in:
 *   unicode_icu.cpp      ICU, on the desktop;
 *   unicode_browser.cpp  the browser's own services (Intl.Collator and
 *                        String.prototype.normalize), in the web page, with
 *                        its JavaScript half in unicode_browser.js.
 * Both give the same answers for the same locale.
 */

#ifndef TEXT_UNICODE_SERVICES_H
#define TEXT_UNICODE_SERVICES_H

#include <memory>
#include <string>
#include <string_view>

namespace text
{

/*
 * The weight of a word-sort mark, or 0 for any other windows-1252 byte:
 * the apostrophe, the hyphen, the en dash and the em dash, in that order.
 * The collator lets these weigh nothing; the comparison looks at them only
 * between names that the collator finds equal.
 */
inline int WordSortMarkWeight(unsigned char c)
{
    switch (c)
    {
    case 0x27: // apostrophe
        return 1;
    case 0x2D: // hyphen
        return 2;
    case 0x96: // en dash
        return 3;
    case 0x97: // em dash
        return 4;
    default:
        return 0;
    }
}

/*
 * The first stage of the comparison of names: the collator of one locale
 * at accent strength. Case does not count, accents count after the letters,
 * the word-sort marks weigh nothing, and the space and the other
 * punctuation come before digits, digits before letters.
 */
class Collator
{
  public:
    virtual ~Collator() = default;

    /* Compares two windows-1252 texts: < 0, 0 or > 0. */
    virtual int Compare(std::string_view a, std::string_view b) = 0;
};

/*
 * The collator of a locale, as a POSIX environment names it ("de_DE", or
 * "" for the root locale). A locale whose rules are unknown or do not
 * build gives the root locale's collator. Null only if the system has no
 * collation data at all.
 */
std::unique_ptr<Collator> OpenCollator(const std::string &locale);

/*
 * The text in Unicode's composed form (NFC): a letter followed by a
 * combining accent becomes the accented letter. Without the data the text
 * comes back as it stands.
 */
std::u16string ComposeText(std::u16string_view text);

} // namespace text

#endif
