/*
 * Drives the progress reporter through a subclass that records what reaches its hooks. A
 * percentage given by a caller is checked, mapped into the current range and only then passed to
 * OnPercent, so the recorded numbers are overall progress, not the caller's local values. Pushing
 * a range narrows the current one and returns the previous range, which the matching pop needs to
 * restore it. The static forms do the same for an object passed by pointer and accept null.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOProgress.h"

namespace {

// Stands in for a user interface: it stores percentages and messages in arrival order and answers
// cancel queries from bCancel, which a test flips midway.
class RecordingProgress : public WQProgress
{
public:
    std::vector<int> percents;
    std::vector<std::u16string> messages;
    bool bCancel = false;
    int iCancelQuestions = 0;

protected:
    void OnPercent(int iPercent) override { percents.push_back(iPercent); }
    bool IsCancelRequested() override
    {
        ++iCancelQuestions;
        return bCancel;
    }
    void OnMessage(const WQString& sMessage) override { messages.push_back(sMessage.AsWideChar()); }
};

TEST(WQProgress, ProgressToPercent)
{
    struct Case
    {
        int iNum;
        int iTotal;
        int expected;
    };
    // The quotient is cut, not rounded: 1 of 3 gives 33, and one step short of the largest int
    // still gives 99, so 100 appears only on completion. A total of 0 counts as complete, which
    // also avoids a division by zero.
    const Case cases[] = {
        {3, 4, 75},
        {0, 0, 100},
        {30000000, 60000000, 50},  // iNum * 100 leaves the 32-bit range: the quotient is 64-bit
        {21474836, 30000000, 71},  // just inside it
        {2147483646, 2147483647, 99},
        {0, 7, 0},
        {1, 3, 33},
    };
    for (const Case& c : cases)
    {
        // A fresh recorder for each case keeps exactly one entry in the list.
        RecordingProgress progress;
        progress.SetProgress(c.iNum, c.iTotal);
        ASSERT_EQ(progress.percents.size(), 1u);
        EXPECT_EQ(progress.percents[0], c.expected) << c.iNum << "/" << c.iTotal;
    }
    RecordingProgress progress;
    EXPECT_RVK_ASSERT_STATEMENT(progress.SetProgress(5, 4), "iNum >= 0 && iNum <= iTotalNum");
    EXPECT_RVK_ASSERT_STATEMENT(progress.SetPercent(101), "iPctCompl >= 0 && iPctCompl <= 100");
    EXPECT_RVK_ASSERT_STATEMENT(progress.SetPercent(-1), "iPctCompl >= 0 && iPctCompl <= 100");
    // A rejected call must fail before it reports anything.
    EXPECT_TRUE(progress.percents.empty());
}

TEST(WQProgress, NestedRangesCompose)
{
    RecordingProgress progress;
    const WQIntRange outer = progress.PushRange(20, 40);
    EXPECT_EQ(outer, WQIntRange(0, 100));
    EXPECT_EQ(progress.GetRangeLevel(), 1);
    // Halfway through 20 to 40 is 20 + 20 * 50 / 100 = 30, and the end maps to 40.
    progress.SetPercent(50);
    progress.SetPercent(100);
    EXPECT_EQ(progress.percents, (std::vector<int>{30, 40}));
    EXPECT_EQ(progress.PopRange(outer), 0);
    progress.SetPercent(50);
    EXPECT_EQ(progress.percents.back(), 50);

    const WQIntRange r0 = progress.PushRange(WQIntRange(50, 100));
    // The new range is relative to the current one: 0 to 50 within 50 to 100 covers 50 to 75
    // overall. The returned r1 is the enclosing range in overall terms.
    const WQIntRange r1 = progress.PushRange(0, 50);
    EXPECT_EQ(r1, WQIntRange(50, 100));
    EXPECT_EQ(progress.GetRangeLevel(), 2);
    EXPECT_EQ(progress.MapValue(0), 50);
    EXPECT_EQ(progress.MapValue(100), 75);
    // Pops run in reverse order of the pushes, each with the range its own push returned; the
    // result is the number of levels still open.
    EXPECT_EQ(progress.PopRange(r1), 1);
    EXPECT_EQ(progress.PopRange(r0), 0);
    EXPECT_EQ(progress.MapValue(37), 37);

    EXPECT_RVK_ASSERT_STATEMENT(progress.PushRange(50, 20), "iFromPct <= iToPct");
    EXPECT_RVK_ASSERT_STATEMENT(progress.PushRange(-1, 20), "iFromPct >= 0 && iFromPct <= 100");
    EXPECT_RVK_ASSERT_STATEMENT(progress.PushRange(0, 101), "iToPct >= 0 && iToPct <= 100");
    EXPECT_RVK_ASSERT_STATEMENT(progress.MapValue(101), "iValue >= 0 && iValue <= 100");
    // The rejected pushes must not have opened a level.
    EXPECT_EQ(progress.GetRangeLevel(), 0);
}

TEST(WQProgress, MappingRoundsInSinglePrecision)
{
    RecordingProgress progress;
    progress.PushRange(0, 99);
    // Adding 0.5 before cutting is what rounds: without it 50 would map to 49 and 1 to 0. The end
    // stays at 99, as 99.5 is cut back.
    EXPECT_EQ(progress.MapValue(50), 50);  // 49.5 + 0.5
    EXPECT_EQ(progress.MapValue(1), 1);    // 0.99 + 0.5
    EXPECT_EQ(progress.MapValue(0), 0);
    EXPECT_EQ(progress.MapValue(100), 99);
}

TEST(WQProgress, CancellationStopsReporting)
{
    RecordingProgress progress;
    EXPECT_FALSE(progress.SetPercentAndCheckCancel(10));
    EXPECT_EQ(progress.percents, (std::vector<int>{10}));
    EXPECT_FALSE(progress.IsCancelled());
    progress.bCancel = true;
    // The cancel query comes before the report, so 20 never reaches the list.
    EXPECT_TRUE(progress.SetPercentAndCheckCancel(20));
    EXPECT_EQ(progress.percents, (std::vector<int>{10}));
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_TRUE(WQProgress::IsCancelled(&progress));
    // The range check applies even after cancellation.
    EXPECT_RVK_ASSERT_STATEMENT(progress.SetPercentAndCheckCancel(200), "iPctCompl >= 0 && iPctCompl <= 100");

    WQProgress plain;  // the base never asks to stop
    EXPECT_FALSE(plain.SetPercentAndCheckCancel(50));
    EXPECT_FALSE(plain.IsCancelled());
}

TEST(WQProgress, MessagesFormattedOrAsGiven)
{
    RecordingProgress progress;
    progress.SetMessage(u"Reading %ls (%d)", u"model", 3);
    // A WQString is taken literally, whereas a literal with arguments is formatted. Read as a
    // format, this text would ask for an argument that was never passed.
    progress.SetMessage(WQString(u"100% done %d"));  // not read as a format
    WQProgress::SetMessage(&progress, u"step %d", 2);
    WQProgress::SetMessage(&progress, WQString(u"plain"));
    EXPECT_EQ(progress.messages,
              (std::vector<std::u16string>{u"Reading model (3)", u"100% done %d", u"step 2", u"plain"}));
}

TEST(WQProgress, AbsentObjectDoesNothing)
{
    WQProgress* pNone = nullptr;
    WQProgress::SetPercent(pNone, 50);
    WQProgress::SetProgress(pNone, 1, 2);
    WQProgress::SetProgress(pNone, 0, 0);
    EXPECT_FALSE(WQProgress::SetPercentAndCheckCancel(pNone, 50));
    EXPECT_FALSE(WQProgress::IsCancelled(pNone));
    WQProgress::SetMessage(pNone, u"x %d", 1);
    WQProgress::SetMessage(pNone, WQString(u"x"));
    // With no object the full range comes back, so callers can pass it on to the matching pop
    // without a null check of their own.
    EXPECT_EQ(WQProgress::PushRange(pNone, 10, 20), WQIntRange(0, 100));
    EXPECT_EQ(WQProgress::PushRange(pNone, WQIntRange(10, 20)), WQIntRange(0, 100));
    EXPECT_EQ(WQProgress::PopRange(pNone, WQIntRange(0, 100)), 0);
    EXPECT_EQ(WQProgress::GetRangeLevel(pNone), 0);

    // Preconditions still hold without an object.
    EXPECT_RVK_ASSERT_STATEMENT(WQProgress::SetPercent(pNone, 101), "iPctCompl >= 0 && iPctCompl <= 100");

    // Through the static forms a present object behaves as through its members.
    RecordingProgress progress;
    const WQIntRange previous = WQProgress::PushRange(&progress, 20, 40);
    WQProgress::SetPercent(&progress, 50);
    WQProgress::SetProgress(&progress, 1, 1);
    // The 50 maps to 30 within 20 to 40, and 1 of 1 is 100 percent, which maps to 40.
    EXPECT_EQ(progress.percents, (std::vector<int>{30, 40}));
    EXPECT_EQ(WQProgress::GetRangeLevel(&progress), 1);
    EXPECT_EQ(WQProgress::PopRange(&progress, previous), 0);
}

}  // namespace
