/*
 * The resource compiler's parser and the binary layouts it writes.
 *
 * The parser reads one statement at a time and turns each into one or more
 * resources (a name, a type, a language, memory flags and the bytes of the
 * data); the file is written once the script is read, its entries ordered by
 * type, name and language, as windres orders them.
 *
 * The first error ends the compilation: the parser then sees only the end
 * of the input, so that every loop stops at once.
 */

#include "rc_compiler.h"

#include "rc_lexer.h"
#include "resources/class_atoms.h"
#include "text/codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <tuple>

namespace ranquil::rc
{

namespace
{

// Resource types, by their numbers in the file.
constexpr uint16_t kTypeIcon = 3;
constexpr uint16_t kTypeMenu = 4;
constexpr uint16_t kTypeDialog = 5;
// One resource of this type holds a block of sixteen strings, not a single string; see
// AddStringBlocks.
constexpr uint16_t kTypeString = 6;
// An ICON statement writes one of these under the script's name, and one kTypeIcon resource for
// each image that it refers to.
constexpr uint16_t kTypeGroupIcon = 14;
constexpr uint16_t kTypeVersion = 16;

// Memory flags of an entry.
constexpr uint16_t kMoveable = 0x0010;
constexpr uint16_t kPure = 0x0020;
// Absent from the defaults of the statements here; a script's PRELOAD sets it and LOADONCALL
// clears it again.
constexpr uint16_t kPreload = 0x0040;
constexpr uint16_t kDiscardable = 0x1000;

// The window and dialog styles that statements add of their own.
constexpr uint32_t kChild = 0x40000000;
constexpr uint32_t kVisible = 0x10000000;
constexpr uint32_t kPopup = 0x80000000;
constexpr uint32_t kBorder = 0x00800000;
constexpr uint32_t kSysMenu = 0x00080000;
// Two bits, one of which is kBorder's: clearing the border with NOT also takes away part of the
// caption style.
constexpr uint32_t kCaption = 0x00C00000;
constexpr uint32_t kGroup = 0x00020000;
constexpr uint32_t kTabStop = 0x00010000;
// Ties the style to the layout: Dialog writes the font fields exactly when this bit is set in the
// final style.
constexpr uint32_t kSetFont = 0x00000040;

// The language until a LANGUAGE statement changes it: sublanguage 1 above the ten bits of primary
// language 9, so (1 << 10) | 9 = 0x0409.
constexpr uint16_t kEnglishUs = 0x0409;

/* A resource's name or type: a number, or a string (kept in capitals). */
struct Id
{
    // Tells which of the two members below counts; an Id left as it is built stands for the number
    // 0, not for an empty name.
    bool isNumber = true;
    uint16_t number = 0;
    std::u16string name;
};

// The order of the entries in the output, and the one comparison that Id has: compile sorts by it
// and also finds equal ids by it, as two ids of which neither is less than the other.
bool operator<(const Id &a, const Id &b)
{
    // Names come before numbers, as in the executable's resource directory.
    if (a.isNumber != b.isNumber)
    {
        return !a.isNumber;
    }
    return a.isNumber ? a.number < b.number : a.name < b.name;
}

Id NumberId(uint16_t number)
{
    Id id;
    id.number = number;
    return id;
}

// One entry of the output before it is laid out. The data holds the finished bytes of its format,
// so WriteEntry adds just the header and the padding around them.
struct Resource
{
    Id type;
    Id name;
    uint16_t language = 0;
    uint16_t flags = 0;
    uint32_t version = 0;
    uint32_t characteristics = 0;
    std::vector<unsigned char> data;
    // The place of the statement that made the resource, for the warning given when a later one
    // replaces it.
    Location where;
};

/* Little-endian output with the alignments of the formats. */
class Bytes
{
  public:
    void U8(unsigned value)
    {
        data.push_back(static_cast<unsigned char>(value));
    }
    // Writes the low byte first, so 0x1234 becomes 34 12; bits above the sixteenth are dropped.
    void U16(unsigned value)
    {
        U8(value & 0xFF);
        U8((value >> 8) & 0xFF);
    }
    void U32(uint32_t value)
    {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    // Ends the text with a zero word, so an empty text still takes two bytes. String tables do not
    // use this, since their texts are counted and not terminated.
    void Text(const std::u16string &text)
    {
        for (char16_t c : text)
        {
            U16(c);
        }
        U16(0);
    }
    // The word 0xFFFF announces that a number follows; any other first word is the start of a
    // text. Id 3 is thus written as FF FF 03 00.
    void IdOrText(const Id &id)
    {
        if (id.isNumber)
        {
            U16(0xFFFF);
            U16(id.number);
        }
        else
        {
            Text(id.name);
        }
    }
    // Pads relative to the start of this buffer. A resource's inner alignment therefore holds in
    // the file because WriteEntry places the data at a multiple of four.
    void Align4()
    {
        while (data.size() % 4 != 0)
        {
            U8(0);
        }
    }
    // Overwrites two bytes written earlier, for lengths that are known once the content is there.
    // Both bytes must already exist, as no range is checked.
    void Put16At(size_t offset, unsigned value)
    {
        data[offset] = static_cast<unsigned char>(value & 0xFF);
        data[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    }
    void Append(const std::vector<unsigned char> &more)
    {
        data.insert(data.end(), more.begin(), more.end());
    }
    size_t Size() const
    {
        return data.size();
    }

    std::vector<unsigned char> data;
};

/* The script's bytes are windows-1252, as windres reads them. */
std::u16string Widen(const std::string &bytes)
{
    std::u16string wide;
    wide.reserve(bytes.size());
    for (char c : bytes)
    {
        // The cast comes first because char may be signed: a byte from 0x80 up would otherwise be
        // passed on as a negative value.
        wide += text::AnsiCharToUnicode(static_cast<unsigned char>(c));
    }
    return wide;
}

/* Names are kept in capitals, as windres keeps them. */
std::u16string Capitals(std::u16string text)
{
    // Changes the letters a to z and leaves the rest, accented letters among them, as written. Two
    // spellings of a name that differ in ASCII case thus become one Id, which is what lets compile
    // see them as the same resource.
    for (char16_t &c : text)
    {
        if (c >= u'a' && c <= u'z')
        {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return text;
}

/* The parts of a control that its statement gives, before they are written. */
struct Control
{
    Id text; // a string, or a number (an icon's)
    bool textIsEmpty = true;
    uint32_t id = 0;
    Id windowClass;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    uint32_t helpId = 0;
    uint16_t x = 0, y = 0, cx = 0, cy = 0;
};

/* What a keyword statement writes: its class and styles, with and without a style given. */
struct ControlKeyword
{
    const char *keyword;
    bool hasText;
    uint16_t windowClass;
    // Holds what makes the control the kind it is, and stays under a style that the script gives.
    // RADIOBUTTON keeps 0x4 here but loses the tab stop, which is part of the implied style alone.
    uint32_t base;    // with a style given (which then adds to this)
    uint32_t implied; // without one
};

// ControlStatement searches this table for the keyword. A new row is enough for a control whose
// statement has the usual order of text (if it has one), id, rectangle and tail; CONTROL and ICON
// differ in their order and are read by code of their own.
const ControlKeyword kControlKeywords[] = {
    {"LTEXT", true, res::ATOM_STATIC, 0x0, kGroup},
    {"RTEXT", true, res::ATOM_STATIC, 0x2, 0x2 | kGroup},
    {"CTEXT", true, res::ATOM_STATIC, 0x1, 0x1 | kGroup},
    {"PUSHBUTTON", true, res::ATOM_BUTTON, kTabStop, kTabStop},
    {"DEFPUSHBUTTON", true, res::ATOM_BUTTON, 0x1 | kTabStop, 0x1 | kTabStop},
    {"GROUPBOX", true, res::ATOM_BUTTON, 0x7, 0x7},
    {"CHECKBOX", true, res::ATOM_BUTTON, 0x2 | kTabStop, 0x2 | kTabStop},
    {"AUTOCHECKBOX", true, res::ATOM_BUTTON, 0x3 | kTabStop, 0x3 | kTabStop},
    {"RADIOBUTTON", true, res::ATOM_BUTTON, 0x4, 0x4 | kTabStop},
    {"AUTORADIOBUTTON", true, res::ATOM_BUTTON, 0x9, 0x9 | kTabStop},
    {"STATE3", true, res::ATOM_BUTTON, 0x5, 0x5 | kTabStop},
    {"AUTO3STATE", true, res::ATOM_BUTTON, 0x6, 0x6 | kTabStop},
    {"EDITTEXT", false, res::ATOM_EDIT, kBorder | kTabStop, kBorder | kTabStop},
    {"LISTBOX", false, res::ATOM_LISTBOX, kBorder | 0x1, kBorder | 0x1},
    {"COMBOBOX", false, res::ATOM_COMBOBOX, 0x0, 0x1 | kTabStop},
    {"SCROLLBAR", false, res::ATOM_SCROLLBAR, 0x0, 0x0},
};

// The style that makes a static control show an icon; the ICON control statement sets it, and a
// style given there adds to it.
constexpr uint32_t kStaticIcon = 0x3;

// The kind is tested too, so a quoted "END" is a text and does not close a block.
bool IsKeyword(const Token &t, const char *keyword)
{
    return t.kind == TokenKind::name && t.text == keyword;
}

Diagnostic MakeDiagnostic(Severity severity, const Location &where, const std::string &fallback,
                          std::string message)
{
    Diagnostic d;
    d.severity = severity;
    // A location without a file falls back to the name of the input that the caller gave.
    d.file = where.file ? *where.file : fallback;
    d.line = where.line;
    d.column = where.column;
    d.message = std::move(message);
    return d;
}

// A recursive descent parser: Run calls Statement until the end token, and each statement's method
// reads its tokens through Peek and Take and appends finished resources. String tables are the
// exception: their texts gather in strings_ and become resources when AddStringBlocks is called
// after Run. An error sets failed_, after which Peek yields the last token and the Take methods no
// longer move, so methods can return without unwinding. The values they return then are
// meaningless, and callers test failed_ before they use them for output.
class Parser
{
  public:
    // The token list must hold at least the end token, as its last element, because Peek falls
    // back to it. The options are kept by reference and must outlive the parser.
    Parser(std::vector<Token> tokens, const Options &options)
        : tokens_(std::move(tokens)), options_(options)
    {
    }

    bool Run()
    {
        while (!Failed() && Peek().kind != TokenKind::end)
        {
            Statement();
        }
        return !Failed();
    }

    bool Failed() const
    {
        return failed_;
    }

    std::vector<Diagnostic> diagnostics;
    // Element i belongs to diagnostic i. Error and Warning push to both vectors; PlaceColumns
    // pairs them by index and would give columns to the wrong messages if one list got ahead.
    std::vector<Location> places; // of the diagnostics, in the preprocessed text
    std::vector<Resource> resources;

    // The constructor takes the list over, so this is where compile finds the tokens again to map
    // columns and to locate the end of the input.
    const std::vector<Token> &Tokens() const
    {
        return tokens_;
    }

  private:
    // --- tokens ---

    const Token &Peek(size_t ahead = 0) const
    {
        if (failed_)
        {
            return tokens_.back();
        }
        // Looking past the end gives the end token again, so callers need no test of their own.
        const size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[i];
    }

    // Returns the token it passes and stops at the end token, which can be taken repeatedly. The
    // reference stays good after later calls, since the token list does not change once the parser
    // is built.
    const Token &Take()
    {
        const Token &t = Peek();
        if (!failed_ && pos_ < tokens_.size() - 1)
        {
            ++pos_;
        }
        return t;
    }

    bool IsPunct(const Token &t, char c) const
    {
        return t.kind == TokenKind::punctuator && t.text.size() == 1 && t.text[0] == c;
    }

    bool TakePunct(char c)
    {
        if (IsPunct(Peek(), c))
        {
            Take();
            return true;
        }
        return false;
    }

    bool TakeKeyword(const char *keyword)
    {
        if (IsKeyword(Peek(), keyword))
        {
            Take();
            return true;
        }
        return false;
    }

    // A string is described without its content; the other kinds are quoted as they are spelled.
    static std::string Describe(const Token &t)
    {
        switch (t.kind)
        {
        case TokenKind::end:
            return "the end of the input";
        case TokenKind::string:
            return "a string";
        case TokenKind::number:
            return "'" + t.text + "'";
        default:
            return "'" + t.text + "'";
        }
    }

    // Keeps the first error and drops those that follow from it, which lets a caller report what
    // it misses without asking whether something failed before.
    void Error(const Location &where, const std::string &message)
    {
        if (failed_)
        {
            return;
        }
        failed_ = true;
        diagnostics.push_back(MakeDiagnostic(Severity::error, where, options_.inputName, message));
        places.push_back(where);
    }

    void Warning(const Location &where, const std::string &message)
    {
        diagnostics.push_back(
            MakeDiagnostic(Severity::warning, where, options_.inputName, message));
        places.push_back(where);
    }

    // Reports at the token that stands where something else was needed, without taking it.
    void Expected(const std::string &what)
    {
        Error(Peek().where, "expected " + what + ", found " + Describe(Peek()));
    }

    void ExpectPunct(char c)
    {
        if (!TakePunct(c))
        {
            Expected(std::string("'") + c + "'");
        }
    }

    void Comma()
    {
        ExpectPunct(',');
    }

    // Either form opens a block and either closes it; the two are not matched with each other, so
    // BEGIN may be closed by a brace.
    void Begin()
    {
        if (!TakeKeyword("BEGIN") && !TakePunct('{'))
        {
            Expected("BEGIN");
        }
    }

    // The end of the input counts as an end so that a block's loop stops there; End then finds
    // neither END nor a brace and reports it. After an error this is true as well, for Peek shows
    // the end token.
    bool AtEnd()
    {
        return IsKeyword(Peek(), "END") || IsPunct(Peek(), '}') || Peek().kind == TokenKind::end;
    }

    void End()
    {
        if (!TakeKeyword("END") && !TakePunct('}'))
        {
            Expected("END");
        }
    }

    /*
     * A string; strings written side by side are one. Most texts of a
     * resource end at their first NUL, so only a string table's (which are
     * counted) may hold one: elsewhere "\0" would cut the text short and
     * make what follows it unreadable.
     */
    std::u16string String(bool mayHoldNul = false)
    {
        if (Peek().kind != TokenKind::string)
        {
            Expected("a string");
            return {};
        }
        // The place of the first piece, so that an error about the joined text points to where the
        // text begins.
        const Location where = Peek().where;
        std::u16string text = Take().units;
        // Joins neighbouring strings before the test for a NUL, so "ab" "cd" is checked and
        // returned as abcd.
        while (Peek().kind == TokenKind::string)
        {
            text += Take().units;
        }
        if (!mayHoldNul && text.find(u'\0') != std::u16string::npos)
        {
            Error(where, "a NUL character (\\0) would end this text early: only a "
                         "STRINGTABLE's texts may hold one");
        }
        return text;
    }

    // --- numbers: C's operators and precedence, on unsigned 32-bit values ---

    uint32_t Expression()
    {
        // Starts at the lowest precedence, that of '|', so the whole expression is read. It stops
        // before the first token that cannot continue it, such as a comma, and leaves that token
        // for the caller.
        return BinaryFrom(0);
    }

    // The result is -1 for a token that is no binary operator. BinaryFrom is called with 0 or
    // more, so such a token ends its loop.
    static int Precedence(const Token &t)
    {
        if (t.kind != TokenKind::punctuator)
        {
            return -1;
        }
        switch (t.text[0])
        {
        case '|':
            return 0;
        case '^':
            return 1;
        case '&':
            return 2;
        case '+':
        case '-':
            return 3;
        case '*':
        case '/':
        case '%':
            return 4;
        default:
            return -1;
        }
    }

    // Precedence climbing: reads one operand, then takes operators that bind at least as tightly
    // as "lowest". For 2 + 3 * 4, the '+' (3) asks for a right side from 4 up, which reads 3 * 4 =
    // 12, and the sum is 14.
    uint32_t BinaryFrom(int lowest)
    {
        uint32_t left = Unary();
        for (;;)
        {
            const Token &op = Peek();
            const int precedence = Precedence(op);
            if (failed_ || precedence < lowest)
            {
                return left;
            }
            const char c = op.text[0];
            const Location where = op.where;
            Take();
            // One step higher than the operator itself, so that operators of equal precedence
            // group from the left: in 8 - 2 - 1 the first right side is just 2, which gives 6 and
            // then 5.
            const uint32_t right = BinaryFrom(precedence + 1);
            switch (c)
            {
            case '|':
                left |= right;
                break;
            case '^':
                left ^= right;
                break;
            case '&':
                left &= right;
                break;
            case '+':
                left += right;
                break;
            case '-':
                left -= right;
                break;
            case '*':
                left *= right;
                break;
            default:
                // Covers both '/' and '%'. An operand that failed to parse is 0 too, but Error
                // then keeps the earlier message.
                if (right == 0)
                {
                    Error(where, "division by zero");
                    return 0;
                }
                left = c == '/' ? left / right : left % right;
                break;
            }
        }
    }

    // Signs apply to the operand right after them, before any binary operator, and may be
    // repeated. Arithmetic wraps at 32 bits: -1 is 0xFFFFFFFF, which a coordinate's cast to 16
    // bits turns into 0xFFFF.
    uint32_t Unary()
    {
        if (TakePunct('-'))
        {
            return 0u - Unary();
        }
        if (TakePunct('~'))
        {
            return ~Unary();
        }
        if (TakePunct('('))
        {
            // Parentheses start again at the lowest precedence, which is also how an operator
            // other than '|' gets into a style.
            const uint32_t value = Expression();
            ExpectPunct(')');
            return value;
        }
        if (Peek().kind == TokenKind::number)
        {
            return Take().value;
        }
        if (Peek().kind == TokenKind::name && !failed_)
        {
            // A name that is still here was not replaced by the preprocessor, so the message
            // speaks of a missing macro instead of a missing number.
            Error(Peek().where, "'" + Peek().text +
                                    "' is not defined (a macro of an #include'd header, or a "
                                    "number, was expected)");
            return 0;
        }
        Expected("a number");
        return 0;
    }

    /*
     * A style: terms joined by '|', each of which sets its bits, or clears
     * them when written NOT term; starting from what the statement implies.
     * A term is a number (a macro's, usually) or an expression in
     * parentheses, as windres has it: "A & ~B" must be written "(A & ~B)".
     */
    uint32_t Style(uint32_t start)
    {
        // Terms apply from left to right, and NOT reaches over one term only. From 0x50000000
        // (child and visible), "NOT 0x10000000 | 0x1" first gives 0x40000000 and then 0x40000001.
        // A bit that is cleared and later named again ends up set.
        uint32_t style = start;
        do
        {
            const bool clear = TakeKeyword("NOT");
            const uint32_t term = StyleTerm();
            style = clear ? style & ~term : style | term;
        } while (!failed_ && TakePunct('|'));
        return style;
    }

    uint32_t StyleTerm()
    {
        const bool valid = Peek().kind == TokenKind::number || IsPunct(Peek(), '(');
        const Token &first = Peek();
        // Unary would accept a leading sign, so it is refused here, before Unary is called.
        if (!valid && (IsPunct(first, '-') || IsPunct(first, '~')))
        {
            StyleExpressionError(first);
            return 0;
        }
        const uint32_t value = Unary(); // says what was found when no number is there
        // '|' has precedence 0 and is left for Style, which joins the terms. An operator that
        // binds more tightly would belong to an expression that a bare style cannot hold, so it is
        // an error.
        if (!failed_ && Precedence(Peek()) > 0)
        {
            StyleExpressionError(Peek());
        }
        return value;
    }

    void StyleExpressionError(const Token &op)
    {
        Error(op.where, "a style is numbers joined by '|' (or NOT): put an expression with '" +
                            op.text + "' in parentheses");
    }

    // --- statements ---

    void Statement()
    {
        // LANGUAGE and STRINGTABLE come first as they have no name in front of them; the other
        // statements give a name and then a type. A resource can still be called LANGUAGE if its
        // name is quoted, for a string is not a keyword.
        const Token &first = Peek();
        if (IsKeyword(first, "LANGUAGE"))
        {
            Take();
            // Changes the default for the resources that follow, up to the next LANGUAGE at this
            // level; those already read keep theirs.
            language_ = Language();
            return;
        }
        if (IsKeyword(first, "STRINGTABLE"))
        {
            Take();
            StringTable(first.where);
            return;
        }
        // The place of the name stands for the whole statement in the warning about a resource
        // defined twice.
        const Location where = first.where;
        Id name = ResourceName();
        if (failed_)
        {
            return;
        }
        const Token &type = Peek();
        if (type.kind != TokenKind::name)
        {
            Expected("a resource type (DIALOG, MENU, ICON, ...)");
            return;
        }
        const std::string keyword = type.text;
        Take();
        if (keyword == "DIALOG" || keyword == "DIALOGEX")
        {
            Dialog(name, keyword == "DIALOGEX", where);
        }
        else if (keyword == "MENU" || keyword == "MENUEX")
        {
            Menu(name, keyword == "MENUEX", where);
        }
        else if (keyword == "ICON")
        {
            Icon(name, where);
        }
        else if (keyword == "VERSIONINFO")
        {
            VersionInfo(name, where);
        }
        else
        {
            Error(type.where, "resource type '" + keyword + "' is not supported by this compiler");
        }
    }

    // Also reads a dialog's MENU and CLASS, which take the same forms. Bare and quoted names both
    // end in capitals, so app and "APP" are the same name; a number may be a whole expression.
    Id ResourceName()
    {
        const Token &t = Peek();
        Id id;
        if (t.kind == TokenKind::name || t.kind == TokenKind::string)
        {
            id.isNumber = false;
            if (t.kind == TokenKind::string)
            {
                id.name = Capitals(String());
                return id;
            }
            id.name = Capitals(Widen(Take().text));
            return id;
        }
        if (t.kind == TokenKind::number || IsPunct(t, '(') || IsPunct(t, '-') || IsPunct(t, '~'))
        {
            id.number = static_cast<uint16_t>(Expression());
            return id;
        }
        Expected("a resource name or number");
        return id;
    }

    // The sublanguage takes the upper six bits and the primary language the lower ten: LANGUAGE 7,
    // 1 gives 0x0407.
    uint16_t Language()
    {
        const uint32_t primary = Expression();
        Comma();
        const uint32_t sub = Expression();
        return static_cast<uint16_t>((sub << 10) | (primary & 0x3FF));
    }

    /* The statements that a dialog and a string table may hold of their own, false if none. */
    bool CommonStatement(uint16_t &language, uint32_t &version, uint32_t &characteristics)
    {
        // Writes to the caller's variables and not to language_, so a LANGUAGE inside a dialog or
        // string table holds for that statement alone. A false result means that no token was
        // taken.
        if (TakeKeyword("LANGUAGE"))
        {
            language = Language();
        }
        else if (TakeKeyword("VERSION"))
        {
            version = Expression();
        }
        else if (TakeKeyword("CHARACTERISTICS"))
        {
            characteristics = Expression();
        }
        else
        {
            return false;
        }
        return true;
    }

    // Starts from the statement's defaults and applies the words in the order written, so the
    // later of two opposites wins. From a dialog's 0x1030, "PRELOAD FIXED" gives 0x1070 and then
    // 0x1060. No word here clears kDiscardable.
    uint16_t MemoryOptions(uint16_t flags)
    {
        for (;;)
        {
            if (TakeKeyword("PRELOAD"))
            {
                flags |= kPreload;
            }
            else if (TakeKeyword("LOADONCALL"))
            {
                flags &= static_cast<uint16_t>(~kPreload);
            }
            else if (TakeKeyword("MOVEABLE"))
            {
                flags |= kMoveable;
            }
            else if (TakeKeyword("FIXED"))
            {
                flags &= static_cast<uint16_t>(~kMoveable);
            }
            else if (TakeKeyword("PURE"))
            {
                flags |= kPure;
            }
            else if (TakeKeyword("IMPURE"))
            {
                flags &= static_cast<uint16_t>(~kPure);
            }
            else if (TakeKeyword("DISCARDABLE"))
            {
                flags |= kDiscardable;
            }
            else
            {
                return flags;
            }
        }
    }

    // The reference points into the vector and is good until the next resource is added, which may
    // move the elements. Callers fill in the data, and what differs from the defaults, right away.
    Resource &Add(Id type, Id name, uint16_t flags, const Location &where)
    {
        Resource r;
        r.type = std::move(type);
        r.name = std::move(name);
        r.language = language_;
        r.flags = flags;
        r.where = where;
        resources.push_back(std::move(r));
        return resources.back();
    }

    // --- DIALOG and DIALOGEX ---

    void Dialog(const Id &name, bool extended, const Location &where)
    {
        // Reads the statement to its END before writing a byte: the template starts with the style
        // and the number of controls, and both are known late. The memory options stand between
        // the type and the rectangle, so they are read first.
        const uint16_t flags = MemoryOptions(kMoveable | kPure | kDiscardable);
        const uint16_t x = static_cast<uint16_t>(Expression());
        Comma();
        const uint16_t y = static_cast<uint16_t>(Expression());
        Comma();
        const uint16_t cx = static_cast<uint16_t>(Expression());
        Comma();
        const uint16_t cy = static_cast<uint16_t>(Expression());
        uint32_t helpId = 0;
        // DIALOG has no help id, so a comma here is left in place and is then reported as a
        // missing BEGIN.
        if (extended && TakePunct(','))
        {
            helpId = Expression();
        }

        // Applies when the script has no STYLE statement. A STYLE replaces these bits instead of
        // adding to them.
        uint32_t style = kPopup | kBorder | kSysMenu;
        uint32_t exStyle = 0;
        bool hasCaption = false, hasFont = false;
        std::u16string caption;
        Id menu, windowClass;
        bool hasMenu = false, hasClass = false;
        uint16_t pointSize = 0, weight = 0;
        uint8_t italic = 0, charset = 0;
        std::u16string face;
        // A copy, so that a LANGUAGE among the dialog's own statements does not reach the
        // resources after it.
        uint16_t language = language_;
        uint32_t version = 0, characteristics = 0;
        for (;;)
        {
            // CAPTION and FONT work in either order with STYLE: one that comes later adds its bits
            // to the style, one that came earlier is put into the start value. CAPTION followed by
            // STYLE 0x80000000 gives 0x80C00000.
            if (TakeKeyword("STYLE"))
            {
                // The bits of a CAPTION or FONT before it stay, unless cleared with NOT.
                style = Style((hasCaption ? kCaption : 0) | (hasFont ? kSetFont : 0));
            }
            else if (TakeKeyword("EXSTYLE"))
            {
                // A plain expression: NOT belongs to styles and is not understood here.
                exStyle = Expression();
            }
            else if (TakeKeyword("CAPTION"))
            {
                caption = String();
                hasCaption = true;
                style |= kCaption;
            }
            else if (TakeKeyword("FONT"))
            {
                pointSize = static_cast<uint16_t>(Expression());
                Comma();
                face = String();
                hasFont = true;
                style |= kSetFont;
                charset = 1; // unless given: the default character set
                if (!extended && IsPunct(Peek(), ','))
                {
                    Error(Peek().where, "a font's weight, italic and character set need DIALOGEX");
                }
                else if (extended && TakePunct(','))
                {
                    weight = static_cast<uint16_t>(Expression());
                    if (TakePunct(','))
                    {
                        italic = static_cast<uint8_t>(Expression());
                        if (TakePunct(','))
                        {
                            charset = static_cast<uint8_t>(Expression());
                        }
                    }
                }
            }
            else if (TakeKeyword("MENU"))
            {
                menu = ResourceName();
                hasMenu = true;
            }
            else if (TakeKeyword("CLASS"))
            {
                windowClass = ResourceName();
                hasClass = true;
            }
            else if (!CommonStatement(language, version, characteristics))
            {
                // The first word that is none of these statements ends the list; Begin then checks
                // that it opens the block.
                break;
            }
            if (failed_)
            {
                return;
            }
        }

        std::vector<Control> controls;
        Begin();
        while (!failed_ && !AtEnd())
        {
            controls.push_back(ControlStatement(extended));
        }
        End();
        if (failed_)
        {
            return;
        }
        // The template's count field has 16 bits, and a larger number would be cut to a wrong
        // count.
        if (controls.size() > 0xFFFF)
        {
            Error(where, "too many controls in one dialog");
            return;
        }

        Bytes out;
        if (extended)
        {
            // The version and the signature 0xFFFF tell the extended template from the plain one,
            // which starts with its style. The two also order their first fields differently: help
            // id, extended style, style here, against style, extended style there. The controls
            // below follow the same pattern.
            out.U16(1);
            out.U16(0xFFFF);
            out.U32(helpId);
            out.U32(exStyle);
            out.U32(style);
        }
        else
        {
            out.U32(style);
            out.U32(exStyle);
        }
        out.U16(static_cast<unsigned>(controls.size()));
        out.U16(x);
        out.U16(y);
        out.U16(cx);
        out.U16(cy);
        // The menu, the class and the caption have fixed places, so each writes at least one word
        // even when the script gives none.
        WriteOptionalId(out, hasMenu, menu);
        WriteOptionalId(out, hasClass, windowClass);
        out.Text(caption);
        // The font follows whenever the style says so, FONT or not (a size of 0, no name).
        if (style & kSetFont)
        {
            out.U16(pointSize);
            if (extended)
            {
                out.U16(weight);
                out.U8(italic);
                out.U8(charset);
            }
            out.Text(face);
        }
        for (const Control &c : controls)
        {
            // Each control starts on a 4-byte boundary, but the control count in the header does
            // not include padding. The texts before it have any length, so the padding is worked
            // out anew for each one.
            out.Align4();
            if (extended)
            {
                out.U32(c.helpId);
                out.U32(c.exStyle);
                out.U32(c.style);
            }
            else
            {
                out.U32(c.style);
                out.U32(c.exStyle);
            }
            out.U16(c.x);
            out.U16(c.y);
            out.U16(c.cx);
            out.U16(c.cy);
            if (extended)
            {
                // The id has 32 bits in the extended template and 16 in the plain one, where the
                // upper half is dropped.
                out.U32(c.id);
            }
            else
            {
                out.U16(c.id & 0xFFFF);
            }
            out.IdOrText(c.windowClass);
            out.IdOrText(c.text);
            out.U16(0); // no creation data
        }
        Resource &r = Add(NumberId(kTypeDialog), name, flags, where);
        // Add has set the script's current language; the dialog's own, which may differ, replaces
        // it.
        r.language = language;
        r.version = version;
        r.characteristics = characteristics;
        r.data = std::move(out.data);
    }

    // A zero word stands for "none". IdOrText would write a default Id as the number 0, which is
    // two words and means something else.
    static void WriteOptionalId(Bytes &out, bool present, const Id &id)
    {
        if (present)
        {
            out.IdOrText(id);
        }
        else
        {
            out.U16(0);
        }
    }

    /* A control's text: a string, or a number (an icon's resource, for SS_ICON). */
    Id ControlText(bool isName)
    {
        // With isName the string names a resource and is put in capitals like other resource
        // names, so that it can match; an ordinary label keeps its letters as written.
        Id id;
        if (Peek().kind == TokenKind::string)
        {
            id.isNumber = false;
            const std::u16string text = String();
            id.name = isName ? Capitals(text) : text;
            return id;
        }
        id.number = static_cast<uint16_t>(Expression());
        return id;
    }

    // Without a size cx and cy stay 0, which is what the ICON control writes.
    void Rectangle(Control &c, bool size)
    {
        c.x = static_cast<uint16_t>(Expression());
        Comma();
        c.y = static_cast<uint16_t>(Expression());
        if (size)
        {
            Comma();
            c.cx = static_cast<uint16_t>(Expression());
            Comma();
            c.cy = static_cast<uint16_t>(Expression());
        }
    }

    /* The optional style, extended style and (in DIALOGEX) help id after a control's place. */
    void ControlTail(Control &c, uint32_t base, uint32_t implied, bool extended)
    {
        // Sets the style for a statement that ends here, then replaces it if a style follows. A
        // plain LTEXT gets 0x50020000, with the group bit; LTEXT with the style 0x1 gets
        // 0x50000001, without it, as its base is 0.
        c.style = kChild | kVisible | implied;
        if (!TakePunct(','))
        {
            return;
        }
        // The base bits are in the start value and not added afterwards, so that a NOT in the
        // script can clear them, visibility included.
        c.style = Style(kChild | kVisible | base);
        if (TakePunct(','))
        {
            c.exStyle = Expression();
            if (extended && TakePunct(','))
            {
                c.helpId = Expression();
            }
        }
    }

    // Handles three shapes: CONTROL, which names its class and has the style before the rectangle;
    // ICON, whose size is optional; and the keywords of the table. The word and its place are
    // copied before the token is taken, for the message at the end.
    Control ControlStatement(bool extended)
    {
        Control c;
        const Token &keyword = Peek();
        if (keyword.kind != TokenKind::name)
        {
            Expected("a control statement (CONTROL, LTEXT, PUSHBUTTON, ...) or END");
            return c;
        }
        const std::string word = keyword.text;
        const Location where = keyword.where;
        Take();
        if (word == "CONTROL")
        {
            c.text = ControlText(false);
            Comma();
            c.id = Expression();
            Comma();
            // The class is a string or a number token; names are put in capitals, while numbers
            // are the classes' atoms.
            if (Peek().kind == TokenKind::string)
            {
                c.windowClass.isNumber = false;
                c.windowClass.name = Capitals(String());
            }
            else if (Peek().kind == TokenKind::number)
            {
                c.windowClass.number = static_cast<uint16_t>(Expression());
            }
            else
            {
                Expected("a window class (a string such as \"Button\", or a number)");
                return c;
            }
            Comma();
            // Unlike the keyword statements, CONTROL requires a style, and no class-specific bits
            // are added to it.
            c.style = Style(kChild | kVisible);
            Comma();
            Rectangle(c, true);
            if (TakePunct(','))
            {
                c.exStyle = Expression();
                if (extended && TakePunct(','))
                {
                    c.helpId = Expression();
                }
            }
            return c;
        }
        if (word == "ICON")
        {
            c.text = ControlText(true);
            Comma();
            c.id = Expression();
            Comma();
            Rectangle(c, false);
            c.windowClass = NumberId(res::ATOM_STATIC);
            // The complete style for an ICON statement that ends after its position; ControlTail
            // sets it again when a size follows.
            c.style = kChild | kVisible | kStaticIcon;
            if (TakePunct(','))
            {
                // The size is written but the icon's own size is used: windres writes 0, 0.
                Expression();
                Comma();
                Expression();
                ControlTail(c, kStaticIcon, kStaticIcon, extended);
            }
            return c;
        }
        for (const ControlKeyword &k : kControlKeywords)
        {
            if (word != k.keyword)
            {
                continue;
            }
            if (k.hasText)
            {
                c.text = ControlText(false);
                Comma();
            }
            else
            {
                // Makes the absent text an empty string, written as a single zero word; the
                // default Id would be written as the number 0.
                c.text.isNumber = false;
            }
            c.id = Expression();
            Comma();
            Rectangle(c, true);
            c.windowClass = NumberId(k.windowClass);
            ControlTail(c, k.base, k.implied, extended);
            return c;
        }
        Error(where, "unknown control statement '" + word + "'");
        return c;
    }

    // --- MENU and MENUEX ---

    struct MenuItem
    {
        // Filled by MenuItemStatement and written by one of two writers. For a MENU the type holds
        // the option flags, and state and helpId stay 0, so one structure serves both formats.
        std::u16string text;
        bool popup = false;
        uint32_t id = 0, state = 0, helpId = 0;
        uint32_t type = 0; // MENUEX's type, or MENU's options (GRAYED, CHECKED, ...)
        std::vector<MenuItem> items;
    };

    // Builds the tree of items first, because the choice between the two templates depends on
    // items at any depth.
    void Menu(const Id &name, bool extended, const Location &where)
    {
        const uint16_t flags = MemoryOptions(kMoveable | kPure | kDiscardable);
        std::vector<MenuItem> items = MenuBlock(extended);
        if (failed_)
        {
            return;
        }
        Bytes out;
        // A MENUEX that uses nothing of its own is written as a MENU, as windres writes it.
        if (extended && NeedsExtendedTemplate(items))
        {
            out.U16(1); // version
            // Counted from the end of this field, so 4 steps over the help id that follows.
            out.U16(4); // offset of the items
            out.U32(0); // help id
            WriteMenuExItems(out, items);
        }
        else
        {
            out.U16(0);
            out.U16(0);
            WriteMenuItems(out, items);
        }
        Add(NumberId(kTypeMenu), name, flags, where).data = std::move(out.data);
    }

    /* Whether the items need MENUEX's template: what MENU's flags cannot say. */
    static bool NeedsExtendedTemplate(const std::vector<MenuItem> &items)
    {
        // The types that a MENU item's flags share: GRAYED, INACTIVE, BITMAP, CHECKED,
        // MENUBARBREAK, MENUBREAK, OWNERDRAW and HELP.
        constexpr uint32_t kStandardTypes = 0x416F;
        for (const MenuItem &item : items)
        {
            // A pop-up with no items is written as a plain item, which has a place for an id; a
            // real pop-up in a MENU template has none, so an id on it calls for the extended form.
            // A type of 0x800 does so too, as that bit is outside kStandardTypes.
            const bool popup = item.popup && !item.items.empty();
            if ((item.type & ~kStandardTypes) != 0 || item.state != 0 || item.helpId != 0 ||
                (popup && item.id != 0) || (popup && NeedsExtendedTemplate(item.items)))
            {
                return true;
            }
        }
        return false;
    }

    // Calls MenuItemStatement for each item, which calls back here for a pop-up's block; nesting
    // in the script becomes nesting of the vectors.
    std::vector<MenuItem> MenuBlock(bool extended)
    {
        std::vector<MenuItem> items;
        Begin();
        while (!failed_ && !AtEnd())
        {
            items.push_back(MenuItemStatement(extended));
        }
        End();
        return items;
    }

    // The result 0 means that no option stands here and nothing was taken, so an option added to
    // the table needs a value other than 0.
    uint16_t MenuOption()
    {
        static const std::pair<const char *, uint16_t> kOptions[] = {
            {"GRAYED", 0x0001},       {"INACTIVE", 0x0002},  {"CHECKED", 0x0008},
            {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000},
        };
        for (const auto &option : kOptions)
        {
            if (TakeKeyword(option.first))
            {
                return option.second;
            }
        }
        return 0;
    }

    /* MENU's options: GRAYED, CHECKED and so on, each after a comma or a space. */
    uint16_t MenuOptions()
    {
        uint16_t options = 0;
        for (;;)
        {
            const bool comma = IsPunct(Peek(), ',');
            if (comma)
            {
                Take();
            }
            const uint16_t option = MenuOption();
            // A list may end after an option but not after a comma. ", CHECKED GRAYED" gives
            // 0x0008 | 0x0001 = 0x0009, whereas a comma followed by any other word is an error.
            if (option == 0)
            {
                if (comma)
                {
                    Expected("a menu option (CHECKED, GRAYED, HELP, INACTIVE, MENUBARBREAK, "
                             "MENUBREAK)");
                }
                return options;
            }
            options |= option;
        }
    }

    MenuItem MenuItemStatement(bool extended)
    {
        MenuItem item;
        if (TakeKeyword("POPUP"))
        {
            item.popup = true;
            item.text = String();
            if (extended)
            {
                MenuExNumbers(item, true);
            }
            else
            {
                item.type = MenuOptions();
            }
            item.items = MenuBlock(extended);
            return item;
        }
        if (!TakeKeyword("MENUITEM"))
        {
            Expected("MENUITEM, POPUP or END");
            return item;
        }
        if (IsKeyword(Peek(), "SEPARATOR"))
        {
            // Refused instead of being read as a text, as a separator in MENUEX is expressed by
            // its type.
            if (extended)
            {
                Error(Peek().where, "MENUEX has no MENUITEM SEPARATOR: write MENUITEM \"\", 0, "
                                    "0x800 (the separator's type)");
                return item;
            }
            Take();
            // The item stays as it was built, so WriteMenuItems gives it three zero words, with
            // the end mark added to the first when it is the last of its level.
            return item; // a separator: no flags, id 0 and no text
        }
        item.text = String();
        if (extended)
        {
            MenuExNumbers(item, false);
            return item;
        }
        Comma();
        item.id = Expression();
        item.type = MenuOptions();
        return item;
    }

    /* MENUEX's items: text [, id [, type [, state [, help id (of a popup)]]]]. */
    void MenuExNumbers(MenuItem &item, bool popup)
    {
        // Reads the numbers by position and stops at the first missing comma, leaving the rest at
        // 0. A place between two commas cannot be left empty, since Expression demands a number
        // there. The help id is offered to pop-ups alone.
        uint32_t *fields[] = {&item.id, &item.type, &item.state, &item.helpId};
        const size_t count = popup ? 4 : 3;
        for (size_t i = 0; i < count && !failed_; ++i)
        {
            if (!TakePunct(','))
            {
                return;
            }
            *fields[i] = Expression();
        }
    }

    void WriteMenuItems(Bytes &out, const std::vector<MenuItem> &items)
    {
        for (size_t i = 0; i < items.size(); ++i)
        {
            const MenuItem &item = items[i];
            // A pop-up without items is written as an item (of id 0), as windres writes it.
            const bool popup = item.popup && !item.items.empty();
            uint16_t flags = static_cast<uint16_t>(item.type);
            if (popup)
            {
                flags |= 0x0010;
            }
            if (i + 1 == items.size())
            {
                // The format stores no number of items, so this bit on the last item is what ends
                // a level; each nested level has its own.
                flags |= 0x0080;
            }
            out.U16(flags);
            // A pop-up has no id field in this template: its text follows the flags directly, and
            // then its items.
            if (!popup)
            {
                out.U16(item.id & 0xFFFF);
            }
            out.Text(item.text);
            if (popup)
            {
                WriteMenuItems(out, item.items);
            }
        }
    }

    // Same walk as WriteMenuItems for the extended layout, where the fields are wider, each item
    // is aligned and a pop-up does have an id.
    void WriteMenuExItems(Bytes &out, const std::vector<MenuItem> &items)
    {
        for (size_t i = 0; i < items.size(); ++i)
        {
            const MenuItem &item = items[i];
            const bool popup = item.popup && !item.items.empty(); // as in WriteMenuItems
            out.Align4();
            out.U32(item.type);
            out.U32(item.state);
            out.U32(item.id);
            // The pop-up mark is 0x01 here and 0x10 in the plain template, while the mark of the
            // last item is 0x80 in both.
            uint16_t flags = popup ? 0x01 : 0x00;
            if (i + 1 == items.size())
            {
                flags |= 0x80;
            }
            out.U16(flags);
            out.Text(item.text);
            if (popup)
            {
                // The text may end between boundaries, so it is padded before the help id. That id
                // belongs to the submenu and is written for pop-ups only.
                out.Align4();
                out.U32(item.helpId);
                WriteMenuExItems(out, item.items);
            }
        }
    }

    // --- STRINGTABLE ---

    void StringTable(const Location &where)
    {
        // Adds to strings_ instead of making resources, because one block of sixteen may receive
        // texts from several STRINGTABLE statements.
        const uint16_t flags = MemoryOptions(kMoveable | kPure | kDiscardable);
        uint16_t language = language_;
        uint32_t version = 0, characteristics = 0;
        while (!failed_ && CommonStatement(language, version, characteristics))
        {
        }
        Begin();
        while (!failed_ && !AtEnd())
        {
            const Location at = Peek().where;
            const uint32_t number = Expression();
            // Tested on the full value, before the cast below could turn 65536 into the valid id
            // 0.
            if (!failed_ && number > 0xFFFF)
            {
                Error(at, "a string's id is a number from 0 to 65535");
                return;
            }
            const uint16_t id = static_cast<uint16_t>(number);
            // The comma between the id and the text may be left out, so the result does not
            // matter.
            TakePunct(',');
            const std::u16string text = String(true);
            if (failed_)
            {
                return;
            }
            // The upper twelve bits of the id choose the block and the lower four the place in it:
            // string 100 is place 4 of block 6, as 6 * 16 + 4 = 100. The language is part of the
            // key, so translations of one id do not collide. A missing block is created here,
            // empty.
            StringBlock &block = strings_[{language, static_cast<uint16_t>(id >> 4)}];
            if (block.present[id & 15])
            {
                // As windres has it: the later text stands.
                Warning(at, "string " + std::to_string(id) +
                                " is defined again: this text replaces the one before");
                block.texts[id & 15] = text;
                continue;
            }
            // The first text in a block settles the block's flags, version and place; a later
            // table that adds to the same block does not change them.
            if (block.entries == 0)
            {
                block.flags = flags;
                block.where = where;
                block.version = version;
                block.characteristics = characteristics;
            }
            block.present[id & 15] = true;
            block.texts[id & 15] = text;
            ++block.entries;
        }
        End();
    }

    // Sixteen strings of one language with neighbouring ids, together with the properties that
    // their shared resource will have.
    struct StringBlock
    {
        std::u16string texts[16];
        // Tells a string defined as empty from one not defined, which the text alone cannot, so
        // that a repeated id is noticed even when its first text was "".
        bool present[16] = {};
        int entries = 0;
        uint16_t flags = 0;
        uint32_t version = 0, characteristics = 0;
        Location where;
    };

  public:
    /* The string tables' blocks of sixteen, each a resource of its own. */
    void AddStringBlocks()
    {
        // Meant to be called once, after Run succeeded: each call would append the blocks again.
        // Their position among the resources does not matter, because compile sorts the list.
        for (const auto &[key, block] : strings_)
        {
            Bytes out;
            for (const std::u16string &text : block.texts)
            {
                // Sixteen counted texts without terminators, so a NUL inside a text is kept. A
                // string that is not defined is written as length 0, which keeps the later ones in
                // their places.
                out.U16(static_cast<unsigned>(text.size()));
                for (char16_t c : text)
                {
                    out.U16(c);
                }
            }
            Resource r;
            r.type = NumberId(kTypeString);
            // Resource names count from 1: block 0, with the strings 0 to 15, is resource 1, and
            // string 100 of block 6 is in resource 7.
            r.name = NumberId(static_cast<uint16_t>(key.second + 1));
            r.language = key.first;
            r.flags = block.flags;
            r.version = block.version;
            r.characteristics = block.characteristics;
            r.where = block.where;
            r.data = std::move(out.data);
            resources.push_back(std::move(r));
        }
    }

  private:
    // --- ICON ---

    void Icon(const Id &name, const Location &where)
    {
        // Splits an icon file into one resource for each image and a group that lists them. The
        // file's directory is checked before its fields are used, as the bytes come from outside
        // the script.
        const uint16_t flags = MemoryOptions(kMoveable | kDiscardable);
        const Token &file = Peek();
        if (file.kind != TokenKind::string)
        {
            Expected("the icon's file name (a string)");
            return;
        }
        const std::string fileName = file.text;
        const Location at = file.where;
        Take();
        std::optional<std::vector<unsigned char>> bytes;
        // The callback may be unset; the icon then counts as one that cannot be opened. It also
        // receives the name of the file that holds the statement.
        if (options_.readFile)
        {
            bytes = options_.readFile(fileName, at.file ? *at.file : options_.inputName);
        }
        if (!bytes)
        {
            Error(at, "cannot open the icon file \"" + fileName + "\"");
            return;
        }
        const std::vector<unsigned char> &ico = *bytes;
        // Reads two bytes, low one first, without a range check, so the size of the file must be
        // tested before each use.
        auto u16 = [&](size_t o) { return static_cast<unsigned>(ico[o] | (ico[o + 1] << 8)); };
        auto u32 = [&](size_t o) {
            return static_cast<uint32_t>(u16(o)) | (static_cast<uint32_t>(u16(o + 2)) << 16);
        };
        // The size test stands first, and the later tests are skipped when it fails, so the header
        // is read only when its six bytes exist.
        if (ico.size() < 6 || u16(0) != 0 || u16(2) != 1)
        {
            Error(at, "\"" + fileName + "\" is not an icon file");
            return;
        }
        const unsigned count = u16(4);
        // The directory has 16 bytes for each image after the 6 of the header: nine images need 6
        // + 16 * 9 = 150 bytes. Passing this test makes the reads of the entries in the loop
        // valid.
        if (count == 0 || ico.size() < 6 + 16 * static_cast<size_t>(count))
        {
            Error(at, "\"" + fileName + "\" is not an icon file (its directory is cut short)");
            return;
        }
        // The group repeats the file's directory with one change: where a file entry ends in a
        // 4-byte offset, a group entry has the 2-byte id of the image's resource, so it takes 14
        // bytes instead of 16.
        Bytes group;
        group.U16(0);
        group.U16(1);
        group.U16(count);
        for (unsigned i = 0; i < count; ++i)
        {
            const size_t entry = 6 + 16 * static_cast<size_t>(i);
            const uint32_t size = u32(entry + 8);
            const uint32_t offset = u32(entry + 12);
            // Written as a subtraction because offset + size could wrap around in 32 bits and seem
            // small; the first test ensures that the subtraction itself does not wrap.
            if (offset > ico.size() || size > ico.size() - offset)
            {
                Error(at, "\"" + fileName + "\": image " + std::to_string(i + 1) +
                              " lies outside the file");
                return;
            }
            // Counts through the whole script and starts at 1, so the images of a second ICON
            // statement do not take the ids of the first one's.
            const uint16_t imageId = ++iconCount_;
            // This reference is used up before the next turn of the loop adds another resource and
            // may move it.
            Resource &image = Add(NumberId(kTypeIcon), NumberId(imageId), flags, where);
            image.data.assign(ico.begin() + offset, ico.begin() + offset + size);
            for (size_t b = 0; b < 4; ++b)
            {
                group.U8(ico[entry + b]); // width, height, colours, reserved
            }
            group.U16(u16(entry + 4)); // planes
            group.U16(u16(entry + 6)); // bits per pixel
            group.U32(size);
            group.U16(imageId);
        }
        Add(NumberId(kTypeGroupIcon), name, flags, where).data = std::move(group.data);
    }

    // --- VERSIONINFO ---

    void VersionInfo(const Id &name, const Location &where)
    {
        const uint16_t flags = 0; // windres takes no memory options here, and writes none
        // The fixed part of the version data: its signature and structure version, then eleven
        // values that stay 0 unless a statement below sets them. The statements may come in any
        // order, since each has its own place.
        uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
        // fixed[2..5]: the file's and the product's versions; then mask, flags, os, type, subtype,
        // date.
        for (;;)
        {
            if (TakeKeyword("FILEVERSION"))
            {
                FourPartVersion(fixed[2], fixed[3]);
            }
            else if (TakeKeyword("PRODUCTVERSION"))
            {
                FourPartVersion(fixed[4], fixed[5]);
            }
            else if (TakeKeyword("FILEFLAGSMASK"))
            {
                fixed[6] = Expression();
            }
            else if (TakeKeyword("FILEFLAGS"))
            {
                fixed[7] = Expression();
            }
            else if (TakeKeyword("FILEOS"))
            {
                fixed[8] = Expression();
            }
            else if (TakeKeyword("FILETYPE"))
            {
                fixed[9] = Expression();
            }
            else if (TakeKeyword("FILESUBTYPE"))
            {
                fixed[10] = Expression();
            }
            else
            {
                break;
            }
        }
        Bytes out;
        // A tree of nodes, each nested in the one before it: BeginNode leaves the length at 0, the
        // children are appended, and EndNode fills it in. EndNode therefore has to come after the
        // last child.
        const size_t root = BeginNode(out, 0, u"VS_VERSION_INFO");
        // The value is the fixed part: 13 numbers of 4 bytes are 52. The root starts at 0 and its
        // header and key take 6 + 32 = 38 bytes, padded to 40, so the first child begins at 92.
        out.Put16At(root + 2, 52);
        for (uint32_t value : fixed)
        {
            out.U32(value);
        }
        Begin();
        while (!failed_ && !AtEnd())
        {
            out.Align4();
            if (!TakeKeyword("BLOCK"))
            {
                Expected("BLOCK or END");
                return;
            }
            const Location at = Peek().where;
            const std::u16string blockName = String();
            // Block names are compared exactly as written, capitals included, unlike resource
            // names.
            if (blockName == u"StringFileInfo")
            {
                StringFileInfo(out);
            }
            else if (blockName == u"VarFileInfo")
            {
                VarFileInfo(out);
            }
            else if (!failed_)
            {
                Error(at, "expected the block \"StringFileInfo\" or \"VarFileInfo\"");
            }
        }
        End();
        if (failed_)
        {
            return;
        }
        EndNode(out, root);
        Add(NumberId(kTypeVersion), name, flags, where).data = std::move(out.data);
    }

    // Packs two 16-bit parts into each number: 1,2,3,4 becomes 0x00010002 and 0x00030004. Parts
    // left out are 0, so 1,2 gives a low half of 0.
    void FourPartVersion(uint32_t &high, uint32_t &low)
    {
        uint32_t parts[4] = {};
        parts[0] = Expression();
        for (int i = 1; i < 4 && TakePunct(','); ++i)
        {
            parts[i] = Expression();
        }
        high = (parts[0] << 16) | (parts[1] & 0xFFFF);
        low = (parts[2] << 16) | (parts[3] & 0xFFFF);
    }

    /* A node of the version tree: its length (set by EndNode), value length, type and key. */
    static size_t BeginNode(Bytes &out, unsigned type, const std::u16string &key)
    {
        // The padding before the node comes ahead of the remembered start and so is not part of
        // its length; the padding after the key is, and it puts the value on a boundary. The type
        // is 1 for text and 0 for binary values.
        out.Align4();
        const size_t start = out.Size();
        out.U16(0);
        out.U16(0);
        out.U16(type);
        out.Text(key);
        out.Align4();
        return start;
    }

    // Measures from the node's start to the present end of the buffer, so it must run before
    // anything that belongs to the next node is written. It is not static because it can report an
    // error.
    void EndNode(Bytes &out, size_t start)
    {
        const size_t length = out.Size() - start;
        // The length field has 16 bits. A parent is at least as long as its children, so the root
        // is held to this limit too.
        if (length > 0xFFFF)
        {
            Error(Peek().where, "the version block is too long");
            return;
        }
        out.Put16At(start, static_cast<unsigned>(length));
    }

    // Writes three levels: this block, a table for each language whose key is the inner block's
    // name, and a node for each VALUE in it. Each level is closed after its own children.
    void StringFileInfo(Bytes &out)
    {
        const size_t info = BeginNode(out, 1, u"StringFileInfo");
        Begin();
        while (!failed_ && !AtEnd())
        {
            if (!TakeKeyword("BLOCK"))
            {
                Expected("BLOCK (a language's strings, such as \"040904E4\") or END");
                return;
            }
            const size_t table = BeginNode(out, 1, String());
            Begin();
            while (!failed_ && !AtEnd())
            {
                if (!TakeKeyword("VALUE"))
                {
                    Expected("VALUE or END");
                    return;
                }
                const std::u16string key = String();
                Comma();
                const std::u16string value = String();
                const size_t node = BeginNode(out, 1, key);
                // The length of a text value is counted in characters with the terminator, not in
                // bytes: "1.0" gives 4.
                out.Put16At(node + 2, static_cast<unsigned>(value.size() + 1));
                out.Text(value);
                EndNode(out, node);
            }
            End();
            EndNode(out, table);
        }
        End();
        EndNode(out, info);
    }

    void VarFileInfo(Bytes &out)
    {
        const size_t info = BeginNode(out, 1, u"VarFileInfo");
        Begin();
        while (!failed_ && !AtEnd())
        {
            if (!TakeKeyword("VALUE"))
            {
                Expected("VALUE or END");
                return;
            }
            // A binary node, whose value is a row of 16-bit words, such as pairs of a language and
            // a code page.
            const size_t node = BeginNode(out, 0, String());
            const size_t valueStart = out.Size();
            while (!failed_ && TakePunct(','))
            {
                out.U16(Expression() & 0xFFFF);
            }
            // Here the length is in bytes, unlike that of a text value: VALUE "Translation",
            // 0x409, 1252 writes two words and gives 4.
            out.Put16At(node + 2, static_cast<unsigned>(out.Size() - valueStart));
            EndNode(out, node);
        }
        End();
        EndNode(out, info);
    }

    std::vector<Token> tokens_;
    const Options &options_;
    // Index of the next token; Take keeps it at or below that of the end token.
    size_t pos_ = 0;
    bool failed_ = false;
    uint16_t language_ = kEnglishUs;
    // The id last given to an icon image, over the whole script.
    uint16_t iconCount_ = 0;
    // Keyed by language and by block number (a string's id divided by 16), with the texts of all
    // the string tables that were read.
    std::map<std::pair<uint16_t, uint16_t>, StringBlock> strings_;
};

// Builds the header in a buffer of its own, because its size is written in front of it. The output
// must stand at a multiple of four on entry; the padding at the end leaves it so for the next
// entry.
void WriteEntry(Bytes &out, const Resource &r)
{
    Bytes header;
    header.IdOrText(r.type);
    header.IdOrText(r.name);
    // The type and the name may be texts of any length; the numbers after them start on a boundary
    // again.
    header.Align4();
    header.U32(r.version); // the data version: windres writes the resource's version here too
    header.U16(r.flags);
    header.U16(r.language);
    header.U32(r.version);
    header.U32(r.characteristics);
    out.U32(static_cast<uint32_t>(r.data.size()));
    // The header size includes the two size fields themselves, 8 bytes. With a number for both
    // type and name it is 4 + 4 + 16 + 8 = 32.
    out.U32(static_cast<uint32_t>(header.Size() + 8));
    out.Append(header.data);
    out.Append(r.data);
    // The data size above leaves this padding out, so a reader has to round it up to find the next
    // entry.
    out.Align4();
}

/*
 * The preprocessor gathers the blanks between tokens into one, so that a
 * token's column in its output is not always its column in the file. The
 * mapper finds the tokens of the line again in the original line (read
 * through Options::readFile), passing over those that a macro brought, and
 * gives the column of the diagnostic's token there, or of the macro that
 * brought it. Without the original file the column is the preprocessed one.
 */
class ColumnMapper
{
  public:
    // Keeps a view and references, so the preprocessed text, the tokens and the options must
    // outlive the mapper.
    ColumnMapper(std::string_view preprocessed, const std::vector<Token> &tokens,
                 const Options &options)
        : preprocessed_(preprocessed), tokens_(tokens), options_(options)
    {
    }

    // Walks the tokens before the diagnostic's place while moving along the original line. If the
    // file has CONTROL  "x",  oops with two blanks in each gap, the preprocessed column of oops is
    // 14; the walk passes CONTROL, "x" and the comma, skips the blanks and returns 16. Offsets in
    // here count from 0 and columns from 1.
    int Column(const Location &where)
    {
        const std::string *line = where.file ? OriginalLine(*where.file, where.line) : nullptr;
        if (!line)
        {
            return where.column;
        }
        // Each token of the preprocessed line is looked for where the original
        // line goes on (past blanks and comments); one that is not there came
        // from the macro that stands there, which then stands for the tokens
        // after it too, up to the next one that is there.
        size_t from = 0;
        // Where the macro stands whose tokens are being passed over; npos while the tokens are
        // found in the line itself.
        size_t macro = std::string::npos;
        size_t preprocessedFrom = where.lineStart; // where the preprocessed line goes on
        for (const Token &t : tokens_)
        {
            if (t.kind == TokenKind::end || t.where.offset >= where.offset)
            {
                break;
            }
            // Tokens of other lines have no part in this one; the start of the preprocessed line
            // tells them apart.
            if (t.where.lineStart != where.lineStart)
            {
                continue;
            }
            const std::string_view raw = preprocessed_.substr(t.where.offset, t.length);
            const size_t at = NextThing(*line, from);
            const bool inside = where.offset < t.where.offset + t.length;
            if (StandsAt(*line, at, raw))
            {
                if (inside) // a warning about an escape inside a string, say
                {
                    return static_cast<int>(at + (where.offset - t.where.offset)) + 1;
                }
                // A token found again puts both lines in step, so a macro met earlier no longer
                // stands for what follows.
                from = at + raw.size();
                macro = std::string::npos;
                preprocessedFrom = t.where.offset + t.length;
            }
            else if (inside)
            {
                // The place is inside a token that the line does not show, so the column is
                // decided below, from the macro or the present position.
                break;
            }
            else if (macro == std::string::npos)
            {
                // Set at the first missing token only. The others of the same expansion leave both
                // positions alone, so a macro with many tokens is passed once.
                macro = at;
                from = PastMacro(*line, at);
            }
        }
        const size_t at = NextThing(*line, from);
        if (macro == std::string::npos)
        {
            // Within what the lexer was reading when it stopped ("08"): as far into it.
            const size_t next = preprocessed_.find_first_not_of(" \t", preprocessedFrom);
            if (next < where.offset && preprocessed_.find('\n', next) > where.offset &&
                line->compare(at, where.offset - next,
                              preprocessed_.substr(next, where.offset - next)) == 0)
            {
                return static_cast<int>(at + (where.offset - next)) + 1;
            }
        }
        // A name at this point is taken to be the word or the next macro that the diagnostic is
        // about, and it goes before the macro already passed.
        const bool startsName =
            at < line->size() &&
            (std::isalpha(static_cast<unsigned char>((*line)[at])) || (*line)[at] == '_');
        if (macro != std::string::npos && !startsName && !StandsAt(*line, at, Spelling(where)))
        {
            return static_cast<int>(macro) + 1; // the macro's expansion goes on here
        }
        // The position may be at the end of the line, when what is missing lies past its last
        // token; the column is then one after the last character.
        return static_cast<int>(std::min(at, line->size())) + 1;
    }

  private:
    static bool IsWordChar(char c)
    {
        // The cast is needed because isalnum is not defined for the negative values that a signed
        // char can have.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    }

    /* What the preprocessed text holds at a diagnostic's place: its token, or one character. */
    std::string_view Spelling(const Location &where) const
    {
        for (const Token &t : tokens_)
        {
            if (t.where.offset == where.offset && t.kind != TokenKind::end)
            {
                return preprocessed_.substr(t.where.offset, t.length);
            }
        }
        // No token starts where the lexer stopped, so one character stands for it. At a line's end
        // or past the text the result is empty, which StandsAt answers with false.
        if (where.offset < preprocessed_.size() && preprocessed_[where.offset] != '\n')
        {
            return preprocessed_.substr(where.offset, 1);
        }
        return {};
    }

    /* Past blanks and comments from `from`. */
    static size_t NextThing(const std::string &line, size_t from)
    {
        // Loops because blanks and comments may alternate. The start must not lie beyond the end
        // of the line, where compare would throw; the result keeps to that as well, and a comment
        // that is not closed on this line takes the rest of it.
        for (;;)
        {
            while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
            {
                ++from;
            }
            if (line.compare(from, 2, "/*") != 0)
            {
                return from;
            }
            const size_t end = line.find("*/", from + 2);
            from = end == std::string::npos ? line.size() : end + 2;
        }
    }

    /* Whether the spelling stands at `at`, as a whole word when it is one ("1" not in "10"). */
    static bool StandsAt(const std::string &line, size_t at, std::string_view spelling)
    {
        // Tests the exact place and does not search. An empty spelling is refused first, for it
        // would match anywhere.
        if (spelling.empty() || line.compare(at, spelling.size(), spelling) != 0)
        {
            return false;
        }
        const size_t end = at + spelling.size();
        return !IsWordChar(spelling.back()) || end >= line.size() || !IsWordChar(line[end]);
    }

    /* Past a macro's name at `at`, and its arguments in parentheses when it has them. */
    static size_t PastMacro(const std::string &line, size_t at)
    {
        size_t end = at;
        while (end < line.size() && IsWordChar(line[end]))
        {
            ++end;
        }
        if (end == at)
        {
            // No name stands here, so one character is passed, and the walk still moves on.
            return std::min(at + 1, line.size());
        }
        // A blank or comment may stand between the name and its arguments. Parentheses are
        // counted, so F(a, (b)) is passed as a whole; if they do not close on this line, only the
        // name is passed.
        const size_t open = NextThing(line, end);
        if (open < line.size() && line[open] == '(')
        {
            int depth = 0;
            for (size_t i = open; i < line.size(); ++i)
            {
                depth += line[i] == '(' ? 1 : line[i] == ')' ? -1 : 0;
                if (depth == 0)
                {
                    return i + 1;
                }
            }
        }
        return end;
    }

    // Reads a file on its first use and keeps its lines. A file that cannot be read is kept as an
    // empty list, so it is not asked for again, and a null pointer is returned for its lines.
    const std::string *OriginalLine(const std::string &file, int line)
    {
        auto it = files_.find(file);
        if (it == files_.end())
        {
            std::vector<std::string> lines;
            if (options_.readFile)
            {
                if (const auto bytes = options_.readFile(file, file))
                {
                    std::string current;
                    for (unsigned char c : *bytes)
                    {
                        if (c == '\n')
                        {
                            lines.push_back(std::move(current));
                            current.clear();
                        }
                        else if (c != '\r')
                        {
                            // Carriage returns are dropped, so that a file with CR LF endings
                            // gives the same columns as one with LF.
                            current += static_cast<char>(c);
                        }
                    }
                    // Adds what follows the last newline, which may be an empty line.
                    lines.push_back(std::move(current));
                }
            }
            it = files_.emplace(file, std::move(lines)).first;
        }
        if (line < 1 || static_cast<size_t>(line) > it->second.size())
        {
            return nullptr;
        }
        // The pointer stays good while further files are added, as a map does not move its
        // elements and the lines are not changed again.
        return &it->second[static_cast<size_t>(line) - 1];
    }

    std::string_view preprocessed_;
    const std::vector<Token> &tokens_;
    const Options &options_;
    std::map<std::string, std::vector<std::string>> files_;
};

// Computes the columns from the recorded places, not from the columns already in the diagnostics,
// so calling it again after more were added gives the earlier ones the same values. Both lists
// must be in the same order.
void PlaceColumns(Result &result, const std::vector<Location> &places,
                  std::string_view preprocessed, const std::vector<Token> &tokens,
                  const Options &options)
{
    ColumnMapper mapper(preprocessed, tokens, options);
    for (size_t i = 0; i < places.size() && i < result.diagnostics.size(); ++i)
    {
        result.diagnostics[i].column = mapper.Column(places[i]);
    }
}

} // namespace

// Gives the form that editors and build tools recognise, such as app.rc:12:5: error: and the
// message.
std::string format(const Diagnostic &d)
{
    return d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " +
           (d.severity == Severity::error ? "error: " : "warning: ") + d.message;
}

// Warnings do not count against success, so a result can be good and still have something to
// print.
bool Result::ok() const
{
    return std::none_of(diagnostics.begin(), diagnostics.end(),
                        [](const Diagnostic &d) { return d.severity == Severity::error; });
}

// Runs the stages in turn: lexer, parser, string blocks, sorting, dropping of replaced resources,
// writing. A stage that reports an error returns early with the diagnostics so far, their columns
// already mapped. The places list grows alongside the diagnostics, so code that adds one must add
// to both.
Result compile(std::string_view input, const Options &options)
{
    // NUL bytes are nothing to windres, within strings too ("\x4" NUL "1" is "\x41").
    std::string withoutNul;
    // Views the caller's text or the copy below. The copy must not change once it is viewed, since
    // the mapper reads the text through this view until the end.
    std::string_view preprocessed = input;
    if (input.find('\0') != std::string_view::npos)
    {
        withoutNul.reserve(input.size());
        for (char c : input)
        {
            if (c != '\0')
            {
                withoutNul += c;
            }
        }
        preprocessed = withoutNul;
    }
    Result result;
    LexResult lexed = Tokenize(preprocessed, options.inputName);
    std::vector<Location> places;
    for (const auto &[where, message] : lexed.warnings)
    {
        result.diagnostics.push_back(
            MakeDiagnostic(Severity::warning, where, options.inputName, message));
        places.push_back(where);
    }
    if (!lexed.ok)
    {
        result.diagnostics.push_back(
            MakeDiagnostic(Severity::error, lexed.errorAt, options.inputName, lexed.error));
        places.push_back(lexed.errorAt);
        PlaceColumns(result, places, preprocessed, lexed.tokens, options);
        return result;
    }
    // The tokens move into the parser; from here on they are reached through its Tokens().
    Parser parser(std::move(lexed.tokens), options);
    const bool parsed = parser.Run();
    result.diagnostics.insert(result.diagnostics.end(), parser.diagnostics.begin(),
                              parser.diagnostics.end());
    places.insert(places.end(), parser.places.begin(), parser.places.end());
    // Placed before the test of the outcome, so that warnings and errors of a failed parse get
    // their columns too.
    PlaceColumns(result, places, preprocessed, parser.Tokens(), options);
    if (!parsed)
    {
        return result;
    }
    parser.AddStringBlocks();
    if (parser.resources.empty())
    {
        // As windres refuses it: there would be nothing to link.
        const Location end = parser.Tokens().back().where;
        result.diagnostics.push_back(MakeDiagnostic(Severity::error, end, options.inputName,
                                                    "the script defines no resources"));
        places.push_back(end);
        PlaceColumns(result, places, preprocessed, parser.Tokens(), options);
        return result;
    }

    std::vector<Resource> &resources = parser.resources;
    // A stable sort keeps resources of equal type, name and language in the script's order, on
    // which the choice of the last one below depends.
    std::stable_sort(resources.begin(), resources.end(), [](const Resource &a, const Resource &b) {
        return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
    });
    // A resource defined again (the same type, name and language) replaces the
    // one before, as windres has it; the sort kept them in the script's order.
    std::vector<Resource> kept;
    for (Resource &r : resources)
    {
        // Equality in terms of the less-than operator. After the sort the kept entry is not
        // greater than this one, so asking in one direction is enough, and duplicates are
        // neighbours.
        if (!kept.empty() && !(kept.back().type < r.type) && !(kept.back().name < r.name) &&
            kept.back().language == r.language)
        {
            result.diagnostics.push_back(MakeDiagnostic(
                Severity::warning, r.where, options.inputName,
                "a resource of this type, name and language is defined again: this one "
                "replaces the one before"));
            places.push_back(r.where);
            // Replaces the kept entry in place, so of three equal definitions the third remains,
            // with a warning for the second and one for the third.
            kept.back() = std::move(r);
            continue;
        }
        kept.push_back(std::move(r));
    }
    // Runs over the whole list again, now with the warnings about replaced resources.
    PlaceColumns(result, places, preprocessed, parser.Tokens(), options);

    Bytes out;
    // Takes 32 bytes: a header with type 0 and name 0, and no data.
    Resource empty; // the file starts with an empty entry
    empty.type = NumberId(0);
    empty.name = NumberId(0);
    WriteEntry(out, empty);
    for (const Resource &r : kept)
    {
        WriteEntry(out, r);
    }
    // The bytes are set at this one place, after the last step that can report an error.
    result.res = std::move(out.data);
    return result;
}

// Each element is one argument for the program, so a folder's name with blanks needs no quoting.
// The language is given as C because the input's extension does not say so, and RC_INVOKED is the
// macro by which Windows headers recognise a resource compiler.
std::vector<std::string> preprocessorArguments(const PreprocessorOptions &options)
{
    std::vector<std::string> args = {"-E", "-xc", "-DRC_INVOKED"};
    for (const std::string &dir : options.includeDirs)
    {
        args.push_back("-I" + dir);
    }
    for (const std::string &define : options.defines)
    {
        args.push_back("-D" + define);
    }
    // The caller's own arguments come after the options above and before the input, which is last.
    args.insert(args.end(), options.extraArguments.begin(), options.extraArguments.end());
    args.push_back(options.input);
    return args;
}

} // namespace ranquil::rc
