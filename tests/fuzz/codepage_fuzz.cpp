/*
 * The code page conversions on any bytes. Every windows-1252 text survives
 * the trip to Unicode and back, through UTF-8 and through UTF-16; any UTF-8,
 * well-formed or not, converts, and once in 1252 it stays as it is; UTF-8
 * and UTF-16 forms of one text convert alike.
 */

#include "text/codepage.h"

#include <unicode/ustring.h>

#include <cstdlib>

#include "fuzz_input.h"
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);

    /* As windows-1252. */
    std::string utf8 = text::AnsiToUtf8(bytes);
    Require(text::Utf8ToAnsi(utf8) == bytes, "1252 text survives the trip through UTF-8");
    std::u16string utf16 = text::AnsiToUtf16(bytes);
    Require(utf16.size() == bytes.size(), "one UTF-16 code unit for each 1252 byte");
    Require(text::Utf16ToAnsi(utf16) == bytes, "1252 text survives the trip through UTF-16");
    for (size_t i = 0; i < bytes.size(); ++i)
        Require(utf16[i] == text::AnsiCharToUnicode(static_cast<unsigned char>(bytes[i])),
                "a text converts as its bytes do one by one");

    /* As UTF-8. */
    std::string ansi = text::Utf8ToAnsi(bytes);
    Require(text::Utf8ToAnsi(text::AnsiToUtf8(ansi)) == ansi,
            "converted to 1252, a text stays as it is");
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status))
    {
        status = U_ZERO_ERROR;
        std::u16string wide(static_cast<size_t>(length), u'\0');
        u_strFromUTF8(reinterpret_cast<UChar *>(&wide[0]), length, nullptr, bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
        if (U_SUCCESS(status))
            Require(text::Utf16ToAnsi(wide) == ansi,
                    "the UTF-8 and UTF-16 forms of a text convert alike");
    }
    return 0;
}
