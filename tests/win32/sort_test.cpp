/*
 * sort_test: the program's list sort on the platform's own list box.
 *
 *   sort_test TABLE
 *
 * Creates a hidden window holding a list box with the main dialog's styles
 * (no LBS_SORT), counts the list box messages that it receives, and runs
 * SortList on each case of TABLE (tests/sort/sort_cases.txt). Prints one
 * line per case, PASS or FAIL with what was expected and what was seen, and
 * a summary. The exit code is 0 when every case passes, 1 when one fails,
 * 2 on a usage or table error and 3 when the windows cannot be created.
 */

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "ranquil.h"
#include "resource_ids.h"
#include "sort_table.h"

namespace
{

/* What the list box received while counting was on. */
struct Received
{
    sorttable::Counts counts;
    int others = 0;      /* any other message */
    UINT firstOther = 0; /* the first of them */
};

bool gCounting = false;
Received gReceived;
WNDPROC gListProc = nullptr;

LRESULT CALLBACK CountingListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (gCounting)
    {
        switch (msg)
        {
        case LB_GETCOUNT:
            gReceived.counts.getCount++;
            break;
        case LB_GETTEXT:
            gReceived.counts.getText++;
            break;
        case LB_DELETESTRING:
            gReceived.counts.deleteString++;
            break;
        case LB_INSERTSTRING:
            gReceived.counts.insertString++;
            break;
        default:
            if (gReceived.others++ == 0)
                gReceived.firstOther = msg;
            break;
        }
    }
    return CallWindowProcA(gListProc, hwnd, msg, wParam, lParam);
}

/* The list box's items, read back after the sort. */
std::vector<std::string> ReadItems(HWND list)
{
    std::vector<std::string> items;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int k = 0; k < count; ++k)
    {
        int length = (int)SendMessageA(list, LB_GETTEXTLEN, k, 0);
        std::string text(length < 0 ? 0 : length + 1, '\0');
        if (length >= 0)
            SendMessageA(list, LB_GETTEXT, k, (LPARAM)&text[0]);
        text.resize(text.empty() ? 0 : strlen(text.c_str()));
        items.push_back(text);
    }
    return items;
}

/* Runs one case; returns an empty string when it passes, else what differs. */
std::string RunCase(HWND host, HWND list, const sorttable::Case &c)
{
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string &name : c.input)
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name.c_str());

    gReceived = Received();
    gCounting = true;
    SortList(host, IDC_LIST, c.caseInsensitive, c.descending);
    gCounting = false;

    const int n = (int)c.input.size();
    gReceived.counts.compare = gReceived.counts.getText > 0 ? gReceived.counts.getText - n : 0;

    std::string problems;
    std::vector<std::string> seen = ReadItems(list);
    if (seen != c.output)
        problems += "order: expected " + sorttable::QuoteAll(c.output) + ", seen " +
                    sorttable::QuoteAll(seen) + "; ";
    if (!(gReceived.counts == c.counts))
        problems += "messages: expected " + sorttable::DescribeCounts(c.counts) + ", seen " +
                    sorttable::DescribeCounts(gReceived.counts) + "; ";
    if (gReceived.others != 0)
    {
        char what[80];
        snprintf(what, sizeof what, "%d other messages, the first 0x%04X; ", gReceived.others,
                 gReceived.firstOther);
        problems += what;
    }
    if (!problems.empty())
        problems.resize(problems.size() - 2); /* the last "; " */
    return problems;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: sort_test TABLE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        fprintf(stderr, "sort_test: cannot open %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> errors;
    std::vector<sorttable::Case> cases = sorttable::ReadTable(in, errors);
    for (const std::string &error : errors)
        fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    if (!errors.empty() || cases.empty())
    {
        fprintf(stderr, "sort_test: the table has errors or no case\n");
        return 2;
    }

    /* A hidden window of our own, with the list box as its control IDC_LIST. */
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "RanquilSortHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "RanquilSortHost", "sort_test", WS_POPUP, 0, 0, 400, 400,
                                nullptr, nullptr, instance, nullptr);
    HWND list =
        host == nullptr
            ? nullptr
            : CreateWindowExA(0, "LISTBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 10,
                              150, 150, host, (HMENU)(INT_PTR)IDC_LIST, instance, nullptr);
    if (list == nullptr)
    {
        fprintf(stderr, "sort_test: cannot create the list box (error %lu)\n",
                (unsigned long)GetLastError());
        return 3;
    }
    gListProc = (WNDPROC)SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)CountingListProc);

    int passed = 0;
    int failed = 0;
    for (const sorttable::Case &c : cases)
    {
        std::string problems = RunCase(host, list, c);
        const std::string what = sorttable::QuoteAll(c.input) + " " +
                                 sorttable::ModeName(c.caseInsensitive, c.descending);
        if (problems.empty())
        {
            ++passed;
            printf("PASS line %d: %s\n", c.line, what.c_str());
        }
        else
        {
            ++failed;
            printf("FAIL line %d: %s: %s\n", c.line, what.c_str(), problems.c_str());
        }
    }
    printf("%d passed, %d failed\n", passed, failed);
    fflush(stdout);

    DestroyWindow(host);
    return failed == 0 ? 0 : 1;
}
