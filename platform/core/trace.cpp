/*
 * The message trace: the frames of the calls in progress, the decoding of
 * messages and parameters, the names, and the sinks of a front end's
 * options. Nothing here runs unless a trace runs (or, for the counts,
 * counting is on): the message path reaches it through one flag.
 */

#include "internal.h"
#include "trace.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace core
{

namespace
{

// Keeps the calls in progress as a stack of frames and writes the shown ones as lines to a sink. A
// call with nothing shown inside it becomes a single line with its result; otherwise it opens with
// a brace, and its result follows on a closing line. Each hook pushes a frame, makes the real call
// and pops the frame, and the top frame tells whether the next call is the program's own.
// Registered names replace numbers in the text. One global tracer without locks holds the state,
// so a single thread must use it.
struct NameTables
{
    std::map<int, std::string> dialogs, controls, commands;
    std::map<DLGPROC, std::string> procedures;
    std::map<DLGPROC, ProcedureSource> sources;
    std::map<std::string, int> controlsByName;
};

NameTables &Names()
{
    // Built on first use, so names can be registered at any time, even during static
    // initialisation. The standard answers are entered in both directions, number to name and name
    // to number.
    static NameTables names = [] {
        NameTables n;
        const std::pair<int, const char *> platform[] = {
            {IDOK, "IDOK"},       {IDCANCEL, "IDCANCEL"}, {IDABORT, "IDABORT"},
            {IDRETRY, "IDRETRY"}, {IDIGNORE, "IDIGNORE"}, {IDYES, "IDYES"},
            {IDNO, "IDNO"},
        };
        for (const auto &p : platform)
        {
            n.controls[p.first] = p.second;
            n.controlsByName[p.second] = p.first;
        }
        return n;
    }();
    return names;
}

/* A call in progress that the trace may show. */
struct Frame
{
    enum class Kind
    {
        Api,       /* a call of the program into the dialog services */
        Procedure, /* a call of a dialog procedure */
        Message,   /* a message handed to a window procedure */
    };
    Kind kind;
    bool program; /* the program's code runs here: what it calls is its own */
    bool shown;   /* the trace shows this call */
    bool opened;  /* its first line is written; the result comes on a line of its own */
    int depth;    /* the shown calls around it */
    // The call's text up to its closing parenthesis, kept because the line is written only when
    // the result is known or something inside must be shown first.
    std::string head;
    std::string where; /* its place in the program's source, as the line ends */
    SourcePlace place; /* a call of the program's: where it is made */
    /* SendMessageA and SendDlgItemMessageA: the message they hand on */
    const Window *target;
    UINT msg;
};

// A window appears in the trace by a running number instead of its address. A templateId of 0
// means that none has been recorded.
struct WindowEntry
{
    int number;
    int templateId;
    std::string label; /* as the trace writes the window; empty until first written */
};

struct Tracer
{
    TraceSink sink;
    TraceFilter filter = TraceFilter::Program;
    int controlId = 0;
    /* The calls in progress: frames[0, used). The frames above stay, so that
     * their texts keep their room for the next calls. */
    std::vector<Frame> frames;
    size_t used = 0;
    int shown = 0;      /* of the calls in progress, those shown */
    std::string line;   /* the line being written */
    std::string result; /* the result being written */
    // Raised by each StopTrace. A hook notes the value before its call, and Pop ignores the frame
    // if the value has changed since.
    unsigned generation = 0;
    std::unordered_map<const void *, WindowEntry> windows;
    int nextNumber = 1;
    /* the trace file of StartTraceFromOptions, flushed when the program waits */
    std::FILE *file = nullptr;
    bool closeFile = false;
    int procedures = 0; /* the calls of the program's procedures in progress */
    // Stays set across StopTrace and StartTrace; only SetStepHook changes it.
    StepHook stepHook = nullptr;
};

Tracer tracer;

Tracer &T()
{
    return tracer;
}

void UpdateListening()
{
    // The combined flag is derived, so whatever changes trace or count must call this afterwards.
    listening.any = listening.trace || listening.count;
}

std::string Number(long long n)
{
    return std::to_string(n);
}

std::string Hex(unsigned long long n)
{
    // Room enough: 0x, at most 16 digits for 64 bits and the terminator make 19 characters.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llX", n);
    return buffer;
}

void AppendNumber(std::string &out, long long n)
{
    char buffer[24];
    // to_chars writes no terminator, so the length comes from the end pointer it returns. A 64-bit
    // number takes at most 20 characters with its sign.
    auto done = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, (size_t)(done.ptr - buffer));
}

void AppendQuote(std::string &out, const char *text)
{
    if (!text)
    {
        // Without quotation marks, so that a null pointer differs from an empty string, which
        // shows as a pair of quotes.
        out += "NULL";
        return;
    }
    out += '"';
    for (const unsigned char *p = (const unsigned char *)text; *p; p++)
    {
        /* a run of plain characters at once */
        const unsigned char *run = p;
        // The bytes are unsigned, so those from 0x80 up count as plain and pass through unchanged;
        // a signed char would make them negative and escape them.
        while (*run && *run != '"' && *run != '\\' && *run >= 0x20 && *run != 0x7F)
        {
            run++;
        }
        if (run != p)
        {
            out.append((const char *)p, (size_t)(run - p));
            p = run;
            if (!*p)
            {
                // The run ended at the terminator. Going on would escape it and then step past the
                // end of the string.
                break;
            }
        }
        unsigned char c = *p;
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char)c;
        }
        else
        {
            char buffer[8];
            // A line feed comes out as \x0A, which keeps a text with several lines on one line of
            // the trace.
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        }
    }
    out += '"';
}

std::string Quote(const char *text)
{
    std::string out;
    AppendQuote(out, text);
    return out;
}

