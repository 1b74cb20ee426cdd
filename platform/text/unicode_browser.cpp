/*
 * The Unicode services of the browser: Intl.Collator for the reader's
 * locale at accent strength, and String.prototype.normalize. The JavaScript
 * half is unicode_browser.js, linked in as an emscripten library.
 *
 * Handing two names to Intl.Collator costs their conversion to JavaScript
 * strings on every comparison. Most comparisons go by a table instead: the
 * code page has only 256 characters, and the collator ranks them once, by
 * letter (primary) and by accent among equal letters (secondary). Two names
 * then compare as the collator compares them: by their letters from the
 * start, the characters that weigh nothing skipped, and only if all are
 * equal by their accents (from the start, or from the end where the locale
 * wants it).
 */

#include "text/unicode_browser.h"

#include "text/codepage.h"

#include <algorithm>

extern "C"
{
    int ranquil_collator_open(const char *locale);
    void ranquil_collator_close(int handle);
    int ranquil_collator_compare(int handle, const char16_t *a, int aLength, const char16_t *b,
                                 int bLength);
    int ranquil_collator_rank(int handle, const char16_t *chars, uint16_t *primary,
                              uint8_t *secondary, uint8_t *special, uint8_t *contraction);
    int ranquil_compose(const char16_t *text, int length, char16_t *out, int capacity);
}

namespace text
{

namespace
{

/* A character that weighs nothing and ends any contraction, as the marks do. */
const char16_t kIgnorable = 0x0001;

/*
 * A name as UTF-16 for the collator, with each word-sort mark replaced by
 * a character that, like the mark, weighs nothing.
 */
std::u16string ForCollator(std::string_view ansi)
{
    std::u16string out(ansi.size(), u'\0');
    for (size_t i = 0; i < ansi.size(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(ansi[i]);
        out[i] = WordSortMarkWeight(byte) != 0 ? kIgnorable : AnsiCharToUnicode(byte);
    }
    return out;
}

} // namespace

std::unique_ptr<BrowserCollator> BrowserCollator::Open(const std::string &locale)
{
    const int handle = ranquil_collator_open(locale.c_str());
    if (handle < 0)
    {
        return nullptr;
    }
    return std::unique_ptr<BrowserCollator>(new BrowserCollator(handle));
}

/* Ranks the code page's characters with the browser's collator. */
BrowserCollator::BrowserCollator(int handle) : handle_(handle), contraction_(256 * 256, 0)
{
    std::array<char16_t, 256> chars;
    for (int i = 0; i < 256; ++i)
    {
        chars[i] = AnsiCharToUnicode(static_cast<unsigned char>(i));
    }
    backwardsAccents_ =
        ranquil_collator_rank(handle, chars.data(), primary_.data(), secondary_.data(),
                              special_.data(), contraction_.data()) == 1;
    for (int i = 0; i < 256; ++i)
    {
        if (WordSortMarkWeight(static_cast<unsigned char>(i)) != 0)
        {
            primary_[i] = 0; // weighs nothing here, decides later
            special_[i] = 0;
        }
        const auto pairs = contraction_.begin() + 256 * i;
        startsPair_[i] = std::any_of(pairs, pairs + 256, [](uint8_t one) { return one != 0; });
    }
}

BrowserCollator::~BrowserCollator()
{
    ranquil_collator_close(handle_);
}

int BrowserCollator::Compare(std::string_view a, std::string_view b)
{
    const std::optional<int> byTable = CompareByTable(a, b);
    return byTable ? *byTable : CompareByCollator(a, b);
}

bool BrowserCollator::Places(std::string_view a, size_t i) const
{
    const unsigned char c = static_cast<unsigned char>(a[i]);
    if (special_[c])
    {
        return false;
    }
    if (startsPair_[c] && i + 1 < a.size())
    {
        const unsigned char next = static_cast<unsigned char>(a[i + 1]);
        return !contraction_[256 * c + next];
    }
    return true;
}

std::optional<int> BrowserCollator::CompareByTable(std::string_view a, std::string_view b) const
{
    size_t i = 0;
    size_t j = 0;
    int byAccents = 0;
    for (;;)
    {
        while (i < a.size() && primary_[static_cast<unsigned char>(a[i])] == 0 &&
               !special_[static_cast<unsigned char>(a[i])])
        {
            ++i;
        }
        while (j < b.size() && primary_[static_cast<unsigned char>(b[j])] == 0 &&
               !special_[static_cast<unsigned char>(b[j])])
        {
            ++j;
        }
        const bool aEnded = i == a.size();
        const bool bEnded = j == b.size();
        if (aEnded || bEnded)
        {
            return aEnded == bEnded ? byAccents : (aEnded ? -1 : 1);
        }
        if (!Places(a, i) || !Places(b, j))
        {
            return std::nullopt;
        }
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[j]);
        if (primary_[ca] != primary_[cb])
        {
            return primary_[ca] < primary_[cb] ? -1 : 1;
        }
        if (secondary_[ca] != secondary_[cb] && (byAccents == 0 || backwardsAccents_))
        {
            byAccents = secondary_[ca] < secondary_[cb] ? -1 : 1;
        }
        ++i;
        ++j;
    }
}

int BrowserCollator::CompareByCollator(std::string_view a, std::string_view b) const
{
    const std::u16string ua = ForCollator(a);
    const std::u16string ub = ForCollator(b);
    const int result = ranquil_collator_compare(handle_, ua.data(), static_cast<int>(ua.size()),
                                                ub.data(), static_cast<int>(ub.size()));
    return (result > 0) - (result < 0);
}

std::unique_ptr<Collator> OpenCollator(const std::string &locale)
{
    return BrowserCollator::Open(locale);
}

std::u16string ComposeText(std::u16string_view text)
{
    // The composed form is at most three times as long as the text.
    std::u16string out(text.size() * 3, u'\0');
    const int length = ranquil_compose(text.data(), static_cast<int>(text.size()), out.data(),
                                       static_cast<int>(out.size()));
    if (length < 0)
    {
        return std::u16string(text);
    }
    out.resize(static_cast<size_t>(length));
    return out;
}

} // namespace text
