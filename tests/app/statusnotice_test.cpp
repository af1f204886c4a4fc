#include <gtest/gtest.h>

#include "app/statusnotice.h"

namespace {

const StatusText kChecked{11200};
const StatusText kCleared{std::string()};
const StatusText kRxLost{11207};
const StatusText kTxLost{11206};
const StatusText kBoardLost{130062, 2};

}  // namespace

// What the pane shows after each step: routine texts replace each other; a notice holds the
// pane against them until the user's first input once it has been up for kNoticeReadMs, then
// the last routine text written meanwhile follows.
TEST(StatusNotices, ANoticeHoldsThePaneUntilTheUserActsAfterReadingIt) {
    StatusNotices pane;
    EXPECT_TRUE(pane.SetRoutine(kChecked));
    EXPECT_FALSE(pane.SetRoutine(kChecked));  // the same text again: nothing to draw
    EXPECT_FALSE(pane.OnUserInput(100));       // input without a notice changes nothing

    EXPECT_TRUE(pane.ShowNotice(kRxLost, 1000));
    EXPECT_TRUE(pane.Holding());
    // The servo matrix's paint and a pane cleared by the devices' going, in the same turn.
    EXPECT_FALSE(pane.SetRoutine(kChecked));
    EXPECT_FALSE(pane.SetRoutine(kCleared));
    EXPECT_EQ(pane.Shown(), kRxLost);
    // A click that comes too soon (perhaps the one that made the edit) does not end it.
    EXPECT_FALSE(pane.OnUserInput(1000 + kNoticeReadMs - 1));
    EXPECT_EQ(pane.Shown(), kRxLost);
    // However long nobody acts, it stays.
    EXPECT_FALSE(pane.SetRoutine(kChecked));
    EXPECT_EQ(pane.Shown(), kRxLost);
    EXPECT_TRUE(pane.OnUserInput(1000 + 60000));
    EXPECT_FALSE(pane.Holding());
    EXPECT_EQ(pane.Shown(), kChecked);  // the last routine text written during the hold
    EXPECT_FALSE(pane.OnUserInput(1000 + 60001));
}

// With nothing written during the hold the notice stays after it, until the next text.
TEST(StatusNotices, ANoticeStaysAfterItsHoldUntilAnotherTextComes) {
    StatusNotices pane;
    pane.SetRoutine(kChecked);
    pane.ShowNotice(kRxLost, 0);
    EXPECT_FALSE(pane.OnUserInput(kNoticeReadMs));
    EXPECT_FALSE(pane.Holding());
    EXPECT_EQ(pane.Shown(), kRxLost);
    EXPECT_TRUE(pane.SetRoutine(kChecked));
    EXPECT_EQ(pane.Shown(), kChecked);
}

// Notices that come while one holds are each shown in turn with a hold of their own; one said
// again while it is still to be read is shown once.
TEST(StatusNotices, NoticesThatComeDuringAHoldFollowInTurn) {
    StatusNotices pane;
    EXPECT_TRUE(pane.ShowNotice(kTxLost, 0));
    EXPECT_FALSE(pane.ShowNotice(kRxLost, 10));
    EXPECT_FALSE(pane.ShowNotice(kTxLost, 20));
    EXPECT_FALSE(pane.ShowNotice(kRxLost, 30));
    EXPECT_FALSE(pane.ShowNotice(kBoardLost, 40));
    pane.SetRoutine(kChecked);
    EXPECT_EQ(pane.Shown(), kTxLost);

    uint64_t now = kNoticeReadMs;
    for (const StatusText& next : {kRxLost, kBoardLost}) {
        EXPECT_TRUE(pane.OnUserInput(now));
        EXPECT_EQ(pane.Shown(), next);
        // Its own hold starts when it is shown.
        EXPECT_FALSE(pane.OnUserInput(now + kNoticeReadMs - 1));
        now += kNoticeReadMs;
    }
    EXPECT_TRUE(pane.OnUserInput(now));
    EXPECT_EQ(pane.Shown(), kChecked);
    EXPECT_FALSE(pane.Holding());
}
