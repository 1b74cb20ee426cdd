/*
 * probe: reads what a person sees of Ranquil on the real platform.
 *
 * A console program that runs beside ranquil.exe (under the same Wine
 * server) and reports on the program's top-level windows and their controls,
 * for the scenario driver in tests/wine. Every command answers with one line
 * of JSON on standard output, texts in UTF-8; a failure answers
 * {"error": "..."}.
 *
 *   probe state           the program's open windows (found by their
 *                         captions) from the top of the Z order down, with
 *                         owner, caption, class, rects and client origin;
 *                         the active window and the focus; every control's
 *                         id, class, text, style, enabled, visible, checked
 *                         and rect; the edit box's limit, selection and the
 *                         screen x of each place of the caret (before each
 *                         character, and after the last); the list box's
 *                         items, selection, top item, caret item (the one
 *                         with the focus rectangle), item rects and the
 *                         screen rect of its scroll thumb (empty without one)
 *   probe units HWND      the dialog base units of a window: a 4 x 8 rect
 *                         through MapDialogRect
 *   probe menu HWND       the window's menu bar: each item's text and rect
 *                         from the window's upper-left corner, and each
 *                         pop-up's item texts and rects from its own corner
 *   probe closebox HWND   the screen rect of the window's close box
 *   probe hit HWND X Y    what the window is at a point of the screen
 *                         (its answer to WM_NCHITTEST)
 *   probe clipboard HEX   puts the text (UTF-8, hex-encoded so that the
 *                         command line carries it unchanged) on the
 *                         clipboard as CF_UNICODETEXT
 *   probe serve           reads commands like the above, one a line, from
 *                         standard input and answers each on its own line
 *
 * The exit code is 0 on success, 2 on a usage error and 3 when the work
 * could not be done.
 */

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace
{

/* Captions of the program's own windows, by which its process is found. */
const wchar_t *const kCaptions[] = {L"Ranquil!", L"About this program", L"Confirm"};

/* Messages of the list box and the button, spelt out here. */
const UINT kListGetCount = 0x018B;
const UINT kListGetText = 0x0189;
const UINT kListGetTextLen = 0x018A;
const UINT kListGetCurSel = 0x0188;
const UINT kListGetTopIndex = 0x018E;
const UINT kListGetItemRect = 0x0198;
const UINT kListGetItemHeight = 0x01A1;
const UINT kListGetCaretIndex = 0x019F;
const UINT kButtonGetCheck = 0x00F0;
const UINT kEditGetSel = 0x00B0;
const UINT kEditGetLimitText = 0x00D5;
const UINT kEditPosFromChar = 0x00D6;
const UINT kEditCharFromPos = 0x00D7;
const UINT kEditGetMargins = 0x00D4;
const LRESULT kHitClose = 20;

/* How long a reply may take before the window is taken as hung. */
const UINT kReplyTimeoutMs = 2000;

std::string Utf8(const wchar_t *text, int length = -1)
{
    if (length == 0)
    {
        return std::string();
    }
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, NULL, 0, NULL, NULL);
    if (bytes <= 0)
    {
        return std::string();
    }
    std::string out(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], bytes, NULL, NULL);
    if (length < 0 && !out.empty())
    {
        out.resize(out.size() - 1); /* the terminator */
    }
    return out;
}

std::string Json(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20)
            {
                char escape[8];
                snprintf(escape, sizeof(escape), "\\u%04x", c);
                out += escape;
            }
            else
            {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string Json(const RECT &r)
{
    char buffer[80];
    snprintf(buffer, sizeof(buffer), "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    return buffer;
}

std::string Json(HWND hwnd)
{
    char buffer[24];
    snprintf(buffer, sizeof(buffer), "%lu",
             static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(hwnd)));
    return buffer;
}

std::string Json(long value)
{
    return std::to_string(value);
}

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

/* Every command answers with one line: its JSON, or an error object. */
int Fail(const std::string &message)
{
    std::string line = "{\"error\":" + Json(message) + "}\n";
    fwrite(line.data(), 1, line.size(), stdout);
    return 3;
}

void Answer(const std::string &json)
{
    std::string line = json + "\n";
    fwrite(line.data(), 1, line.size(), stdout);
}

/* Sends a message to another process's window, and gives up on a hung one. */
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool *ok = NULL)
{
    DWORD_PTR result = 0;
    LRESULT sent =
        SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_ABORTIFHUNG, kReplyTimeoutMs, &result);
    if (ok)
    {
        *ok = sent != 0;
    }
    return static_cast<LRESULT>(result);
}

