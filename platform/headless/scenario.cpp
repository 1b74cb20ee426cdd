/*
 * The scenario runner: a scenario file, one step a line, played against the
 * program through the driver (see tests/scenarios/FORMAT.md).
 */

#include "headless.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "resource_ids.h"
#include "text/codepage.h"

namespace headless
{

namespace
{

/* What one step may ask of the runner: beyond these a file is refused, not
 * run (see tests/scenarios/FORMAT.md). */
constexpr size_t kMaxLineBytes = 64 * 1024;
// The size counts the bytes of the UTF-8 text after the escapes are decoded, so \n in the file
// counts as one byte. A text of exactly 4096 bytes still passes; Step refuses one byte more, for
// `type` and for `clipboard`.
constexpr size_t kMaxTextBytes = 4096;
// The highest count that `key` accepts, itself included: x1000 runs, x1001 is refused before any
// key is sent.
constexpr int kMaxRepeat = 1000;

// One word or quoted text of a step. Step and its helpers look at quoted as well as the text, so
// that `menu File Exit` without quotes does not match where `menu "File" "Exit"` does.
struct Token
{
    std::string text;
    bool quoted = false;
};

/* Words and quoted texts; false with a reason for a malformed line. */
bool Tokenize(const std::string &line, std::vector<Token> &out, std::string &error)
{
    // i is the next byte to read. Each turn of the loop skips one blank or takes one whole token,
    // so a line of blanks gives an empty list and still succeeds.
    size_t i = 0;
    while (i < line.size())
    {
        // The cast to unsigned char is needed here and below: isspace is undefined for negative
        // values, which bytes of UTF-8 beyond ASCII are where char is signed.
        if (std::isspace((unsigned char)line[i]))
        {
            i++;
            continue;
        }
        Token t;
        if (line[i] == '"')
        {
            t.quoted = true;
            i++;
            // Tells a text that met its closing quote from one that ran to the end of the line,
            // since both leave the loop. With it an empty text "" is a valid token, quoted and
            // with no bytes.
            bool closed = false;
            while (i < line.size())
            {
                char c = line[i++];
                if (c == '"')
                {
                    closed = true;
                    break;
                }
                // A backslash as the very last byte has nothing to escape and falls through as a
                // plain character; the line then fails for its missing quote.
                if (c == '\\' && i < line.size())
                {
                    char e = line[i++];
                    if (e == 'n')
                    {
                        t.text += '\n';
                    }
                    else if (e == '"' || e == '\\')
                    {
                        t.text += e;
                    }
                    else
                    {
                        // The reason is worded "expected, saw seen", the form that Runner::Fail
                        // also splits. RunScenario cuts it at ", saw ", so this wording must keep
                        // that separator exactly once.
                        error = std::string("an escape \\\", \\\\ or \\n, saw \\") + e;
                        return false;
                    }
                    continue;
                }
                t.text += c;
            }
            if (!closed)
            {
                error = "a closing quote, saw the end of the line";
                return false;
            }
        }
        else
        {
            // A bare word runs to the next blank. Quotes and backslashes inside it are ordinary
            // characters: a"b is one word of three bytes, not the start of a quoted text.
            while (i < line.size() && !std::isspace((unsigned char)line[i]))
            {
                t.text += line[i++];
            }
        }
        out.push_back(t);
    }
    return true;
}

// The control names that a scenario may use, which are also the names that `dump` gives to
// VisibleState. A new control has to be added here before a step can name it. The map is built on
// the first call and lives until the program ends, so references and iterators into it stay valid.
const std::map<std::string, int> &Identifiers()
{
    static const std::map<std::string, int> ids = {
        {"IDC_NAME", IDC_NAME},
        {"IDC_ADD", IDC_ADD},
        {"IDC_LIST", IDC_LIST},
        {"IDC_SORT", IDC_SORT},
        {"IDC_ASCENDING", IDC_ASCENDING},
        {"IDC_DESCENDING", IDC_DESCENDING},
        {"IDC_CASEINSENSITIVE", IDC_CASEINSENSITIVE},
        {"IDOK", IDOK},
        {"IDCANCEL", IDCANCEL},
        {"IDYES", IDYES},
        {"IDNO", IDNO},
    };
    return ids;
}

// The messages that `expect ... sent` can count, by name. A name missing here fails the step as
// malformed instead of counting as zero, so a misspelt message cannot pass with a count of 0.
const std::map<std::string, UINT> &Messages()
{
    static const std::map<std::string, UINT> messages = {
        {"LB_ADDSTRING", LB_ADDSTRING},
        {"LB_INSERTSTRING", LB_INSERTSTRING},
        {"LB_DELETESTRING", LB_DELETESTRING},
        {"LB_RESETCONTENT", LB_RESETCONTENT},
        {"LB_SETCURSEL", LB_SETCURSEL},
        {"LB_GETCURSEL", LB_GETCURSEL},
        {"LB_GETTEXT", LB_GETTEXT},
        {"LB_GETTEXTLEN", LB_GETTEXTLEN},
        {"LB_GETCOUNT", LB_GETCOUNT},
        {"EM_LIMITTEXT", EM_LIMITTEXT},
        {"EM_LINELENGTH", EM_LINELENGTH},
        {"EM_SETSEL", EM_SETSEL},
        {"EM_GETSEL", EM_GETSEL},
        {"BM_GETCHECK", BM_GETCHECK},
        {"BM_SETCHECK", BM_SETCHECK},
        {"BM_CLICK", BM_CLICK},
        {"WM_SETTEXT", WM_SETTEXT},
        {"WM_GETTEXT", WM_GETTEXT},
        {"WM_GETTEXTLENGTH", WM_GETTEXTLENGTH},
        {"WM_ENABLE", WM_ENABLE},
        {"WM_SETFOCUS", WM_SETFOCUS},
        {"WM_KILLFOCUS", WM_KILLFOCUS},
        {"WM_CHAR", WM_CHAR},
        {"WM_KEYDOWN", WM_KEYDOWN},
        {"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
        {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK},
        {"WM_LBUTTONUP", WM_LBUTTONUP},
        {"WM_COMMAND", WM_COMMAND},
    };
    return messages;
}

// The reverse of what Tokenize decodes: quotes, backslashes and line feeds get their escapes back,
// so what a failure shows reads like a text in a scenario file. A carriage return passes unchanged
// here; OneLine deals with it when the message is printed.
std::string Quote(const std::string &s)
{
    std::string out = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (c == '\n')
        {
            out += "\\n";
        }
        else
        {
            out += c;
        }
    }
    return out + "\"";
}

std::string QuoteAll(const std::vector<std::string> &items)
{
    // An empty list needs a word of its own, or a failure would read "saw" followed by nothing. A
    // list holding one empty text is different and shows as "".
    if (items.empty())
    {
        return "nothing";
    }
    std::string out;
    for (const std::string &s : items)
    {
        // An empty out marks the first item. This holds even when that item is an empty text,
        // because Quote returns at least its two quote marks.
        out += (out.empty() ? "" : " ") + Quote(s);
    }
    return out;
}

// Window texts are held in the ANSI code page while scenario files are UTF-8, so each caption is
// converted before it is compared or shown. d must not be null.
std::string Caption(const core::Dialog *d)
{
    return text::AnsiToUtf8(d->text);
}

// Carries out the steps of one scenario against a driver of its own. A step that fails leaves its
// two halves of the message in expected_ and saw_, and returns false; RunScenario adds the file,
// the line and the step. After a success the two may hold leftovers, so they mean something only
// right after a false.
class Runner
{
  public:
    explicit Runner(std::ostream &out) : out_(out)
    {
    }

