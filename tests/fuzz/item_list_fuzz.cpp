/*
 * The list box's store against a plain vector of strings: any run of
 * inserts, erases (at any index, past the end too), appends and clears
 * leaves both holding the same texts in the same order, each terminated.
 */

#include "text/item_list.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"

namespace
{

void Same(const text::ItemList &list, const std::vector<std::string> &model)
{
    Require(list.size() == model.size(), "the store holds as many texts as the model");
    Require(list.empty() == model.empty(), "the store is empty when the model is");
    for (size_t i = 0; i < model.size(); ++i)
    {
        text::ItemText item = list[i];
        Require(std::string(item) == model[i], "the store holds the model's texts in its order");
        Require(item.c_str()[item.size()] == '\0', "each text is terminated");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    text::ItemList list;
    std::vector<std::string> model;
    while (!in.Empty())
    {
        switch (in.Below(8))
        {
        case 0:
        case 1:
        case 2: { /* insert anywhere, one place past the end too */
            size_t index = in.Below(model.size() + 2);
            std::string text = in.Text(text::ItemList::kInline + 10);
            bool inserted = list.Insert(index, text);
            Require(inserted == (index <= model.size()),
                    "an insert is refused exactly past the end");
            if (inserted)
                model.insert(model.begin() + static_cast<long>(index), text);
            break;
        }
        case 3:
        case 4: { /* erase, one place past the last item too */
            size_t index = in.Below(model.size() + 1);
            bool erased = list.Erase(index);
            Require(erased == (index < model.size()),
                    "an erase is refused exactly where there is no item");
            if (erased)
                model.erase(model.begin() + static_cast<long>(index));
            break;
        }
        case 5:
        case 6: {
            std::string text = in.Text(text::ItemList::kInline + 10);
            list.Append(text);
            model.push_back(text);
            break;
        }
        default:
            list.Clear();
            model.clear();
            break;
        }
        Same(list, model);
    }
    return 0;
}