std::string WindowText(HWND hwnd)
{
    int length = static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
    if (length <= 0)
    {
        return std::string();
    }
    std::vector<wchar_t> text(length + 1);
    int copied = static_cast<int>(
        Send(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return Utf8(text.data(), copied > 0 ? copied : 0);
}

std::string ClassName(HWND hwnd)
{
    wchar_t name[64];
    int length = GetClassNameW(hwnd, name, 64);
    return Utf8(name, length > 0 ? length : 0);
}

POINT ClientOrigin(HWND hwnd)
{
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    return origin;
}

/* The list box: its items in the W form (the A form does not cross processes), selection and rects.
 */
std::string ListBox(HWND list)
{
    std::string items = "[";
    std::string rects = "[";
    int count = static_cast<int>(Send(list, kListGetCount, 0, 0));
    for (int i = 0; i < count; i++)
    {
        int length = static_cast<int>(Send(list, kListGetTextLen, i, 0));
        std::vector<wchar_t> text((length > 0 ? length : 0) + 1);
        int copied =
            static_cast<int>(Send(list, kListGetText, i, reinterpret_cast<LPARAM>(text.data())));
        items += (i ? "," : "") + Json(Utf8(text.data(), copied > 0 ? copied : 0));

        RECT r = {0, 0, 0, 0};
        Send(list, kListGetItemRect, i, reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(list, HWND_DESKTOP, reinterpret_cast<POINT *>(&r), 2);
        rects += (i ? "," : "") + Json(r);
    }
    long selection = static_cast<long>(Send(list, kListGetCurSel, 0, 0));
    long top = static_cast<long>(Send(list, kListGetTopIndex, 0, 0));
    long caret = static_cast<long>(Send(list, kListGetCaretIndex, 0, 0));
    long height = static_cast<long>(Send(list, kListGetItemHeight, 0, 0));
    RECT client;
    GetClientRect(list, &client);
    MapWindowPoints(list, HWND_DESKTOP, reinterpret_cast<POINT *>(&client), 2);
    /* The scroll thumb, placed as the platform places it (its scroll bar
     * reports nothing to another process): on the track between the
     * arrows, as long as the share of the items shown, as far down as the
     * top item goes. The bar stands between the client area and the frame. */
    RECT thumb = {0, 0, 0, 0};
    RECT frame;
    GetWindowRect(list, &frame);
    int border = GetSystemMetrics(SM_CXBORDER);
    int rows = height > 0 ? (client.bottom - client.top) / height : 0;
    if (frame.right - border - client.right >= GetSystemMetrics(SM_CXVSCROLL) && count > rows &&
        rows > 0)
    {
        int arrow = GetSystemMetrics(SM_CYVSCROLL);
        int track = (client.bottom - client.top) - 2 * arrow;
        int length = track * rows / count;
        if (length < GetSystemMetrics(SM_CYVTHUMB))
        {
            length = GetSystemMetrics(SM_CYVTHUMB);
        }
        int offset = (track - length) * top / (count - rows);
        thumb.left = client.right;
        thumb.right = frame.right - border;
        thumb.top = client.top + arrow + offset;
        thumb.bottom = thumb.top + length;
    }
    return "\"count\":" + Json(static_cast<long>(count)) + ",\"items\":" + items +
           "],\"item_rects\":" + rects + "],\"selection\":" + Json(selection) +
           ",\"top\":" + Json(top) + ",\"caret\":" + Json(caret) +
           ",\"item_height\":" + Json(height) + ",\"client_rect\":" + Json(client) +
           ",\"thumb\":" + Json(thumb);
}

/* The screen x of each place of an edit box's caret: before each character,
 * then after the last. The box answers no place for the end: that one is
 * the last character's left edge and its width, measured as twice the way to
 * where the box starts to answer the end for a point. */
std::string CaretPlaces(HWND edit)
{
    int length = static_cast<int>(Send(edit, WM_GETTEXTLENGTH, 0, 0));
    std::vector<long> places;
    int y = 1;
    for (int i = 0; i < length; i++)
    {
        LRESULT at = Send(edit, kEditPosFromChar, i, 0);
        places.push_back(static_cast<short>(LOWORD(at)));
        y = static_cast<short>(HIWORD(at));
    }
    if (length == 0)
    {
        RECT client;
        GetClientRect(edit, &client);
        LRESULT margins = Send(edit, kEditGetMargins, 0, 0);
        places.push_back(client.left + LOWORD(margins));
    }
    else
    {
        long left = places.back();
        long end = left + 1;
        while (end < left + 64 &&
               LOWORD(Send(edit, kEditCharFromPos, 0, MAKELPARAM(end, y))) < length)
        {
            end++;
        }
        places.push_back(left + 2 * (end - left));
    }
    std::string out = "[";
    for (size_t i = 0; i < places.size(); i++)
    {
        POINT p = {places[i], 0};
        ClientToScreen(edit, &p);
        out += (i ? "," : "") + Json(static_cast<long>(p.x));
    }
    return out + "]";
}

std::string Control(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    std::string cls = ClassName(control);
    LONG style = GetWindowLongW(control, GWL_STYLE);
    std::string out = "{\"hwnd\":" + Json(control) +
                      ",\"id\":" + Json(static_cast<long>(GetDlgCtrlID(control))) +
                      ",\"class\":" + Json(cls) + ",\"text\":" + Json(WindowText(control)) +
                      ",\"style\":" + Json(static_cast<long>(style)) +
                      ",\"enabled\":" + Bool(IsWindowEnabled(control)) +
                      ",\"visible\":" + Bool(IsWindowVisible(control)) + ",\"rect\":" + Json(r);
    if (lstrcmpiA(cls.c_str(), "Button") == 0)
    {
        out += ",\"checked\":" + Json(static_cast<long>(Send(control, kButtonGetCheck, 0, 0)));
    }
    else if (lstrcmpiA(cls.c_str(), "Edit") == 0)
    {
        LRESULT selection = Send(control, kEditGetSel, 0, 0);
        out += ",\"limit\":" + Json(static_cast<long>(Send(control, kEditGetLimitText, 0, 0))) +
               ",\"selection\":[" + Json(static_cast<long>(LOWORD(selection))) + "," +
               Json(static_cast<long>(HIWORD(selection))) + "],\"caret_x\":" + CaretPlaces(control);
    }
    else if (lstrcmpiA(cls.c_str(), "ListBox") == 0)
    {
        out += "," + ListBox(control);
    }
    return out + "}";
}

std::string Window(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin = ClientOrigin(hwnd);
    std::string cls = ClassName(hwnd);
    std::string out = "{\"hwnd\":" + Json(hwnd) + ",\"owner\":" + Json(GetWindow(hwnd, GW_OWNER)) +
                      ",\"caption\":" + Json(WindowText(hwnd)) + ",\"class\":" + Json(cls) +
                      ",\"enabled\":" + Bool(IsWindowEnabled(hwnd)) + ",\"rect\":" + Json(r) +
                      ",\"client_origin\":[" + Json(origin.x) + "," + Json(origin.y) + "]" +
                      ",\"client_size\":[" + Json(client.right) + "," + Json(client.bottom) + "]" +
                      ",\"x11\":" +
                      Json(static_cast<long>(
                          reinterpret_cast<ULONG_PTR>(GetPropW(hwnd, L"__wine_x11_whole_window"))));

    out += ",\"controls\":[";
    bool first = true;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    {
        out += (first ? "" : ",") + Control(child);
        first = false;
    }
    return out + "]}";
}

struct Search
{
    std::vector<DWORD> processes;
    std::vector<HWND> windows;
};

BOOL CALLBACK FindProcesses(HWND hwnd, LPARAM lParam)
{
    Search *search = reinterpret_cast<Search *>(lParam);
    wchar_t caption[64];
    if (!IsWindowVisible(hwnd) || GetWindowTextW(hwnd, caption, 64) <= 0)
    {
        return TRUE;
    }
    for (const wchar_t *known : kCaptions)
    {
        if (wcscmp(caption, known) == 0)
        {
            DWORD process = 0;
            GetWindowThreadProcessId(hwnd, &process);
            if (process != GetCurrentProcessId())
            {
                search->processes.push_back(process);
            }
        }
    }
    return TRUE;
}

BOOL CALLBACK CollectWindows(HWND hwnd, LPARAM lParam)
{
    Search *search = reinterpret_cast<Search *>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    for (DWORD known : search->processes)
    {
        if (known == process && IsWindowVisible(hwnd))
        {
            search->windows.push_back(hwnd);
            break;
        }
    }
    return TRUE;
}

int State()
{
    Search search;
    EnumWindows(FindProcesses, reinterpret_cast<LPARAM>(&search));
    EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&search));

    GUITHREADINFO info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    DWORD thread = search.windows.empty() ? 0 : GetWindowThreadProcessId(search.windows[0], NULL);
    if (thread)
    {
        GetGUIThreadInfo(thread, &info);
    }

    /* EnumWindows goes from the top of the Z order down. */
    std::string out =
        "{\"foreground\":" + Json(GetForegroundWindow()) + ",\"active\":" + Json(info.hwndActive) +
        ",\"focus\":" + Json(info.hwndFocus) + ",\"capture\":" + Json(info.hwndCapture) +
        ",\"menu_owner\":" + Json(info.hwndMenuOwner) +
        ",\"in_menu\":" + Bool((info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0) +
        ",\"windows\":[";
    for (size_t i = 0; i < search.windows.size(); i++)
    {
        out += (i ? "," : "") + Window(search.windows[i]);
    }
    Answer(out + "]}");
    return 0;
}

/*
 * A dialog's font and menu live in the other process, where neither
 * MapDialogRect nor GetMenuItemRect can reach them. The probe builds a hidden
 * twin instead: the same template, taken from the same executable, in the
 * same Wine, so that the twin gets the same base units and the same menu
 * layout as the window that it stands for.
 */

/* Skips a name-or-ordinal field of a dialog template. */
const WORD *SkipNameOrOrdinal(const WORD *p)
{
    if (*p == 0xFFFF)
    {
        return p + 2;
    }
    while (*p)
    {
        p++;
    }
    return p + 1;
}

struct Template
{
    HMODULE module = NULL;   /* the executable, loaded as data */
    std::vector<BYTE> bytes; /* a copy, with WS_VISIBLE taken out */

    Template() = default;
    Template(const Template &) = delete;
    Template &operator=(const Template &) = delete;
    ~Template()
    {
        if (module)
        {
            FreeLibrary(module);
        }
    }
};

struct TemplateSearch
{
    std::wstring caption;
    Template *found;
};

BOOL CALLBACK MatchTemplate(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR lParam)
{
    TemplateSearch *search = reinterpret_cast<TemplateSearch *>(lParam);
    HRSRC resource = FindResourceW(module, name, type);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : NULL;
    const BYTE *data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : NULL;
    DWORD size = resource ? SizeofResource(module, resource) : 0;
    if (!data || size < 18)
    {
        return TRUE;
    }

    const WORD *words = reinterpret_cast<const WORD *>(data);
    bool extended = words[0] == 1 && words[1] == 0xFFFF;
    size_t styleOffset = extended ? 12 : 0;
    const WORD *p = words + (extended ? 13 : 9); /* the menu field */
    p = SkipNameOrOrdinal(p);                    /* menu */
    p = SkipNameOrOrdinal(p);                    /* class */
    if (search->caption != reinterpret_cast<const wchar_t *>(p))
    {
        return TRUE;
    }

    search->found->module = module;
    search->found->bytes.assign(data, data + size);
    DWORD style;
    memcpy(&style, &search->found->bytes[styleOffset], sizeof(style));
    style &= ~WS_VISIBLE;
    memcpy(&search->found->bytes[styleOffset], &style, sizeof(style));
    return FALSE;
}

/* The template of another process's dialog, found by its caption in that process's executable. */
bool FindTemplate(HWND hwnd, Template *out)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
    {
        return false;
    }
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    BOOL named = QueryFullProcessImageNameW(process, 0, path, &length);
    CloseHandle(process);
    if (!named)
    {
        return false;
    }

    HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
    {
        return false;
    }
    wchar_t caption[256];
    GetWindowTextW(hwnd, caption, 256);
    TemplateSearch search = {caption, out};
    EnumResourceNamesW(module, MAKEINTRESOURCEW(5) /* dialog */, MatchTemplate,
                       reinterpret_cast<LONG_PTR>(&search));
    if (!out->module)
    {
        FreeLibrary(module);
        return false;
    }
    return true;
}

/* What the twin measured of its pop-up while it was open. */
struct PopupMeasure
{
    HMENU menu = NULL;
    bool shown = false;
    RECT window = {0, 0, 0, 0};
    std::vector<RECT> items;
};
PopupMeasure measure;

BOOL CALLBACK FindPopupWindow(HWND hwnd, LPARAM lParam)
{
    wchar_t name[16];
    if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 16) && wcscmp(name, L"#32768") == 0)
    {
        *reinterpret_cast<HWND *>(lParam) = hwnd;
        return FALSE;
    }
    return TRUE;
}