    /* Runs one step; false with expected/saw set on failure. */
    bool Step(const std::vector<Token> &t)
    {
        // A line with nothing after its `native:` prefix gets here without tokens and counts as
        // done. The check also protects the uses of t[0] below.
        if (t.empty())
        {
            return true;
        }
        // Input needs a program to receive it, so once the program has ended the other steps fail
        // with its exit code. `expect` must still work then, as `expect exit` can pass only after
        // the end.
        if (!driver_.Running() && t[0].text != "expect" && t[0].text != "dump")
        {
            expected_ = "the program running";
            saw_ = "it ended with exit code " + std::to_string(driver_.ExitCode());
            return false;
        }
        const std::string &verb = t[0].text;
        if (verb == "type" && t.size() == 2 && t[1].quoted)
        {
            if (t[1].text.size() > kMaxTextBytes)
            {
                return TooLong();
            }
            driver_.Type(t[1].text);
            return true;
        }
        if (verb == "key" && (t.size() == 2 || t.size() == 3))
        {
            int times = 1;
            if (t.size() == 3)
            {
                // The count is an x and a number. The size check comes first so that x alone is
                // refused before its missing digits are read; x0 and x-1 parse as numbers and are
                // caught by the range.
                if (t[2].text.size() < 2 || t[2].text[0] != 'x' ||
                    !Number(t[2].text.substr(1), times) || times < 1 || times > kMaxRepeat)
                {
                    expected_ = "a repeat count x1 to x" + std::to_string(kMaxRepeat);
                    saw_ = t[2].text;
                    return false;
                }
            }
            // Each repeat is an input call of its own, so the program has dealt with one press
            // before the next is sent. The first press that the driver refuses ends the step.
            for (int i = 0; i < times; i++)
            {
                std::string error;
                if (!driver_.KeyCombo(t[1].text, &error))
                {
                    return Fail(error);
                }
            }
            return true;
        }
        if (verb == "dblclick" && t.size() == 4 && t[2].text == "item")
        {
            int id = 0, n = 0;
            if (!Id(t[1].text, id))
            {
                return false;
            }
            if (!Number(t[3].text, n))
            {
                return Malformed("an item number");
            }
            std::string error;
            // Fail returns false in every case, so this yields true when the driver succeeds, and
            // otherwise false with the message filled in. The 2 is the number of clicks. The steps
            // below use the same pattern.
            return driver_.ClickListItem(id, n, 2, &error) || Fail(error);
        }
        // The three verbs share one grammar for their spot and differ in the button: `move` leaves
        // it as it is, `press` leaves it down for later moves, and `click` is a press followed by
        // a release. A drag is thus written as press, move, release.
        if (verb == "click" || verb == "press" || verb == "move")
        {
            Spot spot;
            if (!ParseSpot(t, spot))
            {
                return false;
            }
            std::string error;
            if (verb == "move")
            {
                return driver_.MoveTo(spot, &error) || Fail(error);
            }
            if (!driver_.Press(spot, &error))
            {
                return Fail(error);
            }
            if (verb == "click")
            {
                driver_.Release();
            }
            return true;
        }
        if (verb == "release" && t.size() == 1)
        {
            driver_.Release();
            return true;
        }
        if (verb == "menu" && t.size() == 3 && t[1].quoted && t[2].quoted)
        {
            std::string error;
            return driver_.Menu(t[1].text, t[2].text, &error) || Fail(error);
        }
        if (verb == "close" && t.size() == 1)
        {
            // Close returns nothing and so cannot report that there was no window; the check has
            // to be made before the call.
            if (!driver_.Active())
            {
                return Fail("a window to close, saw none");
            }
            driver_.Close();
            return true;
        }
        if (verb == "clipboard" && t.size() == 2 && t[1].quoted)
        {
            if (t[1].text.size() > kMaxTextBytes)
            {
                return TooLong();
            }
            // This sets the clipboard of the front end directly. Unlike `type` or `key` it is not
            // input, and the program gets no turn from it.
            driver_.PutClipboard(t[1].text);
            return true;
        }
        if (verb == "dump" && (t.size() == 1 || (t.size() == 2 && t[1].quoted)))
        {
            /* The text, a state to wait for, matters only where input takes time. */
            out_ << "state " << VisibleState(driver_, Identifiers()) << "\n";
            // The flush hands the state over at once, so whoever reads the output through a pipe
            // need not wait for a later step.
            out_.flush();
            return true;
        }
        if (verb == "expect" && t.size() >= 2)
        {
            return Expect(t);
        }
        return Malformed("a step of the scenario format");
    }

