/*
 * Checks the item list against a plain vector of strings that goes through the same changes: after
 * a run of changes, both must hold the same texts in the same order. Two long random runs mix
 * changes at many indexes, one with the full calls and one that tries the quick calls first and
 * falls back on the full ones. The smaller tests pin down the edges: indexes past the end, empty
 * texts, lengths around the limit for texts kept in place, and an item of the list inserted into
 * itself.
 */
#include "text/item_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

void ExpectSame(const text::ItemList &list, const std::vector<std::string> &model)
{
    // The sizes are compared first so that the loop cannot index past the end of the list. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(list.size(), model.size());
    for (size_t k = 0; k < model.size(); ++k)
    {
        ASSERT_EQ(list[k], model[k]) << "at " << k;
    }
}

/* Short texts, names of up to 49 bytes, and texts longer than any name. */
std::string Text(std::mt19937 &random, int serial)
{
    std::string text = "item " + std::to_string(serial);
    // Of six kinds, two add 40 bytes, one adds 50 to 249, and the other three stay short. Serial 7
    // of the first sort makes "item 7" and 40 letters, 46 bytes.
    const unsigned kind = random() % 6;
    if (kind < 2)
    {
        text += std::string(40, static_cast<char>('a' + serial % 26));
    }
    else if (kind == 2)
    {
        text += std::string(50 + random() % 200, static_cast<char>('A' + serial % 26));
    }
    return text;
}

TEST(ItemList, FollowsAVectorThroughRandomChanges)
{
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing step
    // comes back on every run.
    std::mt19937 random(20261222);
    text::ItemList list;
    std::vector<std::string> model;
    int serial = 0;
    for (int step = 0; step < 20000; ++step)
    {
        const unsigned kind = random() % 10;
        if (kind < 3)
        {
            const std::string t = Text(random, serial++);
            list.Append(t);
            model.push_back(t);
        }
        else if (kind < 5)
        {
            // The remainder is taken of size + 1 because an insert may also go right behind the
            // last item.
            const size_t at = random() % (model.size() + 1);
            const std::string t = Text(random, serial++);
            ASSERT_TRUE(list.Insert(at, t));
            model.insert(model.begin() + static_cast<long>(at), t);
        }
        else if (kind < 7 && !model.empty())
        {
            const size_t at = random() % model.size();
            ASSERT_TRUE(list.Erase(at));
            model.erase(model.begin() + static_cast<long>(at));
        }
        else if (kind < 9 && model.size() >= 2)
        {
            // The sort's move: delete at j, insert its text at j - 1.
            const size_t j = 1 + random() % (model.size() - 1);
            // The text is copied out first, as the erase on the next line removes the item it is
            // read from. With a, b, c and j = 2, the erase leaves a, b and the insert at 1 gives
            // a, c, b: the same as swapping the last two in the model.
            const std::string moved = list[j];
            ASSERT_TRUE(list.Erase(j));
            ASSERT_TRUE(list.Insert(j - 1, moved));
            std::swap(model[j - 1], model[j]);
        }
        else if (random() % 200 == 0)
        {
            // Reached in about one step of 2000, so the list has time to grow long between one
            // clear and the next.
            list.Clear();
            model.clear();
        }
        // A full comparison walks the whole list, so it is made only at every 97th step and once
        // more at the end.
        if (step % 97 == 0)
        {
            ExpectSame(list, model);
        }
    }
    ExpectSame(list, model);
}

TEST(ItemList, RefusesIndexesPastTheEndAndChangesNothing)
{
    text::ItemList list;
    EXPECT_FALSE(list.Erase(0));
    EXPECT_FALSE(list.Insert(1, "x"));
    EXPECT_TRUE(list.empty());

    list.Append("a");
    list.Append("b");
    // With two items, index 2 is past the end for an erase but is a valid place for an insert, as
    // the insert of "c" below shows.
    EXPECT_FALSE(list.Erase(2));
    EXPECT_FALSE(list.Insert(3, "x"));
    EXPECT_TRUE(list.Insert(2, "c")); // at the end
    EXPECT_TRUE(list.Insert(0, "_"));
    // Had a refused call left anything behind, it would show up here.
    ExpectSame(list, {"_", "a", "b", "c"});
}

TEST(ItemList, KeepsEmptyTextsAndIsReusableAfterClear)
{
    text::ItemList list;
    list.Append("");
    list.Append("x");
    list.Insert(1, "");
    ExpectSame(list, {"", "", "x"});
    list.Clear();
    EXPECT_TRUE(list.empty());
    list.Insert(0, "y");
    ExpectSame(list, {"y"});
}