std::string Bool(long long value)
{
    // Values other than 1 and 0 keep their number, since a procedure may return anything.
    return value == TRUE ? "TRUE" : value == FALSE ? "FALSE" : Number(value);
}

std::string CheckState(long long value)
{
    return value == BST_CHECKED     ? "BST_CHECKED"
           : value == BST_UNCHECKED ? "BST_UNCHECKED"
                                    : Number(value);
}

const std::string *Find(const std::map<int, std::string> &table, int value)
{
    auto it = table.find(value);
    return it == table.end() ? nullptr : &it->second;
}

std::string ControlName(int id)
{
    const std::string *name = Find(Names().controls, id);
    return name ? *name : Number(id);
}

// Gives a window its number the first time it is met. The reference stays good while other windows
// are added, because an unordered_map does not move its elements when it grows; it ends when the
// entry is erased.
WindowEntry &Entry(const void *window)
{
    Tracer &t = T();
    auto it = t.windows.find(window);
    if (it == t.windows.end())
    {
        it = t.windows.emplace(window, WindowEntry{t.nextNumber++, 0, std::string()}).first;
    }
    return it->second;
}

std::string Handle(HWND h)
{
    if (!h)
    {
        return "NULL";
    }
    // A window that is gone must not be read, so its number comes from the record, and HWND#?
    // stands for one without a record.
    if (!IsLiveWindow(h))
    {
        auto it = T().windows.find(h);
        return it == T().windows.end() ? "HWND#?" : "HWND#" + Number(it->second.number);
    }
    WindowEntry &entry = Entry(h);
    // The label is fixed when first written, so the same window keeps one name through the trace
    // even if more names are registered later.
    if (!entry.label.empty())
    {
        return entry.label;
    }
    std::string name;
    // A window with a parent is a control and is named by its identifier; one without is named by
    // its dialog template.
    if (h->parent)
    {
        const std::string *found = Find(Names().controls, h->id);
        name = found ? *found : "HWND";
    }
    else
    {
        /* A dialog made before the trace started is known by its own record. */
        int templateId = entry.templateId;
        if (!templateId && h->kind == Kind::Dialog)
        {
            templateId = static_cast<const Dialog *>(h)->templateId;
        }
        const std::string *found = templateId ? Find(Names().dialogs, templateId) : nullptr;
        name = found ? *found : "HWND";
    }
    // For example, the window numbered 4 with the identifier IDOK becomes IDOK#4, and one without
    // a registered name HWND#4.
    entry.label = name + "#" + Number(entry.number);
    return entry.label;
}

std::string DcHandle(WPARAM dc)
{
    return dc ? "HDC#1" : "NULL"; /* one device context lives at a time */
}

std::string Color(COLORREF c)
{
    // The colour setters return this value when they refuse a device context; split into channels
    // it would look like white.
    if (c == 0xFFFFFFFF)
    {
        return "CLR_INVALID";
    }
    return "RGB(" + Number(GetRValue(c)) + "," + Number(GetGValue(c)) + "," + Number(GetBValue(c)) +
           ")";
}

// Must keep the order of the stockBrushes table in paint.cpp, because StockIndex returns a
// position in that table.
const char *const kStockNames[] = {"WHITE_BRUSH",  "LTGRAY_BRUSH", "GRAY_BRUSH",
                                   "DKGRAY_BRUSH", "BLACK_BRUSH",  "NULL_BRUSH"};

std::string Brush(LRESULT handle)
{
    if (!handle)
    {
        return "NULL";
    }
    int stock = StockIndex(handle);
    return stock >= 0 && stock < (int)(sizeof kStockNames / sizeof kStockNames[0])
               ? kStockNames[stock]
               : "HBRUSH#?";
}

// Pairs a constant's value with its own spelling: # takes the argument as written, before the
// macro behind it is expanded.
#define NAMED(x)                                                                                   \
    {                                                                                              \
        x, #x                                                                                      \
    }

const std::map<UINT, const char *> &MessageNames()
{
    static const std::map<UINT, const char *> names = {
        NAMED(WM_CREATE),
        NAMED(WM_DESTROY),
        NAMED(WM_ACTIVATE),
        NAMED(WM_SETFOCUS),
        NAMED(WM_KILLFOCUS),
        NAMED(WM_ENABLE),
        NAMED(WM_SETTEXT),
        NAMED(WM_GETTEXT),
        NAMED(WM_GETTEXTLENGTH),
        NAMED(WM_PAINT),
        NAMED(WM_CLOSE),
        NAMED(WM_SETFONT),
        NAMED(WM_NEXTDLGCTL),
        NAMED(WM_GETDLGCODE),
        NAMED(WM_KEYDOWN),
        NAMED(WM_KEYUP),
        NAMED(WM_CHAR),
        NAMED(WM_SYSKEYDOWN),
        NAMED(WM_SYSKEYUP),
        NAMED(WM_SYSCHAR),
        NAMED(WM_INITDIALOG),
        NAMED(WM_COMMAND),
        NAMED(WM_SYSCOMMAND),
        NAMED(WM_VSCROLL),
        NAMED(WM_CTLCOLORMSGBOX),
        NAMED(WM_CTLCOLOREDIT),
        NAMED(WM_CTLCOLORLISTBOX),
        NAMED(WM_CTLCOLORBTN),
        NAMED(WM_CTLCOLORDLG),
        NAMED(WM_CTLCOLORSCROLLBAR),
        NAMED(WM_CTLCOLORSTATIC),
        NAMED(WM_MOUSEMOVE),
        NAMED(WM_LBUTTONDOWN),
        NAMED(WM_LBUTTONUP),
        NAMED(WM_LBUTTONDBLCLK),
        NAMED(WM_MOUSEWHEEL),
        NAMED(WM_CUT),
        NAMED(WM_COPY),
        NAMED(WM_PASTE),
        NAMED(WM_CLEAR),
        NAMED(WM_UNDO),
        NAMED(DM_GETDEFID),
        NAMED(DM_SETDEFID),
        NAMED(BM_GETCHECK),
        NAMED(BM_SETCHECK),
        NAMED(BM_GETSTATE),
        NAMED(BM_SETSTATE),
        NAMED(BM_SETSTYLE),
        NAMED(BM_CLICK),
        NAMED(EM_GETSEL),
        NAMED(EM_SETSEL),
        NAMED(EM_LINELENGTH),
        NAMED(EM_REPLACESEL),
        NAMED(EM_LIMITTEXT),
        NAMED(EM_CANUNDO),
        NAMED(EM_UNDO),
        NAMED(EM_EMPTYUNDOBUFFER),
        NAMED(EM_GETLIMITTEXT),
        NAMED(LB_ADDSTRING),
        NAMED(LB_INSERTSTRING),
        NAMED(LB_DELETESTRING),
        NAMED(LB_RESETCONTENT),
        NAMED(LB_SETCURSEL),
        NAMED(LB_GETCURSEL),
        NAMED(LB_GETTEXT),
        NAMED(LB_GETTEXTLEN),
        NAMED(LB_GETCOUNT),
        NAMED(LB_GETTOPINDEX),
        NAMED(LB_SETTOPINDEX),
        NAMED(LB_GETITEMHEIGHT),
        NAMED(LB_GETCARETINDEX),
    };
    return names;
}

