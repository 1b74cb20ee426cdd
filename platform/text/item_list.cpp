#include "text/item_list.h"

#include <algorithm>

namespace text
{

void ItemList::MoveGapTo(size_t index)
{
    // The items between the gap and index cross it; the sort moves it by one.
    Handle *order = order_.data();
    while (gapStart_ > index)
    {
        order[--gapEnd_] = order[--gapStart_];
    }
    while (gapStart_ < index)
    {
        order[gapStart_++] = order[gapEnd_++];
    }
}

void ItemList::Grow()
{
    // Doubling keeps appends O(1) amortized; the new room becomes the gap.
    const size_t count = size();
    const size_t capacity = count < 8 ? 16 : count * 2;
    std::vector<Handle> order(capacity);
    const size_t newGapEnd = capacity - (count - gapStart_);
    std::copy(order_.begin(), order_.begin() + static_cast<ptrdiff_t>(gapStart_), order.begin());
    std::copy(order_.begin() + static_cast<ptrdiff_t>(gapEnd_), order_.end(),
              order.begin() + static_cast<ptrdiff_t>(newGapEnd));
    order_.swap(order);
    gapEnd_ = newGapEnd;
}

bool ItemList::Insert(size_t index, std::string_view text)
{
    if (index > size())
    {
        return false;
    }
    if (GapLength() == 0)
    {
        Grow();
    }
    Handle handle;
    if (free_.empty())
    {
        handle = static_cast<Handle>(pool_.size());
        pool_.emplace_back(text);
    }
    else
    {
        handle = free_.back();
        free_.pop_back();
        pool_[handle].assign(text.data(), text.size());
    }
    MoveGapTo(index);
    order_[gapStart_] = handle;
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
    const Handle handle = order_[gapEnd_];
    pool_[handle].clear();
    free_.push_back(handle);
    ++gapEnd_;
    return true;
}

void ItemList::Clear()
{
    std::vector<Handle>().swap(order_);
    std::vector<std::string>().swap(pool_);
    std::vector<Handle>().swap(free_);
    gapStart_ = 0;
    gapEnd_ = 0;
}

} // namespace text
