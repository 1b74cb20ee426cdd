/* The names that the benchmark sorts: made up, the same on every run. */

#ifndef BENCH_NAMES_H
#define BENCH_NAMES_H

#include <string>
#include <vector>

namespace bench
{

/* n names in windows-1252, at most 49 bytes each, from a fixed seed. */
std::vector<std::string> RandomNames(size_t n);

/* The order that SortList gives in ascending order (a stable sort). */
std::vector<std::string> Sorted(std::vector<std::string> names, bool caseInsensitive);

} // namespace bench

#endif
