/*
 * One sort of each subject, for an instruction count under callgrind:
 *
 *   ranquil_move_cost N ORDER COMPARE [SUBJECT] [--trace=FILE]
 *
 * sorts N names (ORDER random, sorted or reversed; COMPARE strcmp or
 * lstrcmpiA) on one subject (listbox, itemlist or array; all of them in turn
 * without SUBJECT) inside a call of MeasuredSort, and prints how many moves
 * and reads the sort made. bench/move_cost.sh runs it with callgrind
 * counting only inside MeasuredSort, and divides. It prints the time each
 * sort took too, and its CPU time (the figure to read on a busy machine);
 * with --trace (the list box), the sort is traced into FILE.
 */

#include "names.h"
#include "same_sort.h"
#include "subjects.h"

#include "core/trace.h"
#include "program_names.h"
#include "text/collation.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench
{

/* What callgrind counts: one subject's sort, nothing around it. */
[[gnu::noinline]] void MeasuredSort(const Subject &subject, bool caseInsensitive)
{
    subject.sort(caseInsensitive);
    asm volatile("" ::: "memory");
}

namespace
{

/* The program's loop on a plain vector, to count its moves and reads. */
struct Counter
{
    std::vector<std::string> items;
    long moves = 0, reads = 0;

    int Count() const
    {
        return static_cast<int>(items.size());
    }
    void Read(int k, char *buffer)
    {
        ++reads;
        std::strcpy(buffer, items[k].c_str());
    }
    void MoveUp(int j, const char *, const char *)
    {
        ++moves;
        std::swap(items[j - 1], items[j]);
    }
};

} // namespace

} // namespace bench

int main(int argc, char **argv)
{
    using namespace bench;
    InstallProgramNames(); /* --trace-filter may name a control */
    core::TraceOptions trace;
    int kept = 1;
    for (int k = 1; k < argc; ++k)
    {
        std::string error;
        if (!core::ParseTraceOption(argv[k], trace, error))
        {
            argv[kept++] = argv[k];
        }
        else if (!error.empty())
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    argc = kept;
    if (argc != 4 && argc != 5)
    {
        std::fprintf(stderr, "usage: %s N random|sorted|reversed strcmp|lstrcmpiA [SUBJECT]\n",
                     argv[0]);
        return 2;
    }
    const size_t n = std::strtoul(argv[1], nullptr, 10);
    const std::string order = argv[2];
    const bool caseInsensitive = std::strcmp(argv[3], "lstrcmpiA") == 0;
    text::SetCollationLocale("");

    std::vector<std::string> names = RandomNames(n);
    if (order != "random")
    {
        names = Sorted(names, caseInsensitive);
        if (order == "reversed")
        {
            std::reverse(names.begin(), names.end());
        }
    }
    Counter counter{names};
    SortLikeTheProgram(counter, caseInsensitive);
    std::printf("moves %ld reads %ld\n", counter.moves, counter.reads);

    std::vector<Subject> &subjects = Subjects();
    std::sort(subjects.begin(), subjects.end(),
              [](const Subject &a, const Subject &b) { return a.rank < b.rank; });
    for (const Subject &subject : subjects)
    {
        if (argc == 5 && subject.name != argv[4])
        {
            continue;
        }
        subject.load(names);
        if (trace.on)
        {
            std::string error;
            if (!core::StartTraceFromOptions(trace, error))
            {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
        }
        const auto started = std::chrono::steady_clock::now();
        const std::clock_t startedCpu = std::clock();
        MeasuredSort(subject, caseInsensitive);
        core::StopTrace();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double cpuSeconds = (double)(std::clock() - startedCpu) / CLOCKS_PER_SEC;
        const bool right = subject.read() == counter.items;
        std::printf("subject %s %s in %.3f s (%.3f s of CPU time)\n", subject.name.c_str(),
                    right ? "sorted" : "WRONG ORDER", seconds, cpuSeconds);
        if (subject.finish)
        {
            subject.finish();
        }
    }
    return 0;
}