std::string MessageName(UINT msg)
{
    /* the system's messages, by number */
    static const std::vector<const char *> byNumber = [] {
        // An array for the messages below WM_USER, 0x400, spares most lookups a search of the map.
        // DM_GETDEFID is 0x400 itself and so is found by the map search further down.
        std::vector<const char *> table(0x400, nullptr);
        for (const auto &entry : MessageNames())
        {
            if (entry.first < table.size())
            {
                table[entry.first] = entry.second;
            }
        }
        return table;
    }();
    if (msg < byNumber.size() && byNumber[msg])
    {
        return byNumber[msg];
    }
    auto it = MessageNames().find(msg);
    // A message without a name shows as its number in hexadecimal.
    return it == MessageNames().end() ? Hex(msg) : it->second;
}

/* The notification code of a WM_COMMAND, by the kind of control that sent it. */
std::string NotificationName(int code, HWND control)
{
    // Which table applies depends on the sender, since the kinds of control number their
    // notifications separately. Without a live control the kind falls to Dialog, which has no
    // table, and the code shows as a number.
    Kind kind = IsLiveWindow(control) ? control->kind : Kind::Dialog;
    static const std::map<int, const char *> edit = {
        NAMED(EN_SETFOCUS), NAMED(EN_KILLFOCUS), NAMED(EN_CHANGE),
        NAMED(EN_UPDATE),   NAMED(EN_MAXTEXT),
    };
    static const std::map<int, const char *> list = {
        NAMED(LBN_SELCHANGE), NAMED(LBN_DBLCLK),    NAMED(LBN_SELCANCEL),
        NAMED(LBN_SETFOCUS),  NAMED(LBN_KILLFOCUS), NAMED(LBN_ERRSPACE),
    };
    const std::map<int, const char *> *table = kind == Kind::Edit      ? &edit
                                               : kind == Kind::ListBox ? &list
                                                                       : nullptr;
    if (table)
    {
        auto it = table->find(code);
        if (it != table->end())
        {
            return it->second;
        }
    }
    if (kind == Kind::Button && code == BN_CLICKED)
    {
        return "BN_CLICKED";
    }
    return Number(code);
}

#undef NAMED

/* The command's identifier: a control's by its name, or a menu command's. */
std::string CommandName(HWND to, int id, LPARAM control)
{
    // A menu command carries no control handle. The test for a missing parent also guards the cast
    // below, as only a top level window has a menu.
    if (!control && IsLiveWindow(to) && !to->parent)
    {
        for (const MenuItem &bar : static_cast<Dialog *>(to)->menu.items)
        {
            for (const MenuItem &item : bar.popup)
            {
                const std::string *name = Find(Names().commands, id);
                // Escape and similar keys can send a command without a control too, so the
                // identifier must really occur in the menu before the command's name is used;
                // otherwise it is looked up as a control's.
                if (item.id == id && name)
                {
                    return *name;
                }
            }
        }
    }
    return ControlName(id);
}

/* wParam and lParam of a message to window to, decoded for the messages
 * that this program meets; an output buffer shows as "buffer". */
