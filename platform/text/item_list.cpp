#include "text/item_list.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace text
{

std::ostream &operator<<(std::ostream &out, const ItemText &text)
{
    return out << static_cast<std::string_view>(text);
}

void ItemList::Grow()
{
    // Doubling keeps appends O(1) amortized; the new room becomes the gap.
    const size_t capacity = count_ < 8 ? 16 : count_ * 2;
    std::vector<Handle> order(capacity);
    const size_t newGapEnd = capacity - (count_ - gapStart_);
    std::copy(order_.begin(), order_.begin() + static_cast<ptrdiff_t>(gapStart_), order.begin());
    std::copy(order_.begin() + static_cast<ptrdiff_t>(gapEnd_), order_.end(),
              order.begin() + static_cast<ptrdiff_t>(newGapEnd));
    order_.swap(order);
    gapEnd_ = newGapEnd;
}

void ItemList::MoveGapFar(size_t index)
{
    Handle *order = order_.data();
    if (gapStart_ > index)
    {
        const size_t n = gapStart_ - index;
        std::memmove(order + gapEnd_ - n, order + index, n * sizeof(Handle));
        gapStart_ -= n;
        gapEnd_ -= n;
    }
    else
    {
        const size_t n = index - gapStart_;
        std::memmove(order + gapStart_, order + gapEnd_, n * sizeof(Handle));
        gapStart_ += n;
        gapEnd_ += n;
    }
}

void ItemList::ReleaseLong(Handle handle)
{
    std::string().swap(long_[handle]);
}

/* An insert that needs more than a spare slot: room in the gap, a new slot,
 * or a long text. A new slot may move the others, and text may be one of
 * them, so it is copied first then. */
bool ItemList::InsertSlowly(size_t index, std::string_view text)
{
    if (gapStart_ == gapEnd_)
    {
        Grow();
    }
    std::string copy;
    Handle handle = spares_;
    if (handle != kNoSlot)
    {
        spares_ = slots_[handle].nextSpare;
    }
    else
    {
        if (slots_.size() == slots_.capacity())
        {
            copy.assign(text.data(), text.size());
            text = copy;
        }
        handle = static_cast<Handle>(slots_.size());
        slots_.emplace_back();
    }
    Slot &slot = slots_[handle];
    slot.length = static_cast<uint32_t>(text.size());
    if (text.size() <= kInline)
    {
        std::memmove(slot.text, text.data(), text.size());
        slot.text[text.size()] = '\0';
    }
    else
    {
        std::string stored(text); // before long_ grows, in case text is one of them
        if (long_.size() <= handle)
        {
            long_.resize(slots_.size());
        }
        long_[handle].swap(stored);
    }
    Place(index, handle);
    return true;
}

void ItemList::Clear()
{
    std::vector<Handle>().swap(order_);
    std::vector<Slot>().swap(slots_);
    std::vector<std::string>().swap(long_);
    gapStart_ = 0;
    gapEnd_ = 0;
    count_ = 0;
    spares_ = kNoSlot;
}

} // namespace text
