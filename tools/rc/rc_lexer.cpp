/*
 * The lexer: splits the preprocessor's output into tokens and follows its
 * line markers ("# 12 "res/ranquil.rc" 2", or "#line 12 "file""), so that
 * every token knows the original file and line it came from.
 */

#include "rc_lexer.h"

#include "text/codepage.h"

#include <cctype>
#include <cstdio>

namespace ranquil::rc
{

namespace
{

// Digits are left out, so a word that begins with one goes to Number(). The cast is needed because
// the ctype functions are undefined for the negative values that bytes from 0x80 have where char
// is signed.
bool IsNameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// One pass over the text. Run() picks out newlines, blanks and directives and hands each other
// character to Next(), which builds one token through Number(), String() or its own branches. All
// of them read at pos_ and leave it just after what they took. A failure goes through Fail(),
// which clears result_.ok; each helper then returns at once and Run() stops, so nothing is lexed
// after the first error.
class Lexer
{
  public:
    Lexer(std::string_view text, const std::string &inputName)
        : text_(text), file_(std::make_shared<const std::string>(inputName))
    {
    }

    // Call it once per Lexer: it moves result_ out at the end. After an error the result still
    // holds the tokens and warnings gathered before it.
    LexResult Run()
    {
        while (result_.ok && pos_ < text_.size())
        {
            // Only a '#' that is the first thing on its line, blanks aside, starts a directive.
            // One further along reaches Next(), which refuses it as an unexpected character.
            if (atLineStart_)
            {
                SkipBlanks();
                if (pos_ < text_.size() && text_[pos_] == '#')
                {
                    Directive();
                    continue;
                }
                atLineStart_ = false;
            }
            const char c = text_[pos_];
            // The newline is tested first because it is below 0x20 too, and as a mere blank it
            // would not be counted. The cast in the next test keeps bytes from 0x80 up from
            // turning negative and being skipped as blanks; they reach Next() and are reported.
            if (c == '\n')
            {
                NewLine();
            }
            else if (c == ' ' || (static_cast<unsigned char>(c) < 0x20))
            {
                // Control characters are blanks to windres.
                ++pos_;
            }
            else
            {
                Next();
            }
        }
        // The closing token is added after a failure as well, and its place is where lexing
        // stopped.
        Token end;
        end.where = Here();
        result_.tokens.push_back(end);
        return std::move(result_);
    }

  private:
    Location Here() const
    {
        // The column counts from 1 within the preprocessed line: with lineStart_ 40 and pos_ 44 it
        // is 5. The last two values are offsets into the whole text, from 0.
        return Location{file_, line_, static_cast<int>(pos_ - lineStart_) + 1, pos_, lineStart_};
    }

    void Fail(const Location &where, std::string message)
    {
        // The first error wins; a later one would only hide the cause.
        if (!result_.ok)
        {
            return;
        }
        result_.ok = false;
        result_.errorAt = where;
        result_.error = std::move(message);
    }

    // Expects pos_ on the newline. The line number, the line's start and the directive flag must
    // change together, or the columns and the search for '#' would go by the previous line.
    void NewLine()
    {
        ++pos_;
        ++line_;
        lineStart_ = pos_;
        atLineStart_ = true;
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
        {
            ++pos_;
        }
    }

    // Takes the text up to the newline but leaves pos_ on it, so that the caller can still count
    // the line through NewLine(). On a last line without a newline it stops at the end of the
    // text.
    std::string_view RestOfLine()
    {
        const size_t end = text_.find('\n', pos_);
        const size_t stop = end == std::string_view::npos ? text_.size() : end;
        std::string_view rest = text_.substr(pos_, stop - pos_);
        pos_ = stop;
        return rest;
    }

