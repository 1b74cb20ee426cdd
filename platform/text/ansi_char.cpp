/*
 * The one table of windows-1252 that needs no Unicode services: the
 * character that each byte stands for. The resource compiler uses it too,
 * so it is a library of its own, without ICU.
 */

#include "text/codepage.h"

namespace text
{

namespace
{

/*
 * 0x80 to 0x9F, where 1252 differs from ISO 8859-1. The five undefined
 * bytes stand for the C1 controls of the same value.
 */
const char16_t kHighHalf[32] = {
    0x20AC, // 0x80 euro sign
    0x0081, // 0x81 undefined
    0x201A, // 0x82 single low-9 quotation mark
    0x0192, // 0x83 small f with hook
    0x201E, // 0x84 double low-9 quotation mark
    0x2026, // 0x85 horizontal ellipsis
    0x2020, // 0x86 dagger
    0x2021, // 0x87 double dagger
    0x02C6, // 0x88 modifier letter circumflex accent
    0x2030, // 0x89 per mille sign
    0x0160, // 0x8A capital S with caron
    0x2039, // 0x8B single left-pointing angle quotation mark
    0x0152, // 0x8C capital ligature OE
    0x008D, // 0x8D undefined
    0x017D, // 0x8E capital Z with caron
    0x008F, // 0x8F undefined
    0x0090, // 0x90 undefined
    0x2018, // 0x91 left single quotation mark
    0x2019, // 0x92 right single quotation mark
    0x201C, // 0x93 left double quotation mark
    0x201D, // 0x94 right double quotation mark
    0x2022, // 0x95 bullet
    0x2013, // 0x96 en dash
    0x2014, // 0x97 em dash
    0x02DC, // 0x98 small tilde
    0x2122, // 0x99 trade mark sign
    0x0161, // 0x9A small s with caron
    0x203A, // 0x9B single right-pointing angle quotation mark
    0x0153, // 0x9C small ligature oe
    0x009D, // 0x9D undefined
    0x017E, // 0x9E small z with caron
    0x0178, // 0x9F capital Y with diaeresis
};

} // namespace

char16_t AnsiCharToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
    {
        return kHighHalf[byte - 0x80];
    }
    return byte;
}

} // namespace text
