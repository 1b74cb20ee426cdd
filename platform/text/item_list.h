/*
 * The list box's store of item texts (windows-1252 bytes).
 *
 * A gap buffer: the items stand in one array with a run of free slots, the
 * gap, at the place of the last change. An insert or erase moves the gap
 * there first, which costs one move per item in between. The sort deletes
 * item j and inserts a text at j - 1, so each of its moves costs O(1);
 * appending at the end costs O(1) amortized as well.
 */

#ifndef TEXT_ITEM_LIST_H
#define TEXT_ITEM_LIST_H

#include <cstddef>
#include <string>
#include <vector>

namespace text
{

class ItemList
{
  public:
    size_t size() const
    {
        return slots_.size() - GapLength();
    }
    bool empty() const
    {
        return size() == 0;
    }

    /* The text of item index; index must be below size(). */
    const std::string &operator[](size_t index) const
    {
        return slots_[index < gapStart_ ? index : index + GapLength()];
    }

    /*
     * Inserts before item index (index == size() appends). Returns false,
     * changing nothing, when index is past the end.
     */
    bool Insert(size_t index, std::string text);

    /* Removes item index. Returns false, changing nothing, when there is none. */
    bool Erase(size_t index);

    void Append(std::string text)
    {
        Insert(size(), std::move(text));
    }

    void Clear();

  private:
    size_t GapLength() const
    {
        return gapEnd_ - gapStart_;
    }
    void MoveGapTo(size_t index);
    void Grow();

    std::vector<std::string> slots_; // items, with the free slots [gapStart_, gapEnd_)
    size_t gapStart_ = 0;
    size_t gapEnd_ = 0;
};

} // namespace text

#endif
