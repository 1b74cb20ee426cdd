/*
 * The tokens of a preprocessed resource script, each with the place in the
 * original file that the preprocessor's line markers give it.
 */

#ifndef RANQUIL_RC_LEXER_H
#define RANQUIL_RC_LEXER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ranquil::rc
{

struct Location
{
    std::shared_ptr<const std::string> file; // shared by the tokens of one file
    int line = 0;
    int column = 0;       // in the preprocessed line
    size_t offset = 0;    // in the preprocessed text
    size_t lineStart = 0; // the offset of the preprocessed line
};

enum class TokenKind
{
    end,        // the end of the input
    number,     // 12, 0x1F, 017, 5L
    name,       // a keyword or a name left after preprocessing
    string,     // "text" or L"text", its escapes and doubled quotes resolved
    punctuator, // one of , | & ^ + - * / % ~ ( ) { }
};

struct Token
{
    TokenKind kind = TokenKind::end;
    std::string text;     // as written; for a string, its bytes (escapes resolved)
    std::u16string units; // a string's characters, the script read as windows-1252
    uint32_t value = 0;   // a number's value
    bool wide = false;    // a string written L"..."
    Location where;
    size_t length = 0; // of its spelling in the preprocessed text
};

struct LexResult
{
    std::vector<Token> tokens; // the last one is always TokenKind::end
    bool ok = true;
    Location errorAt;
    std::string error;
    std::vector<std::pair<Location, std::string>> warnings;
};

LexResult Tokenize(std::string_view preprocessed, const std::string &inputName);

} // namespace ranquil::rc

#endif