std::string Parameters(HWND to, UINT msg, WPARAM w, LPARAM l)
{
    // Reads through the parameter, so it may be used only for messages whose lParam is null or
    // points to a terminated string.
    auto text = [](LPARAM p) { return Quote((const char *)p); };
    auto plain = [&] { return Number((long long)w) + ", " + Number((long long)l); };
    switch (msg)
    {
    case WM_COMMAND:
        return CommandName(to, LOWORD(w), l) + ", " + NotificationName(HIWORD(w), (HWND)l) + ", " +
               Handle((HWND)l);
    case WM_INITDIALOG:
        return Handle((HWND)w) + ", " + Number((long long)l);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return DcHandle(w) + ", " + Handle((HWND)l);
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case LB_ADDSTRING:
        return Number((long long)w) + ", " + text(l);
    case LB_INSERTSTRING:
        // An index of -1 may arrive as 0xFFFFFFFF in the wider WPARAM; the cast to int shows it as
        // -1 again.
        return Number((int)w) + ", " + text(l);
    case WM_GETTEXT:
        // The parameters are written before the call, when the buffer holds nothing yet;
        // MessageResult shows its text afterwards.
        return Number((long long)w) + ", buffer";
    case LB_GETTEXT:
        return Number((int)w) + ", buffer";
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return Handle((HWND)w) + ", " + Number((long long)l);
    case WM_ENABLE:
        return Bool((long long)w) + ", " + Number((long long)l);
    case BM_SETCHECK:
        return CheckState((long long)w) + ", " + Number((long long)l);
    case EM_SETSEL:
    case LB_SETCURSEL:
    case LB_DELETESTRING:
    case LB_GETTEXTLEN:
    case LB_SETTOPINDEX:
        return Number((int)w) + ", " + Number((int)l);
    case WM_SYSCOMMAND:
        return std::string(w == SC_CLOSE      ? "SC_CLOSE"
                           : w == SC_KEYMENU  ? "SC_KEYMENU"
                           : w == SC_MINIMIZE ? "SC_MINIMIZE"
                           : w == SC_RESTORE  ? "SC_RESTORE"
                                              : Hex(w)) +
               ", " + Number((long long)l);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
        // The coordinates are signed 16-bit halves: with the mouse dragged out to the left, 0xFFFB
        // has to show as -5 and not as 65531.
        return Hex(w) + ", MAKELPARAM(" + Number((short)LOWORD(l)) + ", " +
               Number((short)HIWORD(l)) + ")";
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return Hex(w) + ", " + Number((long long)l);
    }
    return plain();
}

/* What a message's handling returned, decoded by the message; with the text
 * that it wrote into the caller's buffer, if any. */
std::string MessageResult(UINT msg, LPARAM l, LRESULT r)
{
    switch (msg)
    {
    case LB_GETTEXT:
    case WM_GETTEXT:
        // The buffer is read only after a result that is not negative, because a failed call may
        // have written nothing into it.
        if (r >= 0 && l)
        {
            return Number(r) + ", " + Quote((const char *)l);
        }
        break;
    case WM_GETDLGCODE:
        return Hex((unsigned long long)r);
    case DM_GETDEFID:
        // The high word tells whether there is a default button at all; without that mark the low
        // word is no identifier and the plain number is shown.
        if (HIWORD(r) == DC_HASDEFID)
        {
            return "MAKELRESULT(" + ControlName(LOWORD(r)) + ", DC_HASDEFID)";
        }
        break;
    case BM_GETCHECK:
        return CheckState(r);
    case WM_SETTEXT:
        return Bool(r);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return Brush(r);
    }
    // The value -1 means LB_ERR only as the answer to a list box message, hence the test of the
    // range; other messages show it as a number.
    if (msg >= LB_ADDSTRING && msg <= LB_GETCARETINDEX && r == LB_ERR)
    {
        return "LB_ERR";
    }
    return Number(r);
}

void Write(int depth, const std::string &text, const char *middle = "",
           const std::string &end = std::string(), const std::string &where = std::string())
{
    Tracer &t = T();
    if (t.sink)
    {
        // Two spaces for each shown call around this one. The line is built in a member that is
        // assigned anew, so its storage is used again for the next line.
        t.line.assign((size_t)depth * 2, ' ');
        t.line += text;
        t.line += middle;
        t.line += end;
        t.line += where;
        t.sink(t.line);
    }
}

/* A place as a line of the trace ends with it: "  // src/sort_list.cpp:52". */
void AppendPlace(std::string &out, const char *file, int line)
{
    out += "  // ";
    out += file;
    out += ':';
    AppendNumber(out, line);
}

/* The shown calls that wait for their first line get it now: a line comes
 * from inside them, or the program waits. */
void OpenPending(size_t end)
{
    Tracer &t = T();
    // From the outermost frame inwards, so that the opening lines come out in the order of
    // nesting. A caller passes its own index to leave its frame out, or used to include every
    // frame.
    for (size_t i = 0; i < end && i < t.used; i++)
    {
        Frame &f = t.frames[i];
        if (f.shown && !f.opened)
        {
            // Marks that the head is out: Pop then writes a closing brace, and a later pass does
            // not write the head twice.
            f.opened = true;
            Write(f.depth, f.head, " {", std::string(), f.where);
        }
    }
}

/* The control that a call or message concerns, for TraceFilter::Control. */
bool Concerns(const Window *window, int id)
{
    // The address may come from a message parameter, so it is checked for life before anything is
    // read through it. Only windows with a parent count, which leaves out a dialog that happens to
    // have the same number.
    return IsLiveWindow((HWND)window) && window->parent && window->id == id;
}

/* A new call in progress; the caller writes its text into head. */
Frame &Push(Frame::Kind kind, bool program, bool shown, const Window *target = nullptr,
            UINT msg = 0)
{
    Tracer &t = T();
    if (t.used == t.frames.size())
    {
        // This may move all the frames, so a reference from Push holds only until the next Push.
        // The hooks therefore keep the index across the real call.
        t.frames.emplace_back();
    }
    Frame &f = t.frames[t.used++];
    f.kind = kind;
    f.program = program;
    f.shown = shown;
    f.opened = false;
    // Taken before the count is raised below, so a call does not count itself: the outermost shown
    // call has depth 0.
    f.depth = t.shown;
    f.target = target;
    f.msg = msg;
    // Frames are used again, so each field must be set here or it keeps the value of an earlier
    // call. Clearing a string keeps its storage.
    f.head.clear();
    f.where.clear();
    f.place = SourcePlace();
    t.shown += shown ? 1 : 0;
    return f;
}