INT_PTR CALLBACK TwinProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)hwnd;
    (void)lParam;
    if (msg == WM_ENTERIDLE && wParam == MSGF_MENU && !measure.shown)
    {
        /* The pop-up is laid out and on the screen: measure it, then close it. */
        HWND popup = NULL;
        EnumThreadWindows(GetCurrentThreadId(), FindPopupWindow, reinterpret_cast<LPARAM>(&popup));
        if (popup)
        {
            measure.shown = true;
            GetWindowRect(popup, &measure.window);
            int count = GetMenuItemCount(measure.menu);
            for (int i = 0; i < count; i++)
            {
                RECT r = {0, 0, 0, 0};
                GetMenuItemRect(NULL, measure.menu, i, &r);
                measure.items.push_back(r);
            }
        }
        EndMenu();
    }
    return FALSE;
}

HWND CreateTwin(HWND hwnd, Template *tmpl)
{
    if (!FindTemplate(hwnd, tmpl))
    {
        return NULL;
    }
    return CreateDialogIndirectParamW(
        tmpl->module, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl->bytes.data()), NULL, TwinProc, 0);
}

HWND WindowArgument(const char *handle)
{
    HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(strtoul(handle, NULL, 0)));
    return IsWindow(hwnd) ? hwnd : NULL;
}

