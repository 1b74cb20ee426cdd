/*
 * The list box's store of item texts (windows-1252 bytes).
 *
 * Each text stands in a slot of 64 bytes: its length and, for a text of at
 * most kInline bytes (every name fits), the bytes themselves with a
 * terminator; a longer text lives in a string of its own beside the slot.
 * The order of the items is a gap buffer of slot numbers: one array with a
 * run of free places, the gap, at the place of the last change. An insert
 * or erase moves the gap there first, at the cost of copying one number per
 * item in between. The sort deletes item j and inserts a text at j - 1, so
 * each of its moves copies two numbers and the text. An erased slot goes to
 * the front of a list of spares, and the next insert copies its text into
 * that same slot: no allocation once the list has held as many items.
 */

#ifndef TEXT_ITEM_LIST_H
#define TEXT_ITEM_LIST_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace text
{

/* An item's text as the store holds it, terminated; valid until the list
 * changes. Reads like a std::string_view and converts to a std::string. */
class ItemText : public std::string_view
{
  public:
    ItemText(const char *text, size_t length) : std::string_view(text, length)
    {
    }
    const char *c_str() const
    {
        return data();
    }
    operator std::string() const
    {
        return std::string(data(), size());
    }
};

std::ostream &operator<<(std::ostream &out, const ItemText &text);

class ItemList
{
  public:
    /* The longest text kept in its slot. */
    static constexpr size_t kInline = 55;

    size_t size() const
    {
        return count_;
    }
    bool empty() const
    {
        return count_ == 0;
    }

    /* The text of item index; index must be below size(). */
    ItemText operator[](size_t index) const
    {
        const Handle handle = order_[index < gapStart_ ? index : index + (gapEnd_ - gapStart_)];
        const Slot &slot = slots_[handle];
        if (slot.length <= kInline)
        {
            return ItemText(slot.text, slot.length);
        }
        return ItemText(long_[handle].c_str(), slot.length);
    }

    /*
     * Inserts a copy of text before item index (index == size() appends).
     * Returns false, changing nothing, when index is past the end.
     */
    bool Insert(size_t index, std::string_view text);

    /* Removes item index. Returns false, changing nothing, when there is none. */
    bool Erase(size_t index);

    void Append(std::string_view text)
    {
        Insert(count_, text);
    }

    /*
     * Erase and Insert in their common case, as the sort's moves meet it: the
     * gap at or next to index, a text that fits its slot and, to insert, a
     * spare slot and room in the gap. Inline and without a call, for a
     * caller that has no other: false, changing nothing, where they do not
     * apply (then Erase or Insert does it).
     */
    bool EraseQuickly(size_t index);
    bool InsertQuickly(size_t index, const char *text, size_t length);

    /* Copies n bytes (1 to kInline + 1) without a call: a text and its
     * terminator out of a slot, or into one. */
    static void CopyShort(char *to, const char *from, size_t n);

    void Clear();

  private:
    using Handle = uint32_t;
    static constexpr Handle kNoSlot = 0xFFFFFFFF;

    struct Slot
    {
        uint32_t length;
        Handle nextSpare;       /* while a spare: the next one, or kNoSlot */
        char text[kInline + 1]; /* a short text and its terminator */
    };
    static_assert(sizeof(Slot) == 64, "a slot fills one cache line");

    [[gnu::noinline]] bool InsertSlowly(size_t index, std::string_view text);
    void MoveGapTo(size_t index);
    [[gnu::noinline]] void MoveGapFar(size_t index);
    [[gnu::noinline]] void ReleaseLong(Handle handle);
    bool GapNear(size_t index) const
    {
        /* gapStart_ is index - 1, index or index + 1 */
        return index + 1 - gapStart_ <= 2;
    }
    void MoveGapNear(size_t index);
    void Place(size_t index, Handle handle);
    void Grow();

    std::vector<Handle> order_; // the items' slot numbers, free in [gapStart_, gapEnd_)
    size_t gapStart_ = 0;
    size_t gapEnd_ = 0;
    size_t count_ = 0;
    std::vector<Slot> slots_;       // every slot, in use or spare
    Handle spares_ = kNoSlot;       // the slot erased last, heading the spares
    std::vector<std::string> long_; // by slot number: the texts longer than kInline
};

/* The items between the gap and index cross it. The sort moves it by one,
 * which is a single copy of a number; a longer way is taken out of line. */
inline void ItemList::MoveGapTo(size_t index)
{
    if (GapNear(index))
    {
        MoveGapNear(index);
    }
    else
    {
        MoveGapFar(index);
    }
}

/* MoveGapTo for an index that GapNear accepts. */
inline void ItemList::MoveGapNear(size_t index)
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
}

inline void ItemList::CopyShort(char *to, const char *from, size_t n)
{
    auto copy8 = [&](size_t at) {
        uint64_t word;
        std::memcpy(&word, from + at, 8);
        std::memcpy(to + at, &word, 8);
    };
    if (n >= 8)
    {
        /* whole words, the last one ending at n (it may overlap) */
        if (n > 16)
        {
            copy8(0);
            copy8(8);
            if (n > 32)
            {
                copy8(16);
                copy8(24);
                if (n > 48)
                {
                    copy8(32);
                    copy8(40);
                }
                else if (n > 40)
                {
                    copy8(32);
                }
            }
            else if (n > 24)
            {
                copy8(16);
            }
        }
        else if (n > 8)
        {
            copy8(0);
        }
        copy8(n - 8);
    }
    else if (n >= 4)
    {
        uint32_t first, last;
        std::memcpy(&first, from, 4);
        std::memcpy(&last, from + n - 4, 4);
        std::memcpy(to, &first, 4);
        std::memcpy(to + n - 4, &last, 4);
    }
    else
    {
        char first = from[0], middle = from[n / 2], last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

inline bool ItemList::EraseQuickly(size_t index)
{
    if (index >= count_ || !GapNear(index))
    {
        return false;
    }
    const Handle handle = order_[index < gapStart_ ? index : index + (gapEnd_ - gapStart_)];
    Slot &slot = slots_[handle];
    if (slot.length > kInline)
    {
        return false;
    }
    MoveGapNear(index);
    ++gapEnd_;
    --count_;
    slot.nextSpare = spares_;
    spares_ = handle;
    return true;
}

inline bool ItemList::InsertQuickly(size_t index, const char *text, size_t length)
{
    const Handle handle = spares_;
    if (index > count_ || handle == kNoSlot || length > kInline || gapStart_ == gapEnd_ ||
        !GapNear(index))
    {
        return false;
    }
    Slot &slot = slots_[handle];
    spares_ = slot.nextSpare;
    slot.length = static_cast<uint32_t>(length);
    CopyShort(slot.text, text, length + 1);
    MoveGapNear(index);
    order_[gapStart_++] = handle;
    ++count_;
    return true;
}

inline void ItemList::Place(size_t index, Handle handle)
{
    MoveGapTo(index);
    order_[gapStart_++] = handle;
    ++count_;
}

/* The common insert: the slot erased last takes the text in place. */
inline bool ItemList::Insert(size_t index, std::string_view text)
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
    Slot &slot = slots_[handle];
    spares_ = slot.nextSpare;
    slot.length = static_cast<uint32_t>(length);
    std::memmove(slot.text, text.data(), length);
    slot.text[length] = '\0';
    Place(index, handle);
    return true;
}

inline bool ItemList::Erase(size_t index)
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

} // namespace text

#endif