void Pop(size_t index, unsigned generation, const std::string &result)
{
    Tracer &t = T();
    if (generation != t.generation || index + 1 != t.used)
    {
        return; /* the trace stopped or started again meanwhile */
    }
    Frame &f = t.frames[index];
    if (f.shown)
    {
        if (f.opened)
        {
            // The place in the source is left out, because the opening line already ended with it.
            Write(f.depth, "}", " = ", result);
        }
        else
        {
            // This line is about to appear inside the calls around it, so their heads have to be
            // written first.
            OpenPending(index); /* the calls around it */
            Write(f.depth, f.head, " = ", result, f.where);
        }
        t.shown--;
    }
    // The counterpart of the increment in TraceProcedure; it applies to hidden frames as well.
    if (f.kind == Frame::Kind::Procedure && f.program)
    {
        t.procedures--;
    }
    t.used--;
}

/* A place as the trace writes it: relative to the project, without the
 * "./" that a build's -ffile-prefix-map=DIR=. leaves in front. */
SourcePlace Tidy(SourcePlace place)
{
    while (place.file && place.file[0] == '.' && place.file[1] == '/')
    {
        // Only the pointer moves on within the text, so the result lives as long as the name
        // passed in.
        place.file += 2;
    }
    return place;
}

/* The program's call at index may be held by a stepper before it goes on. */
void AtStepPoint(size_t index, bool procedure, SourcePlace place, SourcePlace definition)
{
    Tracer &t = T();
    // Stored before the hook is looked at, because CurrentCall needs the place even when there is
    // no stepper.
    t.frames[index].place = place;
    if (!t.stepHook)
    {
        return;
    }
    // The stepper may hold the program here, so the lines leading up to this call are written
    // before it does.
    OpenPending(index); /* the calls around it */
    StepPoint point;
    point.procedure = procedure;
    point.place = place;
    point.definition = definition;
    // The number of program procedures in progress. For a procedure's own step point it includes
    // that procedure, which was counted before this call.
    point.depth = t.procedures;
    point.text = t.frames[index].head;
    t.stepHook(point);
}

bool ProgramCalls()
{
    const Tracer &t = T();
    // With no call in progress the program's main code is running, so the next call is its own.
    // Inside a frame of the dialog services it is not, and this keeps their internal calls out of
    // the trace.
    return t.used == 0 || t.frames[t.used - 1].program;
}

void CloseFile()
{
    Tracer &t = T();
    // Only a file opened for the trace is closed; the standard error stream is just flushed.
    // Clearing both members lets a second call do nothing.
    if (t.file && t.closeFile)
    {
        std::fclose(t.file);
    }
    else if (t.file)
    {
        std::fflush(t.file);
    }
    t.file = nullptr;
    t.closeFile = false;
}

/* The parameters and results of the sort's messages, written in place;
 * the others through Parameters and MessageResult. */
void AppendParameters(std::string &out, HWND to, UINT msg, WPARAM w, LPARAM l)
{
    // These cases must give the same text as those in Parameters, which writes the same messages
    // into temporary strings.
    switch (msg)
    {
    case LB_GETTEXT:
        AppendNumber(out, (int)w);
        out += ", buffer";
        return;
    case LB_INSERTSTRING:
        AppendNumber(out, (int)w);
        out += ", ";
        AppendQuote(out, (const char *)l);
        return;
    case LB_DELETESTRING:
        AppendNumber(out, (int)w);
        out += ", ";
        AppendNumber(out, (int)l);
        return;
    }
    out += Parameters(to, msg, w, l);
}

void AppendMessageResult(std::string &out, UINT msg, LPARAM l, LRESULT r)
{
    if (msg == LB_GETTEXT && r >= 0 && l)
    {
        AppendNumber(out, r);
        out += ", ";
        AppendQuote(out, (const char *)l);
        return;
    }
    // A negative result goes on to MessageResult, which can name it LB_ERR.
    if ((msg == LB_INSERTSTRING || msg == LB_DELETESTRING) && r >= 0)
    {
        AppendNumber(out, r);
        return;
    }
    out += MessageResult(msg, l, r);
}

/* The line of the case of a procedure's dispatch that handles msg: the
 * command's inside the message's, else the message's; 0 for none. */
int CaseLine(const ProcedureSource &source, HWND to, UINT msg, WPARAM w, LPARAM l)
{
    // Cases are matched by name and not by number, so the labels in the source description must be
    // spelled as MessageName and CommandName give them.
    std::string message = MessageName(msg);
    std::string command = msg == WM_COMMAND ? CommandName(to, LOWORD(w), l) : std::string();
    int line = 0;
    for (const ProcedureSource::Case &c : source.cases)
    {
        // Remembers the first case of the message but goes on looking, as a case for the command
        // may follow. With WM_COMMAND at 40 and IDOK within it at 44, an IDOK command gives 44 and
        // an unlisted command 40.
        if (c.within.empty() && c.label == message && !line)
        {
            line = c.line;
        }
        if (!command.empty() && c.within == message && c.label == command)
        {
            return c.line;
        }
    }
    return line;
}

} // namespace

/* The hooks of the message path */