int Units(const char *handle)
{
    HWND hwnd = WindowArgument(handle);
    RECT r = {0, 0, 4, 8};
    Template tmpl;
    HWND twin = NULL;
    bool mapped = hwnd && MapDialogRect(hwnd, &r);
    if (hwnd && !mapped)
    {
        twin = CreateTwin(hwnd, &tmpl);
        mapped = twin && MapDialogRect(twin, &r);
    }
    if (twin)
    {
        DestroyWindow(twin);
    }
    if (!mapped)
    {
        return Fail(std::string("cannot map the dialog units of window ") + handle);
    }
    Answer("{\"x\":" + Json(r.right) + ",\"y\":" + Json(r.bottom) + "}");
    return 0;
}

std::string MenuText(HMENU menu, int index)
{
    wchar_t text[256];
    int length = GetMenuStringW(menu, index, text, 256, MF_BYPOSITION);
    return Utf8(text, length > 0 ? length : 0);
}

/* A pop-up's item rects, relative to its window, measured by opening it from the probe's own twin.
 */
std::string PopupLayout(HWND twin, HMENU popup)
{
    measure = PopupMeasure();
    measure.menu = popup;
    TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTALIGN | TPM_BOTTOMALIGN,
                     GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1, twin,
                     NULL);
    if (!measure.shown)
    {
        return "null";
    }

    std::string texts = "[";
    std::string rects = "[";
    for (size_t i = 0; i < measure.items.size(); i++)
    {
        RECT r = measure.items[i];
        OffsetRect(&r, -measure.window.left, -measure.window.top);
        texts += (i ? "," : "") + Json(MenuText(popup, static_cast<int>(i)));
        rects += (i ? "," : "") + Json(r);
    }
    RECT size = measure.window;
    OffsetRect(&size, -size.left, -size.top);
    return "{\"window\":" + Json(size) + ",\"items\":" + texts + "],\"rects\":" + rects + "]}";
}

