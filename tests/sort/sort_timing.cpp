/*
 * sort_timing [SIZE...]: how long the program's SortList takes on the main
 * dialog's list box to sort names that stand in reverse order, ascending,
 * ignoring case and exactly; and, beside it, lstrcmpiA alone on every pair
 * of the names (as many comparisons as the sort makes). One line a run: the
 * mode, the number of names and the fastest of three runs in milliseconds. Built in the native and
 * the web build alike; scripts/sort-timing.sh runs both and prints the ratios.
 */

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "names.h"
#include "no_screen.h"
#include "ranquil.h"
#include "resource_ids.h"
#include "text/collation.h"

namespace
{

INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

/* Milliseconds for one sort of the names, which are put in the list first. */
double TimeOneSort(HWND dlg, const std::vector<std::string> &names, BOOL caseInsensitive)
{
    SendDlgItemMessageA(dlg, IDC_LIST, LB_RESETCONTENT, 0, 0);
    for (const std::string &name : names)
    {
        SendDlgItemMessageA(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    const auto start = std::chrono::steady_clock::now();
    SortList(dlg, IDC_LIST, caseInsensitive, FALSE);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

/* Milliseconds for lstrcmpiA on every pair of the names. */
double TimeComparisons(const std::vector<std::string> &names)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < names.size(); ++i)
    {
        for (size_t j = i + 1; j < names.size(); ++j)
        {
            lstrcmpiA(names[i].c_str(), names[j].c_str()); // counted: never left out
        }
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

/* The fastest of three runs. */
template <typename Run> double Fastest(Run run)
{
    double best = run();
    for (int k = 1; k < 3; ++k)
    {
        best = std::min(best, run());
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<size_t> sizes;
    for (int k = 1; k < argc; ++k)
    {
        sizes.push_back(static_cast<size_t>(std::strtoul(argv[k], nullptr, 10)));
    }
    if (sizes.empty())
    {
        sizes = {1000, 4000};
    }

    text::SetCollationLocale(""); // the same order on every machine
    NoScreen screen;
    core::SetFrontEnd(&screen);
    core::Dialog *dialog =
        core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr, HostProc, 0);
    if (!dialog)
    {
        std::fprintf(stderr, "sort_timing: the main dialog cannot be made\n");
        return 1;
    }
    HWND dlg = dialog;
    for (const BOOL caseInsensitive : {TRUE, FALSE})
    {
        for (const size_t n : sizes)
        {
            std::vector<std::string> names = bench::Sorted(bench::RandomNames(n), caseInsensitive);
            std::reverse(names.begin(), names.end());
            const double ms = Fastest([&] { return TimeOneSort(dlg, names, caseInsensitive); });
            std::printf("%s %zu %.1f\n", caseInsensitive ? "case-insensitive" : "case-sensitive", n,
                        ms);
            std::fflush(stdout);
        }
    }
    for (const size_t n : sizes)
    {
        std::vector<std::string> names = bench::Sorted(bench::RandomNames(n), true);
        std::reverse(names.begin(), names.end());
        std::printf("lstrcmpiA-pairs %zu %.1f\n", n,
                    Fastest([&] { return TimeComparisons(names); }));
        std::fflush(stdout);
    }
    core::DestroyDialog(dialog);
    core::SetFrontEnd(nullptr);
    return 0;
}
