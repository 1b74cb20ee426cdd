/*
 * The list box's store of item texts (windows-1252 bytes).
 *
 * The texts stand in a pool of strings; the order of the items is a gap
 * buffer of pool numbers: one array with a run of free slots, the gap, at
 * the place of the last change. An insert or erase moves the gap there
 * first, at the cost of copying one number per item in between. The sort
 * deletes item j and inserts a text at j - 1, so each of its moves costs
 * O(1); appending at the end costs O(1) amortized as well. An erased text's
 * string goes back to the pool with its buffer, so the next insert of a
 * text of that length needs no allocation.
 */

#ifndef TEXT_ITEM_LIST_H
#define TEXT_ITEM_LIST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text
{

class ItemList
{
  public:
    size_t size() const
    {
        return order_.size() - GapLength();
    }
    bool empty() const
    {
        return size() == 0;
    }

    /* The text of item index; index must be below size(). */
    const std::string &operator[](size_t index) const
    {
        return pool_[order_[index < gapStart_ ? index : index + GapLength()]];
    }

    /*
     * Inserts before item index (index == size() appends). Returns false,
     * changing nothing, when index is past the end.
     */
    bool Insert(size_t index, std::string_view text);

    /* Removes item index. Returns false, changing nothing, when there is none. */
    bool Erase(size_t index);

    void Append(std::string_view text)
    {
        Insert(size(), text);
    }

    void Clear();

  private:
    using Handle = uint32_t;

    size_t GapLength() const
    {
        return gapEnd_ - gapStart_;
    }
    void MoveGapTo(size_t index);
    void Grow();

    std::vector<Handle> order_; // the items' pool numbers, free in [gapStart_, gapEnd_)
    size_t gapStart_ = 0;
    size_t gapEnd_ = 0;
    std::vector<std::string> pool_; // every text, in use or free
    std::vector<Handle> free_;      // the pool's strings not in use
};

} // namespace text

#endif
