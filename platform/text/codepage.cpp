/*
 * windows-1252 and Unicode. The tables are written out (the character of each
 * byte in ansi_char.cpp): the code page is small and fixed, and the
 * conversion of one byte is one look-up. Only
 * the composition of accented letters is left to the system's Unicode
 * services (text/unicode_services.h).
 */

#include "text/codepage.h"

#include "text/unicode_services.h"

#include <algorithm>

namespace text
{

namespace
{

const char32_t kInvalid = 0xFFFD;

/*
 * The best fit of a character that 1252 lacks: the byte of the character
 * that stands for it best ("Ł" for "L", "č" for "c"), by code point. The
 * table is made by tools/make_best_fit from Unicode's data and ICU, and
 * checked in, so that no ICU is needed to use it.
 */
struct BestFit
{
    char16_t from;
    unsigned char to;
};

const BestFit kBestFit[] = {
#include "text/best_fit_table.inc"
};

/* The best-fit byte for a character, or the replacement. */
char BestFitByte(char32_t c)
{
    const BestFit *end = kBestFit + sizeof(kBestFit) / sizeof(kBestFit[0]);
    const BestFit *it = std::lower_bound(kBestFit, end, c, [](const BestFit &entry, char32_t key) {
        return char32_t{entry.from} < key;
    });
    return it != end && char32_t{it->from} == c ? static_cast<char>(it->to) : kReplacement;
}

/* The 1252 byte for a Unicode character, or -1 if the code page lacks it. */
int UnicodeToAnsiChar(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    {
        return static_cast<int>(c);
    }
    for (int i = 0; i < 32; ++i)
    {
        if (char32_t{AnsiCharToUnicode(static_cast<unsigned char>(0x80 + i))} == c)
        {
            return 0x80 + i;
        }
    }
    return -1;
}

bool IsAscii(std::string_view s)
{
    for (char c : s)
    {
        if (static_cast<unsigned char>(c) >= 0x80)
        {
            return false;
        }
    }
    return true;
}

/* Appends one character as UTF-16: above U+FFFF, a surrogate pair. */
void AppendUtf16(std::u16string &out, char32_t c)
{
    if (c >= 0x10000)
    {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    else
    {
        out.push_back(static_cast<char16_t>(c));
    }
}

/* A UTF-8 lead byte: the length of its sequence and the range of the next byte. */
struct Lead
{
    int length;
    unsigned char low;
    unsigned char high;
};

/* Table 3-7 of the Unicode standard: no overlong forms, surrogates or values above U+10FFFF. */
bool DescribeLead(unsigned char b, Lead &lead)
{
    if (b >= 0xC2 && b <= 0xDF)
    {
        lead = {2, 0x80, 0xBF};
    }
    else if (b >= 0xE0 && b <= 0xEF)
    {
        lead = {3, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    }
    else if (b >= 0xF0 && b <= 0xF4)
    {
        lead = {4, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    }
    else
    {
        return false;
    }
    return true;
}

/*
 * Decodes UTF-8 into UTF-16. Each ill-formed sequence (its longest start
 * that could still have become a character, or one stray byte) becomes one
 * U+FFFD.
 */
std::u16string DecodeUtf8(std::string_view s)
{
    std::u16string out;
    size_t i = 0;
    while (i < s.size())
    {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        Lead lead;
        if (b < 0x80)
        {
            out.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        if (!DescribeLead(b, lead))
        {
            out.push_back(static_cast<char16_t>(kInvalid));
            ++i;
            continue;
        }
        char32_t c = b & (0x7F >> lead.length);
        size_t k = 1;
        for (; k < static_cast<size_t>(lead.length) && i + k < s.size(); ++k)
        {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if (t < (k == 1 ? lead.low : 0x80) || t > (k == 1 ? lead.high : 0xBF))
            {
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        const bool complete = k == static_cast<size_t>(lead.length);
        AppendUtf16(out, complete ? c : kInvalid);
        i += k;
    }
    return out;
}

/* The character at i, a surrogate pair as one; i moves past it. */
char32_t NextCodePoint(std::u16string_view s, size_t &i)
{
    const char32_t c = s[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
    {
        return 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
    }
    return c; // an unpaired surrogate stands for itself
}

/* Composes, then maps each character to its 1252 byte, its best fit or '?'. */
std::string ComposeToAnsi(std::u16string_view unicode)
{
    const std::u16string composed = ComposeText(unicode);

    std::string out;
    out.reserve(composed.size());
    for (size_t i = 0; i < composed.size();)
    {
        // An unpaired surrogate comes back as itself, and 1252 lacks it.
        const char32_t c = NextCodePoint(composed, i);
        const int byte = UnicodeToAnsiChar(c);
        out.push_back(byte < 0 ? BestFitByte(c) : static_cast<char>(byte));
    }
    return out;
}

} // namespace

std::string Utf8ToAnsi(std::string_view utf8)
{
    if (IsAscii(utf8))
    {
        return std::string(utf8);
    }
    return ComposeToAnsi(DecodeUtf8(utf8));
}

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi)
    {
        const char32_t c = AnsiCharToUnicode(static_cast<unsigned char>(ch));
        if (c < 0x80)
        {
            out.push_back(static_cast<char>(c));
        }
        else if (c < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16)
{
    return ComposeToAnsi(utf16);
}

void AnsiToUtf16(std::string_view ansi, char16_t *out)
{
    for (char ch : ansi)
    {
        const unsigned char byte = static_cast<unsigned char>(ch);
        *out++ = (byte & 0xE0) == 0x80 ? AnsiCharToUnicode(byte) : byte;
    }
}

std::u16string AnsiToUtf16(std::string_view ansi)
{
    std::u16string out(ansi.size(), u'\0');
    AnsiToUtf16(ansi, out.data());
    return out;
}

} // namespace text
