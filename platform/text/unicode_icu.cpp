/*
 * The Unicode services from ICU: the collator of the locale, tailored so
 * that the word-sort marks are ignorable, and ICU's NFC normaliser.
 */

#include "text/unicode_services.h"

#include "text/codepage.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>

#include <iterator>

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

// Builds a collator from the locale's own rules with the mark rules added at the end. getRules
// gives only the locale's tailoring, which the RuleBasedCollator constructor lays over ICU's root
// order. Null means that ICU gave no collator for the locale or that the joined rules did not
// build.
std::unique_ptr<icu::Collator> OpenTailored(const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> base(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !base)
    {
        return nullptr;
    }
    icu::UnicodeString rules;
    // A collator of another class has no rules to read; the string then stays empty, and the
    // result is the root order with the marks ignorable.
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

// Secondary strength drops case but keeps accents. Non-ignorable handling lets the space and
// punctuation keep weights of their own, and the case level is off because it would bring case
// back even at this strength. ICU calls do nothing when handed a failed status, so it is cleared
// before each further setting.
void Configure(icu::Collator &collator)
{
    UErrorCode status = U_ZERO_ERROR;
    collator.setStrength(icu::Collator::SECONDARY);
    collator.setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    status = U_ZERO_ERROR;
    collator.setAttribute(UCOL_CASE_LEVEL, UCOL_OFF, status);
    status = U_ZERO_ERROR;
    // Groups not listed here, the letters among them, follow the listed ones.
    collator.setReorderCodes(kGroupOrder, static_cast<int32_t>(std::size(kGroupOrder)), status);
}

/* A text as UTF-16, on the stack for names of ordinary length. */
class Utf16Text
{
  public:
    explicit Utf16Text(std::string_view ansi) : length_(static_cast<int32_t>(ansi.size()))
    {
        // One UTF-16 unit is reserved for each byte: 128 bytes still fit the array, 129 go to the
        // heap. No room is kept for a terminator, so data() goes together with length().
        if (ansi.size() > kInline)
        {
            heap_.reset(new char16_t[ansi.size()]);
            data_ = heap_.get();
        }
        AnsiToUtf16(ansi, data_);
    }
    // data_ may point into this object's own inline_; a memberwise copy would point into the other
    // object.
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

class IcuCollator : public Collator
{
  public:
    explicit IcuCollator(std::unique_ptr<icu::Collator> collator) : collator_(std::move(collator))
    {
    }

    int Compare(std::string_view a, std::string_view b) override
    {
        const Utf16Text ua(a);
        const Utf16Text ub(b);
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            collator_->compare(ua.data(), ua.length(), ub.data(), ub.length(), status);
        // A comparison that fails counts as equal.
        if (U_FAILURE(status) || result == UCOL_EQUAL)
        {
            return 0;
        }
        return result == UCOL_LESS ? -1 : 1;
    }

  private:
    std::unique_ptr<icu::Collator> collator_;
};

} // namespace

std::unique_ptr<Collator> OpenCollator(const std::string &locale)
{
    std::unique_ptr<icu::Collator> collator = OpenTailored(icu::Locale(locale.c_str()));
    if (!collator)
    {
        // The same build with the root locale's rules, so the marks stay ignorable in the fallback
        // too.
        collator = OpenTailored(icu::Locale::getRoot());
    }
    if (!collator)
    {
        return nullptr;
    }
    Configure(*collator);
    return std::make_unique<IcuCollator>(std::move(collator));
}

std::u16string ComposeText(std::u16string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
    {
        return std::u16string(text);
    }
    // Aliases the caller's characters without copying them; false says that no terminator need
    // follow.
    const icu::UnicodeString source(false, reinterpret_cast<const UChar *>(text.data()),
                                    static_cast<int32_t>(text.size()));
    const icu::UnicodeString composed = nfc->normalize(source, status);
    if (U_FAILURE(status))
    {
        return std::u16string(text);
    }
    // The result can be shorter than the text: e followed by U+0301 is two units in source and
    // one, U+00E9, here.
    return std::u16string(reinterpret_cast<const char16_t *>(composed.getBuffer()),
                          static_cast<size_t>(composed.length()));
}

} // namespace text
