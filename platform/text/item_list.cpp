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

/* The items between the gap and index cross it. The sort moves it by one,
 * which is a single copy of a number; a longer way is taken out of line. */
inline void ItemList::MoveGapTo(size_t index)
{
    Handle *order = order_.data();
    if (gapStart_ == index + 1)
    {
        order[--gapEnd_] = order[--gapStart_];
    }
    else if (gapStart_ + 1 == index)
    {
        order[gapStart_++] = order[gapEnd_++];
    }
    else if (gapStart_ != index)
    {
        MoveGapFar(index);
    }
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

inline void ItemList::Place(size_t index, Handle handle)
{
    MoveGapTo(index);
    order_[gapStart_++] = handle;
    ++count_;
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

bool ItemList::Insert(size_t index, std::string_view text)
{
    if (index > count_)
    {
        return false;
    }
    const size_t length = text.size();
    const Handle handle = spares_;
    if (handle == kNoSlot || length > kInline || gapStart_ == gapEnd_)
    {
        return InsertSlowly(index, text);
    }
    // The slot erased last takes the text in place.
    Slot &slot = slots_[handle];
    spares_ = slot.nextSpare;
    slot.length = static_cast<uint32_t>(length);
    std::memmove(slot.text, text.data(), length);
    slot.text[length] = '\0';
    Place(index, handle);
    return true;
}

bool ItemList::Erase(size_t index)
{
    if (index >= count_)
    {
        return false;
    }
    MoveGapTo(index);
    const Handle handle = order_[gapEnd_++];
    --count_;
    Slot &slot = slots_[handle];
    if (slot.length > kInline)
    {
        ReleaseLong(handle);
    }
    slot.nextSpare = spares_;
    spares_ = handle;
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
