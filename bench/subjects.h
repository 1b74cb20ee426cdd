/*
 * What the benchmark sorts on: a store of names that it can load, sort with
 * the program's algorithm and read back. Each source file adds its subject
 * with a Registration at start-up.
 */

#ifndef BENCH_SUBJECTS_H
#define BENCH_SUBJECTS_H

#include <functional>
#include <string>
#include <vector>

namespace bench
{

struct Subject
{
    std::string name; // "listbox", "array", ...
    int rank;         // the order of the subjects in the report
    std::function<void(const std::vector<std::string> &names)> load;
    std::function<void(bool caseInsensitive)> sort; // ascending
    std::function<std::vector<std::string>()> read;
    std::function<void()> finish = nullptr; // before the program ends, if set
};

std::vector<Subject> &Subjects();

struct Registration
{
    explicit Registration(Subject subject)
    {
        Subjects().push_back(std::move(subject));
    }
};

} // namespace bench

#endif
