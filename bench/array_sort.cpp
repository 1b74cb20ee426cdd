/*
 * The baseline: the same comparisons and copies on a plain array of 50-byte
 * names, where the move is a swap of two neighbours.
 */

#include "same_sort.h"
#include "subjects.h"

#include <array>
#include <cstring>

namespace bench
{

namespace
{

struct NameArray
{
    std::vector<std::array<char, kNameBuffer>> items;

    int Count() const
    {
        return static_cast<int>(items.size());
    }
    void Read(int k, char *buffer) const
    {
        std::strcpy(buffer, items[k].data());
    }
    /* The compared item (buffer2) takes the carried one's place (buffer1). */
    void MoveUp(int j, const char *carried, const char *compared)
    {
        std::strcpy(items[j - 1].data(), compared);
        std::strcpy(items[j].data(), carried);
    }
};

NameArray array;

const Registration registration(Subject{
    "array", 2,
    [](const std::vector<std::string> &names) {
        array.items.assign(names.size(), {});
        for (size_t k = 0; k < names.size(); ++k)
        {
            std::strcpy(array.items[k].data(), names[k].c_str());
        }
    },
    [](bool caseInsensitive) { SortLikeTheProgram(array, caseInsensitive); },
    [] {
        std::vector<std::string> names;
        for (const auto &item : array.items)
        {
            names.emplace_back(item.data());
        }
        return names;
    }});

} // namespace

} // namespace bench