TEST(ItemList, KeepsTextsOfEveryLengthThroughReusedPlaces)
{
    // Around the longest text kept in place, and far beyond it; each place
    // is used again by a text of another length.
    const std::vector<size_t> lengths = {0,
                                         1,
                                         49,
                                         text::ItemList::kInline - 1,
                                         text::ItemList::kInline,
                                         text::ItemList::kInline + 1,
                                         300,
                                         5000};
    text::ItemList list;
    std::vector<std::string> model;
    for (size_t round = 0; round < lengths.size(); ++round)
    {
        for (size_t k = 0; k < lengths.size(); ++k)
        {
            // The lengths shift by one each round: the first text appended is 0 bytes long in
            // round 0, 1 byte in round 1 and 49 in round 2.
            const size_t length = lengths[(k + round) % lengths.size()];
            model.push_back(std::string(length, static_cast<char>('a' + k)));
            list.Append(model.back());
        }
        ExpectSame(list, model);
        for (size_t k = 0; k < list.size(); ++k)
        {
            // Reading through c_str stops at the first zero byte, so a missing terminator, or the
            // tail of a longer text that used the place before, would show.
            ASSERT_EQ(std::string(list[k].c_str()), model[k]) << "terminated at " << k;
        }
        // Six of the eight texts added are erased again, so the list grows by two a round and
        // later texts can take up freed places. The step of 5 scatters the erases; with eight
        // items they start at 0, 5 and 4.
        for (size_t k = 0; k + 2 < lengths.size(); ++k)
        {
            const size_t at = (k * 5) % model.size();
            ASSERT_TRUE(list.Erase(at));
            model.erase(model.begin() + static_cast<long>(at));
        }
        ExpectSame(list, model);
    }
}

TEST(ItemList, TakesACopyOfItsOwnItemsAsItGrows)
{
    // The text handed in may be one of the list's own, while the list makes
    // room for more.
    text::ItemList list;
    std::vector<std::string> model;
    list.Append("first");
    list.Append(std::string(80, 'x'));
    model = {"first", std::string(80, 'x')};
    for (int k = 0; k < 200; ++k)
    {
        const size_t from = static_cast<size_t>(k) % model.size();
        const std::string expected = model[from];
        // The item itself is handed in, not a copy, so the insert has to read the text correctly
        // even if making room moves it.
        ASSERT_TRUE(list.Insert(0, list[from]));
        model.insert(model.begin(), expected);
    }
    ExpectSame(list, model);
}

} // namespace

namespace
{

TEST(ItemList, QuickChangesDoWhatTheFullOnesDoOrNothing)
{
    /* Random changes near and far from the gap, by the quick calls first:
     * each either changes the list as the full call would, or refuses and
     * changes nothing (then the full call runs). */
    std::mt19937 random(1252);
    text::ItemList list;
    std::vector<std::string> model;
    // Both outcomes are counted, because the run proves little if the quick calls nearly all
    // succeed or nearly all refuse; the checks at the end ask for over 1000 of each.
    int quick = 0, refused = 0;
    for (int step = 0; step < 20000; ++step)
    {
        const bool near = random() % 4 != 0;
        if (random() % 2 == 0 || model.empty())
        {
            size_t at = random() % (model.size() + 1);
            if (near && !model.empty())
            {
                // The step number moves the place on by one each time and at % 3 adds 0 to 2, so
                // such inserts land close to one another. With 100 items, step 205 gives 205 % 101
                // = 3 and a place from 3 to 5; the minimum keeps the sum within the list.
                at = std::min(model.size(), at % 3 + step % (model.size() + 1));
            }
            const std::string t = Text(random, step);
            if (list.InsertQuickly(at, t.c_str(), t.size()))
            {
                quick++;
            }
            else
            {
                refused++;
                // Compared before the full call, which would otherwise hide a change made by the
                // refused one.
                ExpectSame(list, model);
                ASSERT_TRUE(list.Insert(at, t));
            }
            model.insert(model.begin() + static_cast<long>(at), t);
        }
        else
        {
            const size_t at = random() % model.size();
            if (list.EraseQuickly(at))
            {
                quick++;
            }
            else
            {
                refused++;
                ExpectSame(list, model);
                // The index is valid, so a refusal by the quick call must not mean that the full
                // one refuses too.
                ASSERT_TRUE(list.Erase(at));
            }
            model.erase(model.begin() + static_cast<long>(at));
        }
        if (step % 89 == 0)
        {
            ExpectSame(list, model);
        }
    }
    ExpectSame(list, model);
    EXPECT_GT(quick, 1000);
    EXPECT_GT(refused, 1000);
    EXPECT_FALSE(list.EraseQuickly(list.size()));
    EXPECT_FALSE(list.InsertQuickly(list.size() + 1, "x", 1));
}

TEST(ItemList, CopyShortCopiesEveryLengthAndNoMore)
{
    for (size_t n = 1; n <= text::ItemList::kInline + 1; ++n)
    {
        // Both arrays must hold n bytes and one guard on either side. The largest n is kInline +
        // 1, so kInline may be 61 at most before these sizes have to grow.
        char from[64], to[64];
        for (size_t k = 0; k < sizeof from; ++k)
        {
            from[k] = static_cast<char>('A' + k % 26);
            to[k] = '.';
        }
        // Copying from the second byte on leaves a dot before and after the target. For n = 3, to
        // begins with a dot, then B, C, D, then a dot again; the source has no dots, so a byte too
        // many would show.
        text::ItemList::CopyShort(to + 1, from + 1, n);
        EXPECT_EQ(to[0], '.') << n;
        EXPECT_EQ(std::string(to + 1, n), std::string(from + 1, n)) << n;
        EXPECT_EQ(to[n + 1], '.') << n;
    }
}

} // namespace
