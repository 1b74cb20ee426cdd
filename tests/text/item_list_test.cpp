#include "text/item_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

void ExpectSame(const text::ItemList &list, const std::vector<std::string> &model)
{
    ASSERT_EQ(list.size(), model.size());
    for (size_t k = 0; k < model.size(); ++k)
    {
        ASSERT_EQ(list[k], model[k]) << "at " << k;
    }
}

/* Short texts and texts too long for the string's own buffer. */
std::string Text(std::mt19937 &random, int serial)
{
    std::string text = "item " + std::to_string(serial);
    if (random() % 3 == 0)
    {
        text += std::string(40, static_cast<char>('a' + serial % 26));
    }
    return text;
}

TEST(ItemList, FollowsAVectorThroughRandomChanges)
{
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
            const std::string moved = list[j];
            ASSERT_TRUE(list.Erase(j));
            ASSERT_TRUE(list.Insert(j - 1, moved));
            std::swap(model[j - 1], model[j]);
        }
        else if (random() % 200 == 0)
        {
            list.Clear();
            model.clear();
        }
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
    EXPECT_FALSE(list.Erase(2));
    EXPECT_FALSE(list.Insert(3, "x"));
    EXPECT_TRUE(list.Insert(2, "c")); // at the end
    EXPECT_TRUE(list.Insert(0, "_"));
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

} // namespace