    // Public because RunScenario reads them for the message, and fills them itself when a line
    // cannot be split into tokens.
    std::string expected_, saw_;
    // Lives as long as the Runner. When the Runner goes, after a pass as after a failure, the
    // driver's destructor ends the program if it still runs.
    Driver driver_;

  private:
    // For steps that break the grammar, as opposed to steps that are well formed but find the
    // program in another state. It returns false so that callers can return it directly.
    bool Malformed(const std::string &what)
    {
        expected_ = what;
        saw_ = "something else";
        return false;
    }

    bool TooLong()
    {
        expected_ = "a text of at most " + std::to_string(kMaxTextBytes) + " bytes";
        saw_ = "a longer one";
        return false;
    }

    // Splits a driver's reason at its first ", saw ", which is 6 bytes long: "a window to close,
    // saw none" becomes expected "a window to close" and saw "none". A reason without the
    // separator is kept whole as the expectation, with "otherwise" as what was seen.
    bool Fail(const std::string &error)
    {
        size_t sawAt = error.find(", saw ");
        expected_ = error.substr(0, sawAt);
        saw_ = sawAt == std::string::npos ? "otherwise" : error.substr(sawAt + 6);
        return false;
    }

    static bool Number(const std::string &s, int &n)
    {
        // At most 9 characters, the sign included, so the largest value is 999999999. That fits a
        // 32-bit int, and std::stoi below cannot throw for its range.
        if (s.empty() || s.size() > 9)
        {
            return false;
        }
        size_t start = s[0] == '-' ? 1 : 0;
        // A lone minus sign has no digits; without this check it would pass the loop and make
        // std::stoi throw.
        if (start == s.size())
        {
            return false;
        }
        for (size_t i = start; i < s.size(); i++)
        {
            if (!std::isdigit((unsigned char)s[i]))
            {
                return false;
            }
        }
        // n is written only on success, which lets callers rely on the value they set beforehand.
        n = std::stoi(s);
        return true;
    }

