/*
 * Text at the edges of the layer. The program sees 8-bit text in code page
 * windows-1252; the toolkit, the clipboard and the resource texts speak
 * Unicode. These functions convert between them.
 *
 * Every byte has a Unicode form, so text read from the program always
 * survives the trip to Unicode and back. The five bytes that 1252 leaves
 * undefined (0x81, 0x8D, 0x8F, 0x90 and 0x9D) stand for the C1 controls of
 * the same value (U+0081 and so on), as the platform's own conversion does.
 */

#ifndef TEXT_CODEPAGE_H
#define TEXT_CODEPAGE_H

#include <string>
#include <string_view>

namespace text
{

/* The byte that stands for a character that 1252 lacks and has no best fit for. */
constexpr char kReplacement = '?';

/*
 * UTF-8 to windows-1252. The text is first composed (Unicode NFC), so that
 * a letter followed by a combining accent becomes the accented letter that
 * 1252 has. A character that 1252 lacks becomes its best fit where it has
 * one (a letter of the Latin extensions its plain letter, "č" 'c' and "Ł"
 * 'L'; a full-width or letter-like form its plain character), as the
 * platform's own conversion does, else '?', as does each ill-formed UTF-8
 * sequence (a stray or overlong byte, a cut-off sequence,
 * an encoded surrogate, a value above U+10FFFF).
 */
std::string Utf8ToAnsi(std::string_view utf8);

/* windows-1252 to UTF-8. Never fails. */
std::string AnsiToUtf8(std::string_view ansi);

/*
 * UTF-16 to windows-1252, composed as Utf8ToAnsi does. An unpaired
 * surrogate becomes '?'.
 */
std::string Utf16ToAnsi(std::u16string_view utf16);

/* windows-1252 to UTF-16: one code unit for each byte. Never fails. */
std::u16string AnsiToUtf16(std::string_view ansi);

/* The Unicode character that one 1252 byte stands for. */
char16_t AnsiCharToUnicode(unsigned char byte);

/* AnsiToUtf16 into a buffer of at least ansi.size() code units. */
void AnsiToUtf16(std::string_view ansi, char16_t *out);

} // namespace text

#endif
