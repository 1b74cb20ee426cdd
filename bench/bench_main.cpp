/*
 * SortList at 1,000, 4,000 and 16,000 names, in random, sorted and reversed
 * order, with strcmp and with lstrcmpiA, on each subject: the list box, its
 * store alone, and a plain array. Each run checks the order it produced.
 * At the end a table sets the list box beside the array.
 */

#include "names.h"
#include "subjects.h"

#include "text/collation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace bench
{

namespace
{

// MakeInput compares against these words, so a new or changed order needs a matching branch there;
// any word but "random" gets sorted input.
const char *const kOrders[] = {"random", "sorted", "reversed"};

// The names a subject loads and the result it must read back, kept apart so that checking the
// result costs no sort during the run.
struct Input
{
    std::vector<std::string> names;
    std::vector<std::string> expected;
};

// Builds "reversed" by sorting first and then turning the list round, so names that compare equal
// change places too. With "Ann" and "ann" under lstrcmpiA, a sorted Ann, ann becomes ann, Ann, and
// the stable sort into expected keeps it so.
Input MakeInput(size_t n, const std::string &order, bool caseInsensitive)
{
    Input input;
    input.names = RandomNames(n);
    if (order != "random")
    {
        input.names = Sorted(input.names, caseInsensitive);
        if (order == "reversed")
        {
            std::reverse(input.names.begin(), input.names.end());
        }
    }
    // Names that compare equal keep their order in the input.
    input.expected = Sorted(input.names, caseInsensitive);
    return input;
}

// Times one subject on one input, then compares the whole result with the expected list, so a lost
// or doubled name fails as well as a wrong order.
void RunSort(benchmark::State &state, const Subject &subject, const Input &input,
             bool caseInsensitive)
{
    // The sort works in place, so the names are loaded again before each pass, with the clock
    // stopped; otherwise a second pass would time an already sorted list.
    for (auto _ : state)
    {
        state.PauseTiming();
        subject.load(input.names);
        state.ResumeTiming();
        subject.sort(caseInsensitive);
    }
    // Stands after the loop, so it judges the result of the last pass. An error here makes
    // ReportRuns leave the time out of the table.
    if (subject.read() != input.expected)
    {
        state.SkipWithError("the sort gave a wrong order");
    }
}

using Key = std::tuple<size_t, std::string, std::string>; // n, comparison, order

/* Prints the usual lines, and keeps the times for the table at the end. */
class TableReporter : public benchmark::ConsoleReporter
{
  public:
    // Filters out failed runs and the aggregates (mean, median) that the library reports for
    // repetitions, so that the map holds times of real runs.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
        {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
            {
                /* Of several repetitions (--benchmark_repetitions=N), the
                 * fastest: the one the rest of the machine disturbed least. */
                const double time = run.GetAdjustedRealTime();
                // function_name is the name as registered, without suffixes such as the iteration
                // count, so PrintTable can find it again through Name.
                auto it = times.find(run.run_name.function_name);
                if (it == times.end() || time < it->second)
                {
                    times[run.run_name.function_name] = time;
                }
            }
        }
    }
    std::map<std::string, double> times; // by benchmark name, in milliseconds
};

// The key that joins registration and table: both must build it here or the lookup misses. An
// example is SortList/array/strcmp/random/1000.
std::string Name(const std::string &subject, const std::string &comparison,
                 const std::string &order, size_t n)
{
    return "SortList/" + subject + "/" + comparison + "/" + order + "/" + std::to_string(n);
}

// Looks the times up by name. A benchmark that was filtered out or failed has none and shows as 0,
// and the ratios guard against dividing by it.
void PrintTable(const TableReporter &reporter, const std::vector<size_t> &sizes)
{
    auto time = [&](const std::string &name) {
        auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second;
    };
    std::printf("\n%7s %-9s %-10s %12s %12s %12s %9s %9s\n", "n", "order", "compare", "listbox ms",
                "itemlist ms", "array ms", "box/array", "list/array");
    for (const char *comparison : {"strcmp", "lstrcmpiA"})
    {
        for (const char *order : kOrders)
        {
            for (size_t n : sizes)
            {
                const double box = time(Name("listbox", comparison, order, n));
                const double items = time(Name("itemlist", comparison, order, n));
                const double array = time(Name("array", comparison, order, n));
                std::printf("%7zu %-9s %-10s %12.3f %12.3f %12.3f %9.2f %9.2f\n", n, order,
                            comparison, box, items, array, array > 0 ? box / array : 0.0,
                            array > 0 ? items / array : 0.0);
            }
        }
    }
    // Growth compares the last two sizes in the order given, so it needs at least two.
    if (sizes.size() >= 2)
    {
        const size_t small = sizes[sizes.size() - 2];
        const size_t large = sizes.back();
        // The squares are taken in double so they cannot overflow an integer. From 4000 to 16000
        // names the figure is 256,000,000 / 16,000,000 = 16.
        std::printf("\nGrowth from %zu to %zu names (%.0f if quadratic):\n", small, large,
                    static_cast<double>(large) * large / (static_cast<double>(small) * small));
        for (const Subject &subject : Subjects())
        {
            for (const char *comparison : {"strcmp", "lstrcmpiA"})
            {
                for (const char *order : kOrders)
                {
                    const double a = time(Name(subject.name, comparison, order, small));
                    const double b = time(Name(subject.name, comparison, order, large));
                    std::printf("  %-8s %-10s %-9s %6.1f\n", subject.name.c_str(), comparison,
                                order, a > 0 ? b / a : 0.0);
                }
            }
        }
    }
}

/* Takes "--sizes=a,b,c" out of the arguments. */
std::vector<size_t> TakeSizes(int &argc, char **argv)
{
    std::vector<size_t> sizes = {1000, 4000, 16000};
    const char *prefix = "--sizes=";
    for (int k = 1; k < argc; ++k)
    {
        // A --sizes argument replaces the defaults entirely, and a later one replaces an earlier
        // one.
        if (std::strncmp(argv[k], prefix, std::strlen(prefix)) == 0)
        {
            sizes.clear();
            std::string list = argv[k] + std::strlen(prefix);
            size_t start = 0;
            while (start < list.size())
            {
                // For the last number find returns npos, which min turns into the list's length;
                // start then passes the end and the loop stops.
                const size_t comma = std::min(list.find(',', start), list.size());
                const unsigned long value =
                    std::strtoul(list.substr(start, comma - start).c_str(), nullptr, 10);
                // Drops zeros and pieces that do not begin with a number: "1000,x,4000" gives 1000
                // and 4000.
                if (value > 0)
                {
                    sizes.push_back(value);
                }
                start = comma + 1;
            }
            // Closes the gap in argv, then steps k back so that the argument moved into this slot
            // is looked at too.
            std::copy(argv + k + 1, argv + argc, argv + k);
            --argc;
            --k;
        }
    }
    return sizes;
}

} // namespace

} // namespace bench