int MenuLayout(const char *handle)
{
    HWND hwnd = WindowArgument(handle);
    Template tmpl;
    HWND twin = hwnd ? CreateTwin(hwnd, &tmpl) : NULL;
    HMENU menu = twin ? GetMenu(twin) : NULL;
    if (!menu)
    {
        if (twin)
        {
            DestroyWindow(twin);
        }
        return Fail(std::string("cannot lay out the menu of window ") + handle);
    }

    /* Bar rects relative to the window's upper-left corner. */
    RECT window;
    GetWindowRect(twin, &window);
    std::string out = "{\"bar\":[";
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++)
    {
        RECT r = {0, 0, 0, 0};
        GetMenuItemRect(twin, menu, i, &r);
        OffsetRect(&r, -window.left, -window.top);
        HMENU popup = GetSubMenu(menu, i);
        out += std::string(i ? "," : "") + "{\"text\":" + Json(MenuText(menu, i)) +
               ",\"rect\":" + Json(r) +
               ",\"popup\":" + (popup ? PopupLayout(twin, popup) : std::string("null")) + "}";
    }
    DestroyWindow(twin);
    Answer(out + "]}");
    return 0;
}

int Clipboard(const char *hex)
{
    std::string text;
    size_t length = strlen(hex);
    if (length % 2)
    {
        return Fail("the clipboard text must be hex pairs");
    }
    for (size_t i = 0; i < length; i += 2)
    {
        char pair[3] = {hex[i], hex[i + 1], '\0'};
        char *end = NULL;
        long byte = strtol(pair, &end, 16);
        if (*end)
        {
            return Fail("the clipboard text must be hex pairs");
        }
        text += static_cast<char>(byte);
    }

    int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, NULL, 0);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, units * sizeof(wchar_t));
    if (!memory)
    {
        return Fail("out of memory");
    }
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, static_cast<wchar_t *>(GlobalLock(memory)),
                        units);
    GlobalUnlock(memory);

    if (!OpenClipboard(NULL))
    {
        GlobalFree(memory);
        return Fail("cannot open the clipboard");
    }
    EmptyClipboard();
    bool placed = SetClipboardData(CF_UNICODETEXT, memory) != NULL;
    CloseClipboard();
    if (!placed)
    {
        GlobalFree(memory);
        return Fail("cannot put the text on the clipboard");
    }
    Answer("{}");
    return 0;
}

