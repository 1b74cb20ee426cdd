/*
 * The scenario runner refuses a step that asks too much of it (a number out
 * of range, a text or a repeat count beyond its limits) the way it refuses
 * any bad step: one FILE:LINE line and exit 1, never a crash or a run of
 * hours; and that line stays one line whatever texts it names.
 */

#include <gtest/gtest.h>

#include <algorithm>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "headless.h"

namespace
{

struct Refused
{
    std::string file;
    std::string line; /* what the runner's last line must say */
};

TEST(RunnerLimits, RefusesABadStepOnItsUsualSingleLine)
{
    const std::string big(5000, 'a');
    const std::string huge(70000, 'b');
    const Refused cases[] = {
        {"key F99999999999\n",
         "t.scn:1: key F99999999999: expected a key name, saw \"F99999999999\""},
        {"key F13\n", "t.scn:1: key F13: expected a key name, saw \"F13\""},
        {"key Tab x999999999\n",
         "t.scn:1: key Tab x999999999: expected a repeat count x1 to x1000, saw x999999999"},
        {"key Tab x0\n", "t.scn:1: key Tab x0: expected a repeat count x1 to x1000, saw x0"},
        {"key Tab x99999999999\n", "t.scn:1: key Tab x99999999999: expected a repeat count x1 "
                                   "to x1000, saw x99999999999"},
        {"# fine\ntype \"" + big + "\"\n",
         "t.scn:2: type \"" + big + "\": expected a text of at most 4096 bytes, saw a longer one"},
        {"clipboard \"" + big + "\"\n",
         "t.scn:1: clipboard \"" + big +
             "\": expected a text of at most 4096 bytes, saw a longer one"},
        {"type \"" + huge + "\"\n", "t.scn:1: type \"" + std::string(34, 'b') +
                                        "...: expected a line of at most 65536 bytes, saw a "
                                        "longer one"},
        {"menu \"&Menu\" \"&About\\nmore\"\n",
         "t.scn:1: menu \"&Menu\" \"&About\\nmore\": expected the item \"&About\\nmore\", saw "
         "none"},
        {"expect selection 99999999999\n",
         "t.scn:1: expect selection 99999999999: expected a selected item number or none, saw "
         "something else"},
    };
    for (const Refused &c : cases)
    {
        std::istringstream in(c.file);
        std::ostringstream out;
        EXPECT_EQ(headless::RunScenario(in, "t.scn", out), 1) << c.line.substr(0, 60);
        std::string printed = out.str();
        ASSERT_FALSE(printed.empty());
        printed.pop_back(); /* the last line break */
        EXPECT_EQ(printed.substr(printed.rfind('\n') + 1), c.line) << c.line.substr(0, 60);
    }
}

TEST(RunnerLimits, TakesWhatIsWithinThem)
{
    std::istringstream in("type \"" + std::string(4096, 'a') +
                          "\"\nkey Tab x1000\nkey F12\nexpect window \"Ranquil!\"\n");
    std::ostringstream out;
    EXPECT_EQ(headless::RunScenario(in, "t.scn", out), 0) << out.str().substr(0, 300);
}

/* A stream of one line that does not end (a pipe from a program that never
 * writes a line break): it counts what was read from it. */
class EndlessLine : public std::streambuf
{
  public:
    size_t taken = 0;

  protected:
    int_type underflow() override
    {
        /* A bound, so that a runner that reads on fails this test instead
         * of hanging it. */
        if (taken >= (64u << 20))
            return traits_type::eof();
        std::fill(buffer_, buffer_ + sizeof buffer_, 'x');
        taken += sizeof buffer_;
        setg(buffer_, buffer_, buffer_ + sizeof buffer_);
        return 'x';
    }

  private:
    char buffer_[4096];
};

TEST(RunnerLimits, ALineThatNeverEndsIsRefusedOnceItIsTooLong)
{
    EndlessLine endless;
    std::istream in(&endless);
    std::ostringstream out;
    EXPECT_EQ(headless::RunScenario(in, "pipe.scn", out), 1);
    EXPECT_NE(out.str().find("pipe.scn:1: "), std::string::npos);
    EXPECT_NE(out.str().find("expected a line of at most 65536 bytes"), std::string::npos);
    EXPECT_LE(endless.taken, 65536u + 2 * 4096u) << "read no further than the limit";
}

TEST(RunnerLimits, AFolderIsNotAScenarioFile)
{
    std::ostringstream out;
    EXPECT_EQ(headless::RunScenario(std::string("."), out), 2);
    EXPECT_EQ(out.str(), ".: cannot be read: it is a folder\n");
}

} // namespace