    // Looks a name up in Identifiers; an unknown one fails the step with that name in the message,
    // and id stays as it was.
    bool Id(const std::string &name, int &id)
    {
        auto it = Identifiers().find(name);
        if (it == Identifiers().end())
        {
            return Malformed("a control identifier, not " + name);
        }
        id = it->second;
        return true;
    }

    /* The point of a click, press or move: the words after the verb. */
    bool ParseSpot(const std::vector<Token> &t, Spot &spot)
    {
        const char *forms = "ID, IDC_LIST item N, IDC_LIST thumb, IDC_NAME char N, below ID, "
                            "above ID, menu \"BAR\" or menu \"BAR\" \"ITEM\"";
        // The menu, below and above forms are tried before the identifier, because their first
        // word is no control name and Id would refuse it. For a menu, three tokens mean the item
        // on the bar and four an item of its pop-up.
        if (t.size() >= 3 && t.size() <= 4 && t[1].text == "menu" && !t[1].quoted && t[2].quoted &&
            (t.size() == 3 || t[3].quoted))
        {
            spot.kind = t.size() == 3 ? Spot::Kind::MenuBar : Spot::Kind::MenuItem;
            spot.bar = t[2].text;
            spot.item = t.size() == 4 ? t[3].text : "";
            return true;
        }
        if (t.size() == 3 && (t[1].text == "below" || t[1].text == "above"))
        {
            spot.kind = t[1].text == "below" ? Spot::Kind::Below : Spot::Kind::Above;
            return Id(t[2].text, spot.id);
        }
        if (t.size() < 2 || t[1].quoted || !Id(t[1].text, spot.id))
        {
            // Two failures meet here. When an unquoted word was no known name, Id has already set
            // a message naming it, and false alone keeps that message; a missing or quoted word
            // gets the list of forms.
            return t.size() >= 2 && !t[1].quoted ? false : Malformed(forms);
        }
        if (t.size() == 2)
        {
            spot.kind = Spot::Kind::Control;
            return true;
        }
        if (t.size() == 3 && t[2].text == "thumb")
        {
            spot.kind = Spot::Kind::Thumb;
            return true;
        }
        if (t.size() == 4 && (t[2].text == "item" || t[2].text == "char"))
        {
            // Both forms take a number, stored in the same field n: a shown row for `item`, a
            // character position for `char`. Whether such a row or character exists is not checked
            // here but left to the driver.
            spot.kind = t[2].text == "item" ? Spot::Kind::Item : Spot::Kind::Caret;
            return Number(t[3].text, spot.n) ||
                   Malformed(t[2].text == "item" ? "an item number" : "a character number");
        }
        return Malformed(forms);
    }

