/*
 * The collator of the browser backend (unicode_browser.cpp), seen from its
 * tests. Most names are compared with a table of weights for the code
 * page's 256 characters, which the browser's collator ranked once when the
 * locale was opened; names that hold a character that one weight cannot
 * place (an expansion such as the sharp s, or two letters that the locale
 * sorts as one) go to the browser's collator itself. Both ways give the
 * same answer.
 */

#ifndef TEXT_UNICODE_BROWSER_H
#define TEXT_UNICODE_BROWSER_H

#include "text/unicode_services.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace text
{

class BrowserCollator : public Collator
{
  public:
    /* The collator of a locale; null without the browser's collator. */
    static std::unique_ptr<BrowserCollator> Open(const std::string &locale);

    ~BrowserCollator() override;
    BrowserCollator(const BrowserCollator &) = delete;
    BrowserCollator &operator=(const BrowserCollator &) = delete;

    int Compare(std::string_view a, std::string_view b) override;

    /* By the table alone; nothing where it cannot place a character. */
    std::optional<int> CompareByTable(std::string_view a, std::string_view b) const;

    /* By the browser's collator alone. */
    int CompareByCollator(std::string_view a, std::string_view b) const;

  private:
    explicit BrowserCollator(int handle);

    /* Whether the table places the character at a[i], given the next one. */
    bool Places(std::string_view a, size_t i) const;

    int handle_;
    std::array<uint16_t, 256> primary_{};  // by letter, 0 for none
    std::array<uint8_t, 256> secondary_{}; // by accent among equal letters
    std::array<uint8_t, 256> special_{};   // 1: only the collator places it
    std::vector<uint8_t> contraction_;     // [256 * first + second]: 1 if one letter
    std::array<bool, 256> startsPair_{};   // the first letter of some contraction
    bool backwardsAccents_ = false;
};

} // namespace text

#endif
