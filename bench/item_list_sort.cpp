/*
 * The list box's store alone: the program's loop on a text::ItemList, with
 * the list box's delete and insert but none of its messages.
 */

#include "same_sort.h"
#include "subjects.h"

#include "text/item_list.h"

#include <cstring>

namespace bench
{

namespace
{

struct Store
{
    text::ItemList items;

    int Count() const
    {
        return static_cast<int>(items.size());
    }
    void Read(int k, char *buffer) const
    {
        std::strcpy(buffer, items[static_cast<size_t>(k)].c_str());
    }
    void MoveUp(int j, const char *, const char *compared)
    {
        items.Erase(static_cast<size_t>(j));
        items.Insert(static_cast<size_t>(j - 1), compared);
    }
};

Store store;

const Registration registration(Subject{
    "itemlist", 1,
    [](const std::vector<std::string> &names) {
        store.items.Clear();
        for (const std::string &name : names)
        {
            store.items.Append(name);
        }
    },
    [](bool caseInsensitive) { SortLikeTheProgram(store, caseInsensitive); },
    [] {
        std::vector<std::string> names;
        for (size_t k = 0; k < store.items.size(); ++k)
        {
            names.push_back(store.items[k]);
        }
        return names;
    }});

} // namespace

} // namespace bench