    /* The control in the active window, or a failure. */
    core::Window *Control(const std::string &name)
    {
        // Returns null both for an unknown name and for a known one that the active window lacks.
        // The message is set in both cases, so callers just return false.
        int id = 0;
        if (!Id(name, id))
        {
            return nullptr;
        }
        core::Window *c = driver_.Control(id);
        if (!c)
        {
            expected_ = name + " in the active window";
            core::Dialog *d = driver_.Active();
            saw_ = d ? "no such control in " + Quote(Caption(d)) : "no window";
        }
        return c;
    }

    // The name for an id in a failure message. A negative id, which is how FocusId reports that no
    // control has the focus, reads "nothing"; an id without a name is shown by its number.
    std::string ControlName(int id)
    {
        for (auto &entry : Identifiers())
        {
            if (entry.second == id)
            {
                return entry.first;
            }
        }
        return id < 0 ? "nothing" : "the control " + std::to_string(id);
    }

    // Checks one `expect` step without sending input. Most branches set expected_ and saw_ before
    // comparing, so the message is ready whichever way the comparison goes. Step has made sure
    // that t[1] exists.
    bool Expect(const std::vector<Token> &t)
    {
        const std::string &what = t[1].text;
        size_t n = t.size();
        if (what == "exit" && n == 3)
        {
            int code = 0;
            if (!Number(t[2].text, code))
            {
                return Malformed("an exit code");
            }
            expected_ = "exit code " + t[2].text;
            // No waiting is needed: an input call returns after the program waits again or has
            // ended, so a program that runs now will not end without another step.
            if (driver_.Running())
            {
                saw_ = "the program still running";
                return false;
            }
            saw_ = "exit code " + std::to_string(driver_.ExitCode());
            return driver_.ExitCode() == code;
        }
        if (what == "window" && n == 3 && t[2].quoted)
        {
            core::Dialog *d = driver_.Active();
            expected_ = "the active window " + Quote(t[2].text);
            saw_ = d ? Quote(Caption(d)) : "no window";
            return d && Caption(d) == t[2].text;
        }
        // The captions must match in number and order. `expect windows` with nothing after it
        // therefore demands that no window is open.
        if (what == "windows")
        {
            std::vector<std::string> want, have;
            for (size_t i = 2; i < n; i++)
            {
                want.push_back(t[i].text);
            }
            for (core::Dialog *d : driver_.Windows())
            {
                have.push_back(Caption(d));
            }
            expected_ = "the windows " + QuoteAll(want);
            saw_ = QuoteAll(have);
            return want == have;
        }
        if (what == "message" && n == 3 && t[2].quoted)
        {
            core::Dialog *d = driver_.Active();
            expected_ = "a message box saying " + Quote(t[2].text);
            // The type of window is tested before its text is asked for, so an ordinary dialog in
            // front fails with its caption in the message.
            if (!d || !d->isMessageBox)
            {
                saw_ = d ? "the window " + Quote(Caption(d)) : "no window";
                return false;
            }
            std::string text = text::AnsiToUtf8(core::MessageBoxText(d));
            saw_ = Quote(text);
            return text == t[2].text;
        }
        if (what == "focus" && n == 3)
        {
            // Called for its check alone: once it succeeds the name is known to be in Identifiers,
            // so the at() below cannot throw.
            if (!Control(t[2].text))
            {
                return false;
            }
            int want = Identifiers().at(t[2].text);
            expected_ = "the focus on " + t[2].text;
            saw_ = "it on " + ControlName(driver_.FocusId());
            return driver_.FocusId() == want;
        }
        if ((what == "enabled" || what == "disabled" || what == "checked" || what == "unchecked") &&
            n >= 3)
        {
            // Several controls may be named in one step. The first that differs ends it, and the
            // message names that control alone.
            for (size_t i = 2; i < n; i++)
            {
                core::Window *c = Control(t[i].text);
                if (!c)
                {
                    return false;
                }
                bool state;
                std::string yes, no;
                if (what == "enabled" || what == "disabled")
                {
                    state = c->Enabled();
                    yes = "enabled";
                    no = "disabled";
                }
                else
                {
                    // The kind is tested before the cast, as only a Button has the checked field.
                    // A control of another kind counts as unchecked.
                    state =
                        c->kind == core::Kind::Button && static_cast<core::Button *>(c)->checked;
                    yes = "checked";
                    no = "unchecked";
                }
                // yes holds the positive word, so want is true for `enabled` and `checked` and
                // false for the other two. With `expect disabled IDC_ADD` and the button enabled,
                // want is false and state true, and the message reads "expected IDC_ADD disabled,
                // saw it enabled".
                bool want = what == yes;
                if (state != want)
                {
                    expected_ = t[i].text + " " + what;
                    saw_ = "it " + (state ? yes : no);
                    return false;
                }
            }
            return true;
        }
        if (what == "text" && n == 4 && t[3].quoted)
        {
            core::Window *c = Control(t[2].text);
            if (!c)
            {
                return false;
            }
            std::string text = text::AnsiToUtf8(c->text);
            expected_ = t[2].text + " showing " + Quote(t[3].text);
            saw_ = Quote(text);
            return text == t[3].text;
        }
        if (what == "list")
        {
            core::Window *c = Control("IDC_LIST");
            if (!c)
            {
                return false;
            }
            // What is compared is the whole list, in order. With no texts after `list` the list
            // must be empty.
            std::vector<std::string> want;
            for (size_t i = 2; i < n; i++)
            {
                want.push_back(t[i].text);
            }
            std::vector<std::string> have = driver_.ListItems(IDC_LIST);
            expected_ = "the list " + QuoteAll(want);
            saw_ = QuoteAll(have);
            return want == have;
        }
        if (what == "selection" && n == 3)
        {
            if (!Control("IDC_LIST"))
            {
                return false;
            }
            // -1 stands for no selection, so `none` skips the parsing and keeps this value.
            int want = -1;
            if (t[2].text != "none" && !Number(t[2].text, want))
            {
                return Malformed("a selected item number or none");
            }
            int have = driver_.Selection(IDC_LIST);
            expected_ = "the selection " + t[2].text;
            saw_ = have < 0 ? "none" : std::to_string(have);
            return have == want;
        }
        if (what == "place" && n == 5 && t[2].quoted)
        {
            int x = 0, y = 0;
            if (!Number(t[3].text, x) || !Number(t[4].text, y))
            {
                return Malformed("a place X Y in dialog units");
            }
            core::Dialog *d = nullptr;
            for (core::Dialog *w : driver_.Windows())
            {
                if (Caption(w) == t[2].text)
                {
                    // There is no break, so among windows with the same caption the last one in
                    // the driver's order is taken.
                    d = w;
                }
            }
            expected_ = Quote(t[2].text) + " at " + t[3].text + ", " + t[4].text;
            if (!d)
            {
                saw_ = "no such window";
                return false;
            }
            // An owned window is measured from its owner's corner and in the owner's base units; a
            // window without an owner is measured from 0, 0 in its own.
            const core::Dialog *units = d->owner ? static_cast<core::Dialog *>(d->owner) : d;
            int px = d->rect.x - (d->owner ? d->owner->rect.x : 0);
            int py = d->rect.y - (d->owner ? d->owner->rect.y : 0);
            // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of
            // the base height. With base units 7 x 13, an offset of 70, 26 pixels is 40, 16.
            // Rounding to the nearest absorbs the fraction lost in whole pixels: 10 units are 17.5
            // pixels, and both 17 (9.71) and 18 (10.29) come back as 10.
            int ux = (int)std::lround(px * 4.0 / units->baseUnitX);
            int uy = (int)std::lround(py * 8.0 / units->baseUnitY);
            saw_ = std::to_string(ux) + ", " + std::to_string(uy);
            return ux == x && uy == y;
        }
        if (what == "sent" && n == 5)
        {
            core::Window *c = Control(t[2].text);
            if (!c)
            {
                return false;
            }
            auto msg = Messages().find(t[3].text);
            int count = 0;
            if (msg == Messages().end())
            {
                return Malformed("a message name, not " + t[3].text);
            }
            if (!Number(t[4].text, count))
            {
                return Malformed("a message count");
            }
            auto it = c->received.find(msg->second);
            // A message that was not received has no entry in the map, and reads as 0. find is
            // used so that looking does not add one.
            int have = it == c->received.end() ? 0 : it->second;
            expected_ = std::to_string(count) + " " + t[3].text + " to " + t[2].text;
            saw_ = std::to_string(have);
            return have == count;
        }
        return Malformed("an expectation of the scenario format");
    }

