#include "text/item_list.h"

#include <utility>

namespace text
{

void ItemList::MoveGapTo(size_t index)
{
    if (GapLength() == 0)
    {
        // An empty gap stands anywhere; moving items across it would move them onto themselves.
        gapStart_ = index;
        gapEnd_ = index;
        return;
    }
    // Items between the gap and index cross it, one move each.
    while (gapStart_ > index)
    {
        --gapStart_;
        --gapEnd_;
        slots_[gapEnd_] = std::move(slots_[gapStart_]);
        slots_[gapStart_].clear();
    }
    while (gapStart_ < index)
    {
        slots_[gapStart_] = std::move(slots_[gapEnd_]);
        slots_[gapEnd_].clear();
        ++gapStart_;
        ++gapEnd_;
    }
}

void ItemList::Grow()
{
    // Doubling keeps appends O(1) amortized; the new room becomes the gap.
    const size_t count = size();
    const size_t capacity = count < 8 ? 16 : count * 2;
    std::vector<std::string> slots(capacity);
    const size_t newGapEnd = capacity - (count - gapStart_);
    for (size_t k = 0; k < gapStart_; ++k)
    {
        slots[k] = std::move(slots_[k]);
    }
    for (size_t k = gapEnd_; k < slots_.size(); ++k)
    {
        slots[newGapEnd + (k - gapEnd_)] = std::move(slots_[k]);
    }
    slots_.swap(slots);
    gapEnd_ = newGapEnd;
}

bool ItemList::Insert(size_t index, std::string text)
{
    if (index > size())
    {
        return false;
    }
    if (GapLength() == 0)
    {
        Grow();
    }
    MoveGapTo(index);
    slots_[gapStart_] = std::move(text);
    ++gapStart_;
    return true;
}

bool ItemList::Erase(size_t index)
{
    if (index >= size())
    {
        return false;
    }
    MoveGapTo(index);
    slots_[gapEnd_] = std::string();
    ++gapEnd_;
    return true;
}

void ItemList::Clear()
{
    std::vector<std::string>().swap(slots_);
    gapStart_ = 0;
    gapEnd_ = 0;
}

} // namespace text
