/*
 * The word sort on top of the system's collator (text/unicode_services.h).
 *
 * The comparison has two stages. The first is the collator, tailored so
 * that the apostrophe, the hyphen and the en and em dashes are ignorable.
 * Only when it finds two names equal does the second stage look at those
 * marks: a name without them comes first; otherwise the marks are compared
 * one by one from the start, the one that stands further along the name
 * first, and at the same place the apostrophe before the hyphen before the
 * en dash before the em dash. This is how the platform's own comparison
 * orders "coo-p" < "co-op" < "-coop".
 */

#include "text/collation.h"

#include "text/unicode_services.h"

#include <cstdlib>
#include <memory>
#include <optional>

namespace text
{

namespace
{

struct State
{
    std::optional<std::string> forcedLocale;
    std::string locale;
    std::unique_ptr<Collator> collator;
    bool opened = false;
    unsigned long long comparisons = 0;
};

State &GetState()
{
    static State state;
    return state;
}

Collator *GetCollator()
{
    State &state = GetState();
    if (!state.opened)
    {
        state.locale = state.forcedLocale ? *state.forcedLocale : CollationLocaleFromEnvironment();
        state.collator = OpenCollator(state.locale);
        state.opened = true;
    }
    return state.collator.get();
}

/* The second stage, for names that the collator finds equal. */
int CompareMarks(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    for (;;)
    {
        while (i < a.size() && WordSortMarkWeight(static_cast<unsigned char>(a[i])) == 0)
        {
            ++i;
        }
        while (j < b.size() && WordSortMarkWeight(static_cast<unsigned char>(b[j])) == 0)
        {
            ++j;
        }
        const bool aEnded = i == a.size();
        const bool bEnded = j == b.size();
        if (aEnded || bEnded)
        {
            return aEnded == bEnded ? 0 : (aEnded ? -1 : 1);
        }
        if (i != j)
        {
            return i > j ? -1 : 1; // the mark further along comes first
        }
        const int wa = WordSortMarkWeight(static_cast<unsigned char>(a[i]));
        const int wb = WordSortMarkWeight(static_cast<unsigned char>(b[j]));
        if (wa != wb)
        {
            return wa < wb ? -1 : 1;
        }
        ++i;
        ++j;
    }
}

/* Without collation data: ASCII letters folded, then bytes. */
int CompareFolded(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t k = 0; k < n; ++k)
    {
        unsigned char ca = static_cast<unsigned char>(a[k]);
        unsigned char cb = static_cast<unsigned char>(b[k]);
        ca = (ca >= 'A' && ca <= 'Z') ? static_cast<unsigned char>(ca + 32) : ca;
        cb = (cb >= 'A' && cb <= 'Z') ? static_cast<unsigned char>(cb + 32) : cb;
        if (ca != cb)
        {
            return ca < cb ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string Before(std::string value, char separator)
{
    const size_t at = value.find(separator);
    if (at != std::string::npos)
    {
        value.erase(at);
    }
    return value;
}

} // namespace

std::string CollationLocaleFrom(const char *lcAll, const char *lcCollate, const char *lang)
{
    const char *chosen = nullptr;
    for (const char *value : {lcAll, lcCollate, lang})
    {
        if (value && *value)
        {
            chosen = value;
            break;
        }
    }
    if (!chosen)
    {
        return "";
    }
    std::string locale = Before(Before(chosen, '@'), '.');
    if (locale == "C" || locale == "POSIX")
    {
        return "";
    }
    return locale;
}

std::string CollationLocaleFromEnvironment()
{
    return CollationLocaleFrom(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"),
                               std::getenv("LANG"));
}

void SetCollationLocale(const std::string &locale)
{
    State &state = GetState();
    state.forcedLocale = locale;
    state.opened = false;
    state.collator.reset();
}

void ResetCollationLocale()
{
    State &state = GetState();
    state.forcedLocale.reset();
    state.opened = false;
    state.collator.reset();
}

std::string CurrentCollationLocale()
{
    GetCollator();
    return GetState().locale;
}

int CompareIgnoringCase(std::string_view a, std::string_view b)
{
    ++GetState().comparisons;
    Collator *collator = GetCollator();
    if (!collator)
    {
        return CompareFolded(a, b);
    }
    const int result = collator->Compare(a, b);
    if (result != 0)
    {
        return result < 0 ? -1 : 1;
    }
    return CompareMarks(a, b);
}

unsigned long long ComparisonCount()
{
    return GetState().comparisons;
}

} // namespace text
