/*
 * Makes the benchmark's input and the reference order to check against. RandomNames draws from a
 * generator with a fixed seed, and Sorted orders a copy of a list by the same two comparisons the
 * measured sort uses.
 */
#include "names.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace bench
{

std::vector<std::string> RandomNames(size_t n)
{
    // Mostly plain letters, with some accents, apostrophes, hyphens and
    // double names, as a list of people's names has.
    static const char kAccented[] = "\xE9\xE8\xF6\xFC\xF1\xE5\xE7\xC9\xD6";
    // The engine's output is fixed by the standard, unlike that of the library's distributions, so
    // plain remainders give the same names with any library. Adding, removing or reordering a draw
    // changes the names that follow.
    std::mt19937 random(1252);
    std::vector<std::string> names;
    names.reserve(n);
    for (size_t k = 0; k < n; ++k)
    {
        std::string name;
        const int words = random() % 10 == 0 ? 2 : 1;
        for (int w = 0; w < words; ++w)
        {
            if (w > 0)
            {
                name += random() % 2 ? ' ' : '-';
            }
            const int length = 3 + static_cast<int>(random() % 9);
            for (int c = 0; c < length; ++c)
            {
                const unsigned pick = random() % 100;
                char ch = static_cast<char>('a' + random() % 26);
                if (pick < 4)
                {
                    // The subtraction keeps the string's terminating zero out of the choice.
                    ch = kAccented[random() % (sizeof kAccented - 1)];
                }
                else if (c == 0 || pick < 10)
                {
                    ch = static_cast<char>(ch - 'a' + 'A');
                }
                name += ch;
                if (c == 0 && random() % 30 == 0)
                {
                    name += '\'';
                }
            }
        }
        // With the terminator, 49 bytes fill a 50-byte name buffer exactly.
        names.push_back(name.substr(0, 49));
    }
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names, bool caseInsensitive)
{
    // Stable, so names that differ only in case keep their input order under lstrcmpiA.
    std::stable_sort(names.begin(), names.end(),
                     [caseInsensitive](const std::string &a, const std::string &b) {
                         return caseInsensitive ? lstrcmpiA(a.c_str(), b.c_str()) < 0
                                                : std::strcmp(a.c_str(), b.c_str()) < 0;
                     });
    return names;
}

} // namespace bench