    [[maybe_unused]] std::ostream &out_;
};

/* A text of a message, its line breaks written as the file writes them, so
 * that the message stays one line. */
std::string OneLine(const std::string &text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\n')
        {
            out += "\\n";
        }
        else if (c == '\r')
        {
            out += "\\r";
        }
        else
        {
            out += c;
        }
    }
    return out;
}

/* One line of the file, without its line break; a line longer than
 * kMaxLineBytes is read no further (it may never end): tooLong, and its
 * start kept. */
bool ReadLine(std::istream &in, std::string &line, bool &tooLong)
{
    line.clear();
    tooLong = false;
    // An int, not a char, so that the end of the file stays distinct from a byte of value 255.
    int c;
    bool any = false;
    while ((c = in.get()) != std::char_traits<char>::eof())
    {
        any = true;
        if (c == '\n')
        {
            return true;
        }
        // Tested after the line break, so a line of exactly 65536 bytes is still accepted when its
        // break follows; one more byte makes it too long. A carriage return before the break
        // counts as a byte of the line.
        if (line.size() == kMaxLineBytes)
        {
            tooLong = true;
            return true;
        }
        line += static_cast<char>(c);
    }
    // True for a last line that has no line break, false once nothing is left. An empty line in
    // the middle returns true above, so it does not end the caller's loop.
    return any;
}

} // namespace