int main(int argc, char **argv)
{
    using namespace bench;
    const std::vector<size_t> sizes = TakeSizes(argc, argv);
    text::SetCollationLocale(""); // the same order on every machine

    std::vector<Subject> &subjects = Subjects();
    // Start-up order across source files is not fixed, so the rank decides. The sort must come
    // before registration, because the lambdas below hold references to these elements.
    std::sort(subjects.begin(), subjects.end(),
              [](const Subject &a, const Subject &b) { return a.rank < b.rank; });

    // The lambdas keep references to the inputs until the benchmarks run; a map's values stay
    // where they are while more are inserted.
    std::map<Key, Input> inputs;
    for (const char *comparison : {"strcmp", "lstrcmpiA"})
    {
        const bool caseInsensitive = std::strcmp(comparison, "lstrcmpiA") == 0;
        for (const char *order : kOrders)
        {
            for (size_t n : sizes)
            {
                const Input &input = inputs[Key(n, comparison, order)] =
                    MakeInput(n, order, caseInsensitive);
                for (const Subject &subject : subjects)
                {
                    benchmark::RegisterBenchmark(
                        Name(subject.name, comparison, order, n).c_str(),
                        [&subject, &input, caseInsensitive](benchmark::State &state) {
                            RunSort(state, subject, input, caseInsensitive);
                        })
                        ->Iterations(n <= 1000 ? 5 : 1)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }

    // Runs after TakeSizes, since --sizes left in argv would be reported as unrecognized and end
    // the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter, sizes);
    for (const Subject &subject : subjects)
    {
        if (subject.finish)
        {
            subject.finish();
        }
    }
    benchmark::Shutdown();
    return 0;
}