/* The close box of a window: the screen rect where the window answers WM_NCHITTEST with HTCLOSE. */
int CloseBox(const char *handle)
{
    HWND hwnd = WindowArgument(handle);
    if (!hwnd)
    {
        return Fail(std::string("no window ") + handle);
    }
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT box = {0, 0, 0, 0};
    bool found = false;
    /* The box lies in the caption, at the right: search the upper right corner of the frame. */
    for (int y = window.top; y < window.top + 48 && y < window.bottom; y++)
    {
        for (int x = window.right - 1; x >= window.right - 64 && x >= window.left; x--)
        {
            if (Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == kHitClose)
            {
                if (!found)
                {
                    SetRect(&box, x, y, x + 1, y + 1);
                    found = true;
                }
                box.left = x < box.left ? x : box.left;
                box.right = x + 1 > box.right ? x + 1 : box.right;
                box.bottom = y + 1;
            }
        }
    }
    if (!found)
    {
        return Fail(std::string("window ") + handle + " has no close box");
    }
    Answer("{\"rect\":" + Json(box) + "}");
    return 0;
}

/* What a window's frame is at a point of the screen: WM_NCHITTEST's answer. */
int HitTest(const char *handle, const char *x, const char *y)
{
    HWND hwnd = WindowArgument(handle);
    if (!hwnd)
    {
        return Fail(std::string("no window ") + handle);
    }
    LRESULT hit = Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(atoi(x), atoi(y)));
    Answer("{\"hit\":" + Json(static_cast<long>(hit)) + "}");
    return 0;
}

int Run(int argc, char **argv)
{
    if (argc == 1 && strcmp(argv[0], "state") == 0)
    {
        return State();
    }
    if (argc == 2 && strcmp(argv[0], "units") == 0)
    {
        return Units(argv[1]);
    }
    if (argc == 2 && strcmp(argv[0], "menu") == 0)
    {
        return MenuLayout(argv[1]);
    }
    if (argc == 2 && strcmp(argv[0], "closebox") == 0)
    {
        return CloseBox(argv[1]);
    }
    if (argc == 4 && strcmp(argv[0], "hit") == 0)
    {
        return HitTest(argv[1], argv[2], argv[3]);
    }
    if (argc == 2 && strcmp(argv[0], "clipboard") == 0)
    {
        return Clipboard(argv[1]);
    }
    Fail("usage: probe state | units HWND | menu HWND | closebox HWND | hit HWND X Y | clipboard "
         "HEX | serve");
    return 2;
}

/* Answers one command a line from standard input, until it ends. */
int Serve()
{
    char line[4096];
    while (fgets(line, sizeof(line), stdin))
    {
        char *args[5];
        int count = 0;
        for (char *word = strtok(line, " \t\r\n"); word && count < 5;
             word = strtok(NULL, " \t\r\n"))
        {
            args[count++] = word;
        }
        if (count > 0)
        {
            Run(count, args);
        }
        fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "serve") == 0)
    {
        return Serve();
    }
    return Run(argc - 1, argv + 1);
}
