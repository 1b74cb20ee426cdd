/*
 * The Unicode services of the browser: Intl.Collator for the reader's
 * locale at accent strength, and String.prototype.normalize. The JavaScript
 * half is unicode_browser.js, linked in as an emscripten library.
 */

#include "text/unicode_services.h"

#include "text/codepage.h"

#include <vector>

extern "C"
{
    int ranquil_collator_open(const char *locale);
    void ranquil_collator_close(int handle);
    int ranquil_collator_compare(int handle, const char16_t *a, int aLength, const char16_t *b,
                                 int bLength);
    int ranquil_compose(const char16_t *text, int length, char16_t *out, int capacity);
}

namespace text
{

namespace
{

/* A name as UTF-16 without its word-sort marks, which weigh nothing. */
std::u16string WithoutMarks(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    for (char ch : ansi)
    {
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (WordSortMarkWeight(byte) == 0)
        {
            out.push_back(AnsiCharToUnicode(byte));
        }
    }
    return out;
}

class BrowserCollator : public Collator
{
  public:
    explicit BrowserCollator(int handle) : handle_(handle)
    {
    }
    ~BrowserCollator() override
    {
        ranquil_collator_close(handle_);
    }
    BrowserCollator(const BrowserCollator &) = delete;
    BrowserCollator &operator=(const BrowserCollator &) = delete;

    int Compare(std::string_view a, std::string_view b) override
    {
        const std::u16string ua = WithoutMarks(a);
        const std::u16string ub = WithoutMarks(b);
        return ranquil_collator_compare(handle_, ua.data(), static_cast<int>(ua.size()), ub.data(),
                                        static_cast<int>(ub.size()));
    }

  private:
    int handle_;
};

} // namespace

std::unique_ptr<Collator> OpenCollator(const std::string &locale)
{
    const int handle = ranquil_collator_open(locale.c_str());
    if (handle < 0)
    {
        return nullptr;
    }
    return std::make_unique<BrowserCollator>(handle);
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