    /* A line marker moves the place of the next line; #pragma lines are ignored. */
    void Directive()
    {
        // Taken before pos_ moves, so that an error or warning points at the '#'.
        const Location where = Here();
        ++pos_; // '#'
        std::string_view rest = RestOfLine();
        size_t i = 0;
        auto skip = [&] {
            while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t'))
            {
                ++i;
            }
        };
        skip();
        if (rest.substr(i, 4) == "line")
        {
            i += 4;
            skip();
        }
        if (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])))
        {
            long number = 0;
            while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])))
            {
                number = number * 10 + (rest[i] - '0');
                // Checked after each digit, so the value multiplied is at most 100000000 and the
                // product stays below 2^31, even where long has 32 bits.
                if (number > 100000000)
                {
                    Fail(where, "line marker out of range");
                    return;
                }
                ++i;
            }
            skip();
            // The name is optional: without it the marker changes the line number and the file
            // stays. Whatever follows the closing quote, such as the flag 2, is not looked at.
            if (i < rest.size() && rest[i] == '"')
            {
                std::string name;
                for (++i; i < rest.size() && rest[i] != '"'; ++i)
                {
                    // A backslash gives way to the character after it, so "res\\a.rc" names
                    // res\a.rc and an escaped quote does not end the name.
                    if (rest[i] == '\\' && i + 1 < rest.size())
                    {
                        ++i;
                    }
                    name += rest[i];
                }
                // A new string is made instead of changing the old one, because the locations
                // already handed out share it and must keep their file.
                file_ = std::make_shared<const std::string>(name);
            }
            // The line after the marker is line `number`; NewLine() counts it.
            line_ = static_cast<int>(number) - 1;
        }
        else if (rest.substr(i, 6) == "pragma")
        {
            result_.warnings.emplace_back(where, "#pragma ignored");
        }
        else
        {
            Fail(where,
                 "unexpected preprocessor directive (the script must be preprocessed first)");
            return;
        }
        if (pos_ < text_.size())
        {
            NewLine();
        }
    }

    void Next()
    {
        Token token;
        token.where = Here();
        const char c = text_[pos_];
        // The quote must follow directly: L"ab" is one wide string, while LTEXT falls through to
        // the names. This test has to come before the one for names, which would take the L alone.
        if ((c == 'L' || c == 'l') && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"')
        {
            ++pos_;
            token.wide = true;
            String(token);
        }
        else if (c == '"')
        {
            String(token);
        }
        else if (std::isdigit(static_cast<unsigned char>(c)))
        {
            Number(token);
        }
        else if (IsNameStart(c))
        {
            const size_t start = pos_;
            while (pos_ < text_.size() && IsNameChar(text_[pos_]))
            {
                ++pos_;
            }
            token.kind = TokenKind::name;
            token.text = std::string(text_.substr(start, pos_ - start));
        }
        else if (std::string_view(",|&^+-*/%~(){}").find(c) != std::string_view::npos)
        {
            // Each punctuator is one character, so || comes out as two tokens.
            token.kind = TokenKind::punctuator;
            token.text = std::string(1, c);
            ++pos_;
        }
        else
        {
            // Printable ASCII is shown as it is, any other byte as a decimal number: 0xE9 is
            // reported as byte 233.
            const unsigned char byte = static_cast<unsigned char>(c);
            Fail(token.where, byte >= 0x20 && byte < 0x7F
                                  ? std::string("unexpected character '") + c + "'"
                                  : "unexpected character (byte " + std::to_string(byte) + ")");
            return;
        }
        // Number() and String() may have failed with the token half built; such a token is
        // dropped.
        if (result_.ok)
        {
            // The length is that in the script, with prefix, quotes and suffix: 5 for L"ab",
            // although its text has two characters.
            token.length = pos_ - token.where.offset;
            result_.tokens.push_back(std::move(token));
        }
    }

    // Reads decimal, 0x hexadecimal and, after a leading 0, octal: 010 gives 8. A lone 0 takes the
    // octal way and gives 0. The value is unsigned 32-bit arithmetic, so it is kept modulo 2^32.
    // One L may follow; the token's text keeps the spelling, L included.
    void Number(Token &token)
    {
        const size_t start = pos_;
        uint32_t value = 0;
        int base = 10;
        if (text_[pos_] == '0' && pos_ + 1 < text_.size() &&
            (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X'))
        {
            base = 16;
            pos_ += 2;
        }
        else if (text_[pos_] == '0')
        {
            base = 8;
        }
        size_t digits = 0;
        while (pos_ < text_.size())
        {
            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
            int digit = -1;
            if (d >= '0' && d <= '9')
            {
                digit = d - '0';
            }
            else if (base == 16 && d >= 'a' && d <= 'f')
            {
                digit = d - 'a' + 10;
            }
            if (digit < 0)
            {
                break;
            }
            // Only 8 and 9 in an octal number get here, since letters are taken as digits in base
            // 16 alone. The error points at the digit itself, not at the start of the number.
            if (digit >= base)
            {
                Fail(Here(), "digit '" + std::string(1, text_[pos_]) + "' in an octal number");
                return;
            }
            value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
            ++digits;
            ++pos_;
        }
        if (base == 16 && digits == 0)
        {
            Fail(token.where, "a hexadecimal number needs digits after 0x");
            return;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l'))
        {
            ++pos_;
        }
        // Without this test 12ab would split silently into the number 12 and the name ab. It also
        // refuses a second L, as in 10LL.
        if (pos_ < text_.size() && IsNameChar(text_[pos_]))
        {
            Fail(Here(), "unexpected '" + std::string(1, text_[pos_]) + "' after a number");
            return;
        }
        token.kind = TokenKind::number;
        token.value = value;
        token.text = std::string(text_.substr(start, pos_ - start));
    }

    /*
     * A string: "" stands for one quote, and the C escapes are resolved as
     * windres resolves them: \x takes two hexadecimal digits (four in a wide
     * string), an octal escape three; an escape that it does not know stays
     * as written, with a warning.
     */
    void String(Token &token)
    {
        token.kind = TokenKind::string;
        ++pos_; // the opening quote
        bool warnedWide = false;
        for (;;)
        {
            if (pos_ >= text_.size() || text_[pos_] == '\n')
            {
                Fail(token.where, "string not closed at the end of the line");
                return;
            }
            const char c = text_[pos_++];
            if (c == '"')
            {
                // A doubled quote goes on with the string, so "a""b" is one token with the text
                // a"b, whereas "a" "b" is two. In "" the second quote has no third after it, and
                // the string is empty.
                if (pos_ < text_.size() && text_[pos_] == '"')
                {
                    Put(token, '"');
                    ++pos_;
                    continue;
                }
                break;
            }
            if (c == '\\')
            {
                Escape(token);
            }
            else if (c != '\r') // windres leaves out a carriage return in a string
            {
                // One warning per string is enough, however many such letters it has.
                if (token.wide && static_cast<unsigned char>(c) >= 0x80 && !warnedWide)
                {
                    // windres widens such a byte as a signed one: 0xE9 to U+FFE9.
                    Location where = Here();
                    // The character has already been taken, so its place is one before Here().
                    --where.column;
                    --where.offset;
                    result_.warnings.emplace_back(
                        where, "a wide string's letters beyond ASCII are read as windows-1252 "
                               "here, but windres writes them as U+FF80 to U+FFFF: write them "
                               "in a string without L, or as \\x escapes");
                    warnedWide = true;
                }
                Undefined(static_cast<unsigned char>(c), 1);
                Put(token, static_cast<unsigned char>(c));
            }
        }
    }

    /*
     * The five bytes that windows-1252 leaves undefined stand for the C1
     * controls of the same value, as the platform's own conversion has them;
     * windres cuts the text short there instead, so they are worth a word.
     * `back`: how far before the lexer's place the byte was written.
     */
    void Undefined(unsigned value, size_t back)
    {
        if (value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D)
        {
            Location where = Here();
            where.column -= static_cast<int>(back);
            where.offset -= back;
            // Four characters and the terminator fit. The message uses the digits twice: whole as
            // 0x81, and from hex + 2 as the end of U+0081.
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", value);
            result_.warnings.emplace_back(
                where, std::string("byte ") + hex +
                           " is no character of windows-1252: written as the control "
                           "character U+00" +
                           (hex + 2) + " (windres ends the text before it)");
        }
    }

    /* A character of a string: a byte of the script, read as windows-1252. */
    static void Put(Token &token, unsigned char byte)
    {
        token.text += static_cast<char>(byte);
        token.units += text::AnsiCharToUnicode(byte);
    }

    /* A character given by its number: in a wide string, the character itself. */
    void PutNumber(Token &token, unsigned value, const Location &escape)
    {
        // Only a narrow string's number is a windows-1252 byte; in a wide string 0x81 is simply
        // the character U+0081. The distance back runs from the end of the escape to its
        // backslash, 4 for \x81.
        if (!token.wide)
        {
            Undefined(value, pos_ - escape.offset);
        }
        if (token.wide)
        {
            // The text has one byte per character, so a larger value leaves a question mark there;
            // units holds the real one.
            token.text += value < 0x100 ? static_cast<char>(value) : '?';
            token.units += static_cast<char16_t>(value);
        }
        else
        {
            Put(token, static_cast<unsigned char>(value));
        }
    }

    // Called with pos_ just after the backslash. Each way out has put at least one character into
    // the token, and none of them fails.
    void Escape(Token &token)
    {
        Location where = Here(); // at the backslash
        --where.column;
        --where.offset;
        // The newline is left in place: String() sees it next and reports the string as not
        // closed. A backslash therefore does not carry a string over to the next line.
        if (pos_ >= text_.size() || text_[pos_] == '\n')
        {
            Put(token, '\\');
            return;
        }
        const char e = text_[pos_++];
        switch (e)
        {
        case 'n':
            Put(token, '\n');
            return;
        case 't':
            Put(token, '\t');
            return;
        case 'r':
            Put(token, '\r');
            return;
        case 'a': // windres writes \a as a backspace, like \b
        case 'b':
            Put(token, '\b');
            return;
        case 'f':
            Put(token, '\f');
            return;
        case 'v':
            Put(token, '\v');
            return;
        case '\\':
            Put(token, '\\');
            return;
        case '"':
            result_.warnings.emplace_back(where, "use \"\" to put \" in a string");
            Put(token, '"');
            return;
        case 'x':
        case 'X': {
            unsigned value = 0;
            // The limit decides where the escape ends: "\x41B" is the letter A followed by B, but
            // L"\x41B" is the single character U+041B. Fewer digits are accepted.
            const int most = token.wide ? 4 : 2;
            for (int digits = 0; digits < most && pos_ < text_.size() &&
                                 std::isxdigit(static_cast<unsigned char>(text_[pos_]));
                 ++digits)
            {
                const char d =
                    static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
                value = value * 16 + static_cast<unsigned>(d <= '9' ? d - '0' : d - 'a' + 10);
            }
            PutNumber(token, value, where);
            return;
        }
        default:
            break;
        }
        if (e >= '0' && e <= '7')
        {
            // The first digit is already in e, so at most two more are read: \101 is 65, the
            // letter A, and in \1018 the 8 is an ordinary character.
            unsigned value = static_cast<unsigned>(e - '0');
            for (int digits = 1;
                 digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                 ++digits)
            {
                value = value * 8 + static_cast<unsigned>(text_[pos_++] - '0');
            }
            PutNumber(token, value, where);
            return;
        }
        result_.warnings.emplace_back(where, std::string("unknown escape sequence '\\") + e +
                                                 "' kept as it is");
        // Both characters are kept, so \d stays a backslash and a d.
        Put(token, '\\');
        Put(token, static_cast<unsigned char>(e));
    }

    // A view only: the caller's text must outlive the lexer. The tokens copy what they need from
    // it.
    std::string_view text_;
    std::shared_ptr<const std::string> file_;
    size_t pos_ = 0;
    size_t lineStart_ = 0;
    int line_ = 1;
    bool atLineStart_ = true;
    LexResult result_;
};

} // namespace

LexResult Tokenize(std::string_view preprocessed, const std::string &inputName)
{
    return Lexer(preprocessed, inputName).Run();
}

} // namespace ranquil::rc
