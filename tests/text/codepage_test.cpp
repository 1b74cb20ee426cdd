#include "text/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
    {
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

TEST(Codepage, EveryByteSurvivesTheTripThroughUnicode)
{
    const std::string bytes = AllBytes();
    EXPECT_EQ(text::Utf8ToAnsi(text::AnsiToUtf8(bytes)), bytes);
    EXPECT_EQ(text::Utf16ToAnsi(text::AnsiToUtf16(bytes)), bytes);
}

TEST(Codepage, BytesStandForTheirCharacters)
{
    struct Case
    {
        unsigned char byte;
        char16_t unicode;
        const char *utf8;
    };
    const Case cases[] = {
        {0x41, u'A', "A"},
        {0x80, 0x20AC, "\xE2\x82\xAC"}, // euro sign
        {0x81, 0x0081, "\xC2\x81"},     // undefined: the C1 control
        {0x8A, 0x0160, "\xC5\xA0"},     // S with caron
        {0x8D, 0x008D, "\xC2\x8D"},
        {0x8F, 0x008F, "\xC2\x8F"},
        {0x90, 0x0090, "\xC2\x90"},
        {0x92, 0x2019, "\xE2\x80\x99"}, // right single quotation mark
        {0x96, 0x2013, "\xE2\x80\x93"}, // en dash
        {0x9D, 0x009D, "\xC2\x9D"},
        {0x9F, 0x0178, "\xC5\xB8"}, // Y with diaeresis
        {0xA0, 0x00A0, "\xC2\xA0"},
        {0xE9, 0x00E9, "\xC3\xA9"},
        {0xFF, 0x00FF, "\xC3\xBF"},
    };
    for (const Case &c : cases)
    {
        const std::string ansi(1, static_cast<char>(c.byte));
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(text::AnsiToUtf16(ansi), std::u16string(1, c.unicode));
        EXPECT_EQ(text::AnsiToUtf8(ansi), c.utf8);
        EXPECT_EQ(text::Utf8ToAnsi(c.utf8), ansi);
    }
}

TEST(Codepage, Utf8ThatTheCodePageCannotHoldBecomesQuestionMarks)
{
    struct Case
    {
        const char *utf8;
        const char *ansi;
    };
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xE9"},
        {"e\xCC\x81t\xC3\xA9", "\xE9t\xE9"}, // a combining accent is composed
        {"\xE4\xB8\xAD"
         "x",
         "?x"},                       // a character 1252 lacks
        {"\xF0\x9F\x98\x80", "?"},    // outside the BMP: one character
        {"\xC2\x80", "?"},            // a C1 control that 1252 puts elsewhere
        {"a\xFFz", "a?z"},            // a byte that never starts UTF-8
        {"a\x80z", "a?z"},            // a stray continuation byte
        {"a\xC3", "a?"},              // cut off at the end
        {"\xE2\x82z", "?z"},          // cut off: one mark for the whole start
        {"\xC0\xAF", "??"},           // overlong
        {"\xE0\x80\xAF", "???"},      // overlong
        {"\xED\xA0\x80", "???"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", "????"}, // above U+10FFFF
        {"", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(text::Utf8ToAnsi(c.utf8), c.ansi);
    }
    EXPECT_EQ(text::Utf8ToAnsi(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Codepage, CharactersThatTheCodePageLacksTakeTheirBestFit)
{
    struct Case
    {
        const char16_t *utf16;
        const char *ansi;
    };
    const Case cases[] = {
        {u"\u010D\u0141\u0142\u0150", "cLlO"},        // decomposed, or a letter with a stroke
        {u"\u01CE\u0219", "as"},                      // Latin Extended-B letters decompose too
        {u"\u01FA", "A"},                             // a ring and an acute: every mark goes
        {u"\u0110", "D"},                             // the capital D with stroke, as ICU has it
        {u"\u0138\u014A\u017F", "???"},               // kra, eng, long s: no letter stands for them
        {u"\u01A4", "?"},                             // a letter with a hook: none either
        {u"\uFF21\uFF41\uFF10\u2102\u210C", "Aa0CH"}, // full-width and letter-like forms
        {u"\u2126\u212A", "?K"},        // the ohm sign is a Greek letter; the kelvin sign K
        {u"a\u03A9\u20AC", "a?\x80"},   // Greek, Cyrillic and the other symbols have none
        {u"\u0416\u2260\u1EA1", "???"}, // nor the letters of Latin Extended Additional
        {u"\u0160\u0161", "\x8A\x9A"},  // what 1252 has stays itself
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.ansi);
        EXPECT_EQ(text::Utf16ToAnsi(c.utf16), c.ansi);
    }
    EXPECT_EQ(text::Utf8ToAnsi("\xC5\x81\xC3\xB3"
                               "d\xC5\xBA"),
              "L\xF3"
              "dz");
}

TEST(Codepage, Utf16ThatTheCodePageCannotHoldBecomesQuestionMarks)
{
    EXPECT_EQ(text::Utf16ToAnsi(u"Caf\u00E9 \u20AC5"), "Caf\xE9 \x80"
                                                       "5");
    EXPECT_EQ(text::Utf16ToAnsi(u"e\u0301"), "\xE9");
    EXPECT_EQ(text::Utf16ToAnsi(u"\U0001F600!"), "?!");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
    EXPECT_EQ(text::Utf16ToAnsi(std::u16string_view(lone, 4)), "a?b?");
}

TEST(Codepage, ComposesAccentsBeforeConverting)
{
    struct Case
    {
        std::u16string_view utf16;
        const char *ansi;
    };
    const Case cases[] = {
        {u"A\u030A", "\xC5"}, // A with a combining ring
        {u"\u212B", "\xC5"},  // the angstrom sign is the letter
        {u"c\u0327a", "\xE7"
                      "a"},          // c with a combining cedilla
        {u"e\u0301\u0301", "\xE9?"}, // one accent composes, not two
        {u"\u00E9\u0323", "??"},     // e with a dot below and an acute: not in 1252
        {u"\u0301e", "?e"},          // an accent with nothing to sit on
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(text::Utf16ToAnsi(c.utf16), c.ansi) << text::AnsiToUtf8(c.ansi);
    }
}

} // namespace
