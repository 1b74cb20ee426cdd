/*
 * The program's sort loop (src/sort_list.cpp, ascending) over any store that
 * can read an item into a buffer and move the compared item one place up.
 * The stand-ins of the list box run it; the list box itself runs the real
 * SortList.
 */

#ifndef BENCH_SAME_SORT_H
#define BENCH_SAME_SORT_H

#include <windows.h>

#include <cstring>

namespace bench
{

constexpr int kNameBuffer = 50;

template <class Store> void SortLikeTheProgram(Store &store, bool caseInsensitive)
{
    char buffer1[kNameBuffer];
    char buffer2[kNameBuffer];
    for (int i = store.Count(); i > 0; --i)
    {
        store.Read(0, buffer1);
        for (int j = 1; j < i; ++j)
        {
            store.Read(j, buffer2);
            const int order =
                caseInsensitive ? lstrcmpiA(buffer1, buffer2) : std::strcmp(buffer1, buffer2);
            if (order > 0)
            {
                store.MoveUp(j, buffer1, buffer2);
            }
            else
            {
                lstrcpyA(buffer1, buffer2);
            }
        }
    }
}

} // namespace bench

#endif