LRESULT TraceSendDlgItemMessage(HWND hDlg, int id, Window *item, UINT msg, WPARAM wParam,
                                LPARAM lParam, SourcePlace place)
{
    place = Tidy(place);
    // A call from within the dialog services gets no line of its own, but the message is still
    // delivered.
    if (!ProgramCalls())
    {
        return item ? DeliverObserved(item, msg, wParam, lParam) : 0;
    }
    Tracer &t = T();
    // The low 16 bits are compared, the width in which WM_COMMAND carries an identifier; an id of
    // -1 thus compares as 65535.
    bool shown = t.filter != TraceFilter::Control || (id & 0xFFFF) == t.controlId;
    unsigned generation = t.generation;
    // The frame is not the program's, so calls made by the control while it handles the message
    // stay out. Target and message are noted so that DeliverObserved does not write the same
    // message again.
    Frame &f = Push(Frame::Kind::Api, false, shown, item, msg);
    size_t index = t.used - 1;
    if (shown)
    {
        f.head += "SendDlgItemMessageA(";
        f.head += Handle(hDlg);
        f.head += ", ";
        const std::string *name = Find(Names().controls, id);
        if (name)
        {
            f.head += *name;
        }
        else
        {
            AppendNumber(f.head, id);
        }
        f.head += ", ";
        f.head += MessageName(msg);
        f.head += ", ";
        AppendParameters(f.head, item, msg, wParam, lParam);
        f.head += ')';
        if (place.file)
        {
            AppendPlace(f.where, place.file, place.line);
        }
    }
    AtStepPoint(index, false, place, place);
    // A missing control answers 0, but the call has its frame and its line all the same.
    LRESULT r = item ? DeliverObserved(item, msg, wParam, lParam) : 0;
    // Filled only after delivery, because calls nested in it use the same buffer for their own
    // results.
    t.result.clear();
    if (shown)
    {
        AppendMessageResult(t.result, msg, lParam, r);
    }
    Pop(index, generation, t.result);
    return r;
}

TracedCall::TracedCall(const char *function, int controlId, SourcePlace place)
{
    Tracer &t = T();
    if (!ProgramCalls())
    {
        return; /* the dialog services call themselves: not the program's traffic */
    }
    active_ = true;
    // Noted before the real call, so that End can tell whether the trace was stopped or restarted
    // in between.
    generation_ = t.generation;
    function_ = function;
    controlId_ = controlId;
    place_ = Tidy(place);
}

void TracedCall::Begin(const std::string &arguments, const Window *target, UINT msg)
{
    Tracer &t = T();
    bool shown = t.filter != TraceFilter::Control || controlId_ == t.controlId;
    Frame &f = Push(Frame::Kind::Api, false, shown, target, msg);
    // The text is put together even for a call that the filter hides, because the stepper and
    // CurrentCall pass it on.
    f.head += function_;
    f.head += '(';
    f.head += arguments;
    f.head += ')';
    if (shown && place_.file)
    {
        AppendPlace(f.where, place_.file, place_.line);
    }
    // The new frame is the last one in use; End needs its index, as a reference might not survive
    // the nested calls.
    index_ = t.used - 1;
    AtStepPoint(index_, false, place_, place_);
}

void TracedCall::End(const std::string &result)
{
    Pop(index_, generation_, result);
}

namespace tr
{

std::string Window(HWND h)
{
    return Handle(h);
}

std::string Control(int id)
{
    return ControlName(id);
}

std::string Text(const char *text)
{
    return Quote(text);
}

std::string Boolean(long long value)
{
    return Bool(value);
}

std::string Int(long long value)
{
    return Number(value);
}

std::string Message(HWND to, UINT msg, WPARAM w, LPARAM l)
{
    return MessageName(msg) + ", " + Parameters(to, msg, w, l);
}

std::string MessageReturn(UINT msg, LPARAM l, LRESULT r)
{
    return MessageResult(msg, l, r);
}

std::string ColorValue(COLORREF c)
{
    return Color(c);
}

std::string BrushValue(LRESULT handle)
{
    return Brush(handle);
}

std::string StockName(int i)
{
    // Any number outside the brush table shows as it is, so that a call for another stock object
    // can still be traced.
    return i >= 0 && i < (int)(sizeof kStockNames / sizeof kStockNames[0]) ? kStockNames[i]
                                                                           : Number(i);
}

std::string DeviceContext(HDC dc)
{
    return DcHandle((WPARAM)dc);
}

std::string Answer(int id)
{
    // An answer of 0 means that the box gave none, so it is not looked up, even if a control with
    // the number 0 has a name.
    return id == 0 ? "0" : ControlName(id);
}

std::string TemplateName(LPCSTR name)
{
    // A template is named either by a string or by a number stored in the pointer itself. The test
    // has to come first, because quoting a number would read from it as an address.
    if (!IS_INTRESOURCE(name))
    {
        return Quote(name);
    }
    const std::string *found = Find(Names().dialogs, (int)(ULONG_PTR)name);
    return "MAKEINTRESOURCE(" + (found ? *found : Number((long long)(ULONG_PTR)name)) + ")";
}

std::string ProcedureName(DLGPROC procedure)
{
    if (!procedure)
    {
        return "NULL";
    }
    auto it = Names().procedures.find(procedure);
    return it == Names().procedures.end() ? "DLGPROC#?" : it->second;
}

std::string MessageBoxType(UINT type)
{
    static const char *const buttons[] = {"MB_OK",          "MB_OKCANCEL", "MB_ABORTRETRYIGNORE",
                                          "MB_YESNOCANCEL", "MB_YESNO",    "MB_RETRYCANCEL"};
    static const char *const icons[] = {"", "|MB_ICONHAND", "|MB_ICONQUESTION",
                                        "|MB_ICONEXCLAMATION", "|MB_ICONASTERISK"};
    // The low digit chooses the buttons, the next one the icon, and the rest is shown in
    // hexadecimal: 0x124 gives MB_YESNO, MB_ICONQUESTION and 0x100. Numbers beyond the tables are
    // shown in hexadecimal too.
    UINT b = type & MB_TYPEMASK, i = (type & MB_ICONMASK) >> 4, rest = type & ~(UINT)0xFF;
    std::string out = b < 6 ? buttons[b] : Hex(b);
    out += i < 5 ? icons[i] : "|" + Hex(i << 4);
    if (rest)
    {
        out += "|" + Hex(rest);
    }
    return out;
}

} // namespace tr

