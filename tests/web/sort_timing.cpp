/*
 * How long SortList takes on the list box of the main dialog's template,
 * for n made-up names put in reversed order, case-sensitive and not: the
 * same program built natively and for the browser, so that the two can be
 * set side by side (tests/web/measure runs both). Prints one line a case:
 *
 *   sort N ORDER CASE MS
 *
 * The fastest of a few runs. Checks that the result is in order, by the
 * program's own comparison.
 */

#include "core/core.h"
#include "no_screen.h"
#include "ranquil.h"
#include "resource_ids.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

/* n names of letters, some capitals and some accented ones, 4 to 12 long. */
std::vector<std::string> Names(size_t n)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  "\xE9\xE8\xE0\xFC\xF6\xE7\xC9\xD6";
    std::mt19937 random(1252);
    std::vector<std::string> names;
    for (size_t i = 0; i < n; i++)
    {
        std::string name;
        size_t length = 4 + random() % 9;
        for (size_t k = 0; k < length; k++)
        {
            name += letters[random() % (sizeof letters - 1)];
        }
        names.push_back(name);
    }
    return names;
}

double SortOnce(core::Dialog *dialog, const std::vector<std::string> &names, bool caseInsensitive,
                bool &ordered)
{
    SendDlgItemMessageA(dialog, IDC_LIST, LB_RESETCONTENT, 0, 0);
    for (const std::string &name : names)
    {
        SendDlgItemMessageA(dialog, IDC_LIST, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    }
    auto start = std::chrono::steady_clock::now();
    SortList(dialog, IDC_LIST, caseInsensitive, FALSE);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ordered = true;
    char before[64] = "", now[64] = "";
    int count = (int)SendDlgItemMessageA(dialog, IDC_LIST, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++)
    {
        SendDlgItemMessageA(dialog, IDC_LIST, LB_GETTEXT, i, (LPARAM)now);
        if (i > 0 && (caseInsensitive ? lstrcmpiA(before, now) : std::strcmp(before, now)) > 0)
        {
            ordered = false;
        }
        std::copy(now, now + sizeof now, before);
    }
    return ms;
}

} // namespace

int main()
{
    NoScreen quiet;
    core::SetFrontEnd(&quiet);
    core::Dialog *dialog =
        core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr, HostProc, 0);
    if (!dialog)
    {
        std::printf("no dialog\n");
        return 1;
    }
    int result = 0;
    for (size_t n : {1000, 4000})
    {
        std::vector<std::string> names = Names(n);
        std::sort(names.begin(), names.end());
        std::reverse(names.begin(), names.end());
        for (bool caseInsensitive : {false, true})
        {
            double best = 1e300;
            bool ordered = true;
            for (int run = 0; run < 3; run++)
            {
                best = std::min(best, SortOnce(dialog, names, caseInsensitive, ordered));
            }
            std::printf("sort %zu reversed %s %.1f%s\n", n,
                        caseInsensitive ? "insensitive" : "sensitive", best,
                        ordered ? "" : " OUT OF ORDER");
            std::fflush(stdout);
            result |= ordered ? 0 : 1;
        }
    }
    core::DestroyDialog(dialog);
    core::SetFrontEnd(nullptr);
    return result;
}
