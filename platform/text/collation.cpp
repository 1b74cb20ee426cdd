/*
 * The word sort on top of ICU's collator.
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

#include "text/codepage.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>

namespace text
{

namespace
{

/*
 * Appended to the locale's own rules: the word-sort marks weigh nothing in
 * the collator. In the rule syntax '' is the apostrophe and '-' the hyphen.
 */
const char16_t kWordSortRules[] = u"&[last tertiary ignorable]=''='-'=\u2013=\u2014";

/* The collator's groups in the order that names want. */
const int32_t kGroupOrder[] = {UCOL_REORDER_CODE_SPACE, UCOL_REORDER_CODE_PUNCTUATION,
                               UCOL_REORDER_CODE_SYMBOL, UCOL_REORDER_CODE_CURRENCY,
                               UCOL_REORDER_CODE_DIGIT};

struct State
{
    std::optional<std::string> forcedLocale;
    std::string locale;
    std::unique_ptr<icu::Collator> collator;
    bool opened = false;
    unsigned long long comparisons = 0;
};

State &GetState()
{
    static State state;
    return state;
}

std::unique_ptr<icu::Collator> OpenTailored(const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> base(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !base)
    {
        return nullptr;
    }
    icu::UnicodeString rules;
    if (auto *ruleBased = dynamic_cast<icu::RuleBasedCollator *>(base.get()))
    {
        rules = ruleBased->getRules();
    }
    rules.append(icu::UnicodeString(kWordSortRules));
    status = U_ZERO_ERROR;
    auto tailored = std::make_unique<icu::RuleBasedCollator>(rules, status);
    if (U_FAILURE(status))
    {
        return nullptr;
    }
    return tailored;
}

void Configure(icu::Collator &collator)
{
    UErrorCode status = U_ZERO_ERROR;
    collator.setStrength(icu::Collator::SECONDARY);
    collator.setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    status = U_ZERO_ERROR;
    collator.setAttribute(UCOL_CASE_LEVEL, UCOL_OFF, status);
    status = U_ZERO_ERROR;
    collator.setReorderCodes(kGroupOrder, static_cast<int32_t>(std::size(kGroupOrder)), status);
}

/*
 * Opens the collator of the locale, falling back to the root locale's when
 * the locale's rules do not build. Null only if ICU has no collation data.
 */
std::unique_ptr<icu::Collator> Open(const std::string &locale)
{
    std::unique_ptr<icu::Collator> collator = OpenTailored(icu::Locale(locale.c_str()));
    if (!collator)
    {
        collator = OpenTailored(icu::Locale::getRoot());
    }
    if (collator)
    {
        Configure(*collator);
    }
    return collator;
}

icu::Collator *GetCollator()
{
    State &state = GetState();
    if (!state.opened)
    {
        state.locale = state.forcedLocale ? *state.forcedLocale : CollationLocaleFromEnvironment();
        state.collator = Open(state.locale);
        state.opened = true;
    }
    return state.collator.get();
}

/* The weight of a word-sort mark, or 0 for any other byte. */
int MarkWeight(unsigned char c)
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

/* The second stage, for names that the collator finds equal. */
int CompareMarks(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    for (;;)
    {
        while (i < a.size() && MarkWeight(static_cast<unsigned char>(a[i])) == 0)
        {
            ++i;
        }
        while (j < b.size() && MarkWeight(static_cast<unsigned char>(b[j])) == 0)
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
        const int wa = MarkWeight(static_cast<unsigned char>(a[i]));
        const int wb = MarkWeight(static_cast<unsigned char>(b[j]));
        if (wa != wb)
        {
            return wa < wb ? -1 : 1;
        }
        ++i;
        ++j;
    }
}

/* A text as UTF-16, on the stack for names of ordinary length. */
class Utf16Text
{
  public:
    explicit Utf16Text(std::string_view ansi) : length_(static_cast<int32_t>(ansi.size()))
    {
        if (ansi.size() > kInline)
        {
            heap_.reset(new char16_t[ansi.size()]);
            data_ = heap_.get();
        }
        AnsiToUtf16(ansi, data_);
    }
    Utf16Text(const Utf16Text &) = delete;
    Utf16Text &operator=(const Utf16Text &) = delete;

    const UChar *data() const
    {
        return data_;
    }
    int32_t length() const
    {
        return length_;
    }

  private:
    static constexpr size_t kInline = 128;
    char16_t inline_[kInline];
    std::unique_ptr<char16_t[]> heap_;
    char16_t *data_ = inline_;
    int32_t length_;
};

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
    icu::Collator *collator = GetCollator();
    if (!collator)
    {
        return CompareFolded(a, b);
    }
    const Utf16Text ua(a);
    const Utf16Text ub(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compare(ua.data(), ua.length(), ub.data(), ub.length(), status);
    if (U_FAILURE(status))
    {
        return CompareFolded(a, b);
    }
    if (result != UCOL_EQUAL)
    {
        return result == UCOL_LESS ? -1 : 1;
    }
    return CompareMarks(a, b);
}

unsigned long long ComparisonCount()
{
    return GetState().comparisons;
}

} // namespace text