INT_PTR TraceProcedure(Dialog *dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Tracer &t = T();
    // The procedure of a message box belongs to the layer, so the calls it makes do not count as
    // the program's.
    bool program = !dialog->isMessageBox;
    bool shown = false;
    switch (t.filter)
    {
    case TraceFilter::Program:
        shown = program;
        break;
    case TraceFilter::Everything:
        shown = true;
        break;
    case TraceFilter::Control:
        // Two kinds of traffic concern a control here: the commands that carry its identifier and
        // the colour messages that carry its handle.
        shown = (msg == WM_COMMAND && LOWORD(wParam) == t.controlId) ||
                (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC &&
                 Concerns((const Window *)lParam, t.controlId));
        break;
    }
    unsigned generation = t.generation;
    // Pushed even when it is hidden, since ProgramCalls judges the calls made inside by this
    // frame.
    Frame &f = Push(Frame::Kind::Procedure, program, shown);
    size_t index = t.used - 1;
    t.procedures += program ? 1 : 0;
    SourcePlace definition, place;
    auto source = Names().sources.find(dialog->procedure);
    if (program && source != Names().sources.end())
    {
        // The file name points into the registered source table, so that entry must stay unchanged
        // while the place is in use.
        definition = {source->second.file.c_str(), source->second.line};
        place = definition;
        int caseLine = CaseLine(source->second, dialog, msg, wParam, lParam);
        if (caseLine)
        {
            // The step point moves to the case that handles the message, while the definition
            // stays at the head of the procedure. Without a matching case both are the same.
            place.line = caseLine;
        }
        if (shown)
        {
            AppendPlace(f.where, definition.file, definition.line);
            if (caseLine)
            {
                f.where += ", case ";
                AppendNumber(f.where, caseLine);
            }
        }
    }
    if (shown)
    {
        auto it = Names().procedures.find(dialog->procedure);
        f.head += dialog->isMessageBox             ? "MessageBoxProc"
                  : it != Names().procedures.end() ? it->second.c_str()
                                                   : "DlgProc";
        f.head += '(';
        f.head += Handle(dialog);
        f.head += ", ";
        f.head += MessageName(msg);
        f.head += ", ";
        f.head += Parameters(dialog, msg, wParam, lParam);
        f.head += ')';
    }
    if (program)
    {
        // Comes after the head is complete, as the stepper receives a copy of it.
        AtStepPoint(index, true, place, definition);
    }
    // Neither f nor dialog is used after this call: nested frames may have moved the array, and
    // the procedure may have ended the dialog.
    INT_PTR answer = dialog->procedure(dialog, msg, wParam, lParam);
    if (shown)
    {
        // A colour message is answered with a brush handle, the others are written as a truth
        // value.
        Pop(index, generation,
            msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC ? Brush(answer) : Bool(answer));
    }
    else
    {
        Pop(index, generation, std::string());
    }
    return answer;
}

LRESULT DeliverObserved(Window *window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Counting works without a trace, so it comes before the test that leaves by the short way.
    if (listening.count)
    {
        window->received.Count(msg);
    }
    if (!listening.trace)
    {
        return window->WindowProc(msg, wParam, lParam);
    }
    Tracer &t = T();
    bool shown = false;
    switch (t.filter)
    {
    case TraceFilter::Program:
        // Messages to the controls are the work of the services, so this filter does not show
        // them.
        break;
    case TraceFilter::Everything:
        shown = true;
        break;
    case TraceFilter::Control:
        shown = Concerns(window, t.controlId);
        break;
    }
    /* SendMessageA's own message is its line already. */
    if (shown && t.used > 0 && t.frames[t.used - 1].kind == Frame::Kind::Api &&
        t.frames[t.used - 1].target == window && t.frames[t.used - 1].msg == msg)
    {
        shown = false;
    }
    unsigned generation = t.generation;
    // A hidden message gets a frame too: it marks that the services are running, so their calls
    // are not taken for the program's.
    Frame &f = Push(Frame::Kind::Message, false, shown);
    size_t index = t.used - 1;
    if (shown)
    {
        f.head += MessageName(msg);
        f.head += '(';
        f.head += Handle(window);
        f.head += ", ";
        f.head += Parameters(window, msg, wParam, lParam);
        f.head += ')';
    }
    // Handling the message may push further frames, so from here on only the index is used.
    LRESULT r = window->WindowProc(msg, wParam, lParam);
    if (shown)
    {
        Pop(index, generation, MessageResult(msg, lParam, r));
    }
    else
    {
        Pop(index, generation, std::string());
    }
    return r;
}

void TraceWindowMade(const Window *window, int templateId)
{
    // The window takes its number here, at creation. The label is cleared so that the next use
    // forms it with the template now known.
    WindowEntry &entry = Entry(window);
    entry.templateId = templateId;
    entry.label.clear();
}

void TraceWindowGone(const Window *window)
{
    /* The number stays taken: a new window at the same address gets another. */
    T().windows.erase(window);
}

void TraceIdle()
{
    // All of the frames, the innermost included: a call that waits for the user would otherwise
    // not appear until it had ended.
    OpenPending(T().used);
    if (T().file)
    {
        // The stream may be fully buffered, so this is what makes the trace up to date on disk
        // while the program waits.
        std::fflush(T().file);
    }
}

/* The public side */

void StartTrace(TraceSink sink, TraceFilter filter, int controlId)
{
    // Ends a running trace first, which closes its file and raises the generation, so calls still
    // in progress from it cannot write into the new one.
    StopTrace();
    Tracer &t = T();
    t.sink = std::move(sink);
    t.filter = filter;
    t.controlId = controlId;
    // Numbering starts again together with the empty window table, so a new trace does not depend
    // on what an earlier one has seen.
    t.nextNumber = 1;
    t.windows.clear();
    // An empty sink leaves the trace switched off.
    listening.trace = t.sink != nullptr;
    UpdateListening();
}