int RunScenario(const std::string &path, std::ostream &out)
{
    std::error_code ignored;
    // On some platforms a folder opens as a stream and then gives no bytes, which would pass as an
    // empty scenario. The error_code form does not throw; a path that does not exist yields false
    // and is reported by the open below.
    if (std::filesystem::is_directory(path, ignored))
    {
        out << path << ": cannot be read: it is a folder\n";
        return 2;
    }
    // Binary, so the bytes arrive unchanged on every platform; the carriage return of a CRLF file
    // is removed in the loop below.
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        out << path << ": cannot be read\n";
        return 2;
    }
    return RunScenario(file, path, out);
}

int RunScenario(std::istream &file, const std::string &path, std::ostream &out)
{
    Runner runner(out);
    // The program must reach its first wait before any step can act on it. It is started even for
    // a file without steps, which then passes.
    runner.driver_.Start();
    std::string line;
    bool tooLong = false;
    int number = 0;
    while (ReadLine(file, line, tooLong))
    {
        // Counted before anything is skipped, so that comments and blank lines keep the number
        // equal to the line in the file.
        number++;
        if (tooLong)
        {
            out << path << ":" << number << ": " << line.substr(0, 40)
                << "...: expected a line of at most " << kMaxLineBytes
                << " bytes, saw a longer one\n";
            out.flush();
            // The rest of the long line is still unread and would be taken for further lines, so
            // the run stops here.
            return 1;
        }
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
        {
            continue;
        }
        // step keeps the line as written, for the output, the trace and the message; body loses
        // its prefix and is what gets run.
        std::string step = line.substr(first);
        std::string body = step;
        // rfind with position 0 tests for a prefix without searching the rest of the line. The
        // lines skipped here are not printed either.
        if (body.rfind("wine:", 0) == 0 || body.rfind("web:", 0) == 0)
        {
            continue; /* only the real platform, or only the page, takes this step */
        }
        if (body.rfind("native:", 0) == 0)
        {
            // 7 is the length of "native:". A blank after the prefix may stay, since Tokenize
            // skips it.
            body = body.substr(7);
        }
        out << step << "\n";
        core::TraceNote(step);
        std::vector<Token> tokens;
        std::string error;
        bool ok = Tokenize(body, tokens, error);
        if (!ok)
        {
            // The same split as in Runner::Fail: the escape \q gives saw "\q", with the text
            // before the separator as the expectation.
            runner.expected_ = error.substr(0, error.find(", saw "));
            runner.saw_ = error.find(", saw ") == std::string::npos
                              ? "otherwise"
                              : error.substr(error.find(", saw ") + 6);
        }
        else
        {
            ok = runner.Step(tokens);
        }
        // The first failure ends the run, since later steps build on the state that this one
        // should have left.
        if (!ok)
        {
            out << path << ":" << number << ": " << step << ": expected "
                << OneLine(runner.expected_) << ", saw " << OneLine(runner.saw_) << "\n";
            out.flush();
            return 1;
        }
    }
    core::TraceNote("the scenario ends");
    out << "passed\n";
    return 0;
}

} // namespace headless