void StopTrace()
{
    Tracer &t = T();
    // Drops every call in progress at once. Their hooks still reach Pop later, where the changed
    // generation turns them away, so the counters must be set to zero here.
    t.used = 0;
    t.shown = 0;
    t.procedures = 0;
    t.generation++;
    t.sink = nullptr;
    listening.trace = false;
    UpdateListening();
    // Comes after the sink is dropped, since the sink of StartTraceFromOptions writes to this
    // file.
    CloseFile();
}

bool Tracing()
{
    return TraceListens();
}

void TraceNote(const std::string &text)
{
    if (listening.trace)
    {
        // A note stands at the left margin whatever the depth, and does not open the calls that
        // are still waiting for their first line.
        Write(0, "# " + text);
    }
}

void NameIdentifier(NameKind kind, int value, const char *name)
{
    NameTables &n = Names();
    switch (kind)
    {
    case NameKind::Dialog:
        n.dialogs[value] = name;
        break;
    case NameKind::Control:
        n.controls[value] = name;
        // Only controls can be found by name, which the filter option needs. If two names share a
        // number, the trace writes the later one, but both can be looked up.
        n.controlsByName[name] = value;
        break;
    case NameKind::Command:
        n.commands[value] = name;
        break;
    }
}

void NameProcedure(DLGPROC procedure, const char *name)
{
    Names().procedures[procedure] = name;
}

void PlaceProcedure(DLGPROC procedure, const ProcedureSource &source)
{
    Names().sources[procedure] = source;
}

void SetStepHook(StepHook hook)
{
    T().stepHook = hook;
}

// Finds the innermost call that the program made from a known place; point is left alone when
// there is none.
bool CurrentCall(StepPoint &point)
{
    const Tracer &t = T();
    int procedures = t.procedures;
    for (size_t i = t.used; i-- > 0;)
    {
        const Frame &f = t.frames[i];
        if (f.kind == Frame::Kind::Procedure && f.program)
        {
            // Procedures further in than the call do not count towards its depth: with a
            // procedure, a call and another procedure in progress, the call is reported at depth
            // 1.
            procedures--;
        }
        if (f.kind == Frame::Kind::Api && f.place.file)
        {
            point.procedure = false;
            point.place = point.definition = f.place;
            point.depth = procedures;
            point.text = f.head;
            return true;
        }
    }
    return false;
}

bool IdentifierByName(const std::string &name, int &value)
{
    auto it = Names().controlsByName.find(name);
    if (it == Names().controlsByName.end())
    {
        return false;
    }
    value = it->second;
    return true;
}

bool ParseTraceOption(const std::string &arg, TraceOptions &options, std::string &error)
{
    // The return value says only whether the argument was a trace option. A faulty one also
    // returns true, with the reason in error, so a caller has to look at both.
    error.clear();
    if (arg == "--trace")
    {
        options.on = true;
        // An empty file name stands for the standard error stream, so a plain --trace takes back
        // an earlier file.
        options.file.clear();
        return true;
    }
    if (arg.rfind("--trace=", 0) == 0)
    {
        options.on = true;
        options.file = arg.substr(8);
        if (options.file.empty())
        {
            error = "--trace=FILE needs a file name";
        }
        return true;
    }
    if (arg.rfind("--trace-filter=", 0) == 0)
    {
        std::string what = arg.substr(15);
        if (what == "program")
        {
            options.filter = TraceFilter::Program;
        }
        else if (what == "all")
        {
            options.filter = TraceFilter::Everything;
        }
        else
        {
            int id = 0;
            char *end = nullptr;
            // Base 0 accepts decimal, hexadecimal with 0x and octal with a leading 0, so 0x10 and
            // 16 mean the same control.
            long number = std::strtol(what.c_str(), &end, 0);
            // A registered name goes before a number. For a number the whole text must have been
            // read, so 12x is refused, and the empty text needs its own test because nothing
            // remains of it either.
            if (IdentifierByName(what, id))
            {
                options.controlId = id;
            }
            else if (!what.empty() && *end == '\0' && number >= 0 && number <= 0xFFFF)
            {
                options.controlId = (int)number;
            }
            else
            {
                error = "--trace-filter takes program, all, or a control's identifier "
                        "(IDC_LIST) or number, not \"" +
                        what + "\"";
                return true;
            }
            // Sets the filter only; without --trace the trace stays off.
            options.filter = TraceFilter::Control;
        }
        return true;
    }
    return false;
}

bool StartTraceFromOptions(const TraceOptions &options, std::string &error)
{
    if (!options.on)
    {
        // Not being asked for a trace counts as success.
        return true;
    }
    std::FILE *file = stderr;
    if (!options.file.empty())
    {
        file = std::fopen(options.file.c_str(), "w");
        if (!file)
        {
            error = "cannot write the trace to " + options.file + ": " + std::strerror(errno);
            return false;
        }
    }
    if (file != stderr)
    {
        // setvbuf has to come before the first output to the stream. With a buffer of 1 MiB, lines
        // reach the file when it fills, when the program waits or when the trace stops.
        std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    }
    StartTrace(
        [file](const std::string &line) {
            // The unlocked calls leave out the lock on the stream for each line, which requires
            // that no other thread writes to it meanwhile.
            fwrite_unlocked(line.data(), 1, line.size(), file);
            putc_unlocked('\n', file);
        },
        options.filter, options.controlId);
    Tracer &t = T();
    // Set only after StartTrace, because the StopTrace inside it closes and clears whatever file
    // is recorded here.
    t.file = file;
    t.closeFile = file != stderr;
    return true;
}

void CountMessages(bool on)
{
    // Independent of the trace: either can be switched while the other keeps running.
    listening.count = on;
    UpdateListening();
}

} // namespace core
