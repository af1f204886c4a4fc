#include <gtest/gtest.h>

#include "app/statusnotice.h"

namespace {

const StatusText kChecked{11200};
const StatusText kCleared{std::string()};
const StatusText kRxLost{11207};
const StatusText kTxLost{11206};
const StatusText kBoardLost{130062, 2};
const StatusText kFirmwareOld{11204};
const StatusText kOther{std::string("another warning")};

using Texts = std::vector<StatusText>;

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
    EXPECT_EQ(pane.Shown(), Texts{kRxLost});
    // A click that comes too soon (perhaps the one that made the edit) does not end it.
    EXPECT_FALSE(pane.OnUserInput(1000 + kNoticeReadMs - 1));
    EXPECT_EQ(pane.Shown(), Texts{kRxLost});
    // However long nobody acts, it stays.
    EXPECT_FALSE(pane.SetRoutine(kChecked));
    EXPECT_EQ(pane.Shown(), Texts{kRxLost});
    EXPECT_TRUE(pane.OnUserInput(1000 + 60000));
    EXPECT_FALSE(pane.Holding());
    EXPECT_EQ(pane.Shown(), Texts{kChecked});  // the last routine text written during the hold
    EXPECT_FALSE(pane.OnUserInput(1000 + 60001));
}

// With nothing written during the hold the notice stays after it, until the next text.
TEST(StatusNotices, ANoticeStaysAfterItsHoldUntilAnotherTextComes) {
    StatusNotices pane;
    pane.SetRoutine(kChecked);
    pane.ShowNotice(kRxLost, 0);
    EXPECT_FALSE(pane.OnUserInput(kNoticeReadMs));
    EXPECT_FALSE(pane.Holding());
    EXPECT_EQ(pane.Shown(), Texts{kRxLost});
    EXPECT_TRUE(pane.SetRoutine(kChecked));
    EXPECT_EQ(pane.Shown(), Texts{kChecked});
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
    EXPECT_EQ(pane.Shown(), Texts{kTxLost});

    uint64_t now = kNoticeReadMs;
    for (const StatusText& next : {kRxLost, kBoardLost}) {
        EXPECT_TRUE(pane.OnUserInput(now));
        EXPECT_EQ(pane.Shown(), Texts{next});
        // Its own hold starts when it is shown.
        EXPECT_FALSE(pane.OnUserInput(now + kNoticeReadMs - 1));
        now += kNoticeReadMs;
    }
    EXPECT_TRUE(pane.OnUserInput(now));
    EXPECT_EQ(pane.Shown(), Texts{kChecked});
    EXPECT_FALSE(pane.Holding());
}

// Warnings say what is wrong now: each is shown at once, above a notice that holds the pane,
// and holds the pane itself until it has been read; the hold ends on the first input once
// every text in it has been up for kNoticeReadMs. Read, it stays above the routine texts, and
// said again it takes no new hold. One whose cause has ended goes at once, read or not; a
// notice beside it keeps its own time.
TEST(StatusNotices, WarningsAreShownAtOnceAndHeldBesideTheNotices) {
    enum Kind { Routine, Warning, Notice, Input, End };
    struct Step {
        Kind kind;
        uint64_t at;
        Texts shown;  // after the step
        bool holding;
        StatusText text = {};
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a warning during a notice's hold",
         {{Routine, 0, {kChecked}, false, kChecked},
          {Notice, 1000, {kRxLost}, true, kRxLost},
          {Routine, 1500, {kRxLost}, true, kChecked},
          {Warning, 2000, {kFirmwareOld, kRxLost}, true, kFirmwareOld},
          {Warning, 2100, {kFirmwareOld, kRxLost}, true, kFirmwareOld},
          {Routine, 2200, {kFirmwareOld, kRxLost}, true, kCleared},
          {Input, 6000, {kFirmwareOld, kRxLost}, true},  // the notice is read, the warning not yet
          {Input, 7000, {kFirmwareOld}, false},
          {End, 7100, {kCleared}, false, kFirmwareOld}}},
        {"a warning on its own, then said again",
         {{Routine, 0, {kChecked}, false, kChecked},
          {Warning, 0, {kFirmwareOld}, true, kFirmwareOld},
          {Routine, 100, {kFirmwareOld}, true, kChecked},
          {Input, 4999, {kFirmwareOld}, true},
          {Input, 5000, {kFirmwareOld}, false},  // read, and still true
          {Warning, 5100, {kFirmwareOld}, false, kFirmwareOld},
          {Routine, 5200, {kFirmwareOld}, false, kCleared},
          {Input, 10100, {kFirmwareOld}, false},
          {End, 10300, {kCleared}, false, kFirmwareOld}}},
        {"notices that come while a warning holds",
         {{Warning, 0, {kFirmwareOld}, true, kFirmwareOld},
          {Notice, 3000, {kFirmwareOld, kRxLost}, true, kRxLost},
          {Notice, 3100, {kFirmwareOld, kRxLost}, true, kBoardLost},
          {Input, 5000, {kFirmwareOld, kRxLost}, true},
          {Input, 8000, {kFirmwareOld, kBoardLost}, true},
          {Warning, 8100, {kFirmwareOld, kBoardLost}, true, kFirmwareOld},
          {Input, 12999, {kFirmwareOld, kBoardLost}, true},
          {Input, 13000, {kFirmwareOld, kBoardLost}, false},  // nothing written meanwhile
          {Routine, 13200, {kFirmwareOld}, false, kChecked},
          {End, 13300, {kChecked}, false, kFirmwareOld}}},
        {"two warnings",
         {{Warning, 0, {kFirmwareOld}, true, kFirmwareOld},
          {Warning, 1000, {kFirmwareOld, kOther}, true, kOther},
          {Notice, 2000, {kFirmwareOld, kOther, kTxLost}, true, kTxLost},
          {Input, 6500, {kFirmwareOld, kOther, kTxLost}, true},
          {Input, 7000, {kFirmwareOld, kOther, kTxLost}, false}}},
        {"a warning ends while a notice holds",
         {{Routine, 0, {kChecked}, false, kChecked},
          {Notice, 1000, {kRxLost}, true, kRxLost},
          {Warning, 2000, {kFirmwareOld, kRxLost}, true, kFirmwareOld},
          {End, 3000, {kRxLost}, true, kFirmwareOld},
          {Input, 5999, {kRxLost}, true},  // the notice's time, not the warning's
          {Input, 6000, {kRxLost}, false}}},
        {"a warning ends on its own, and another comes",
         {{Routine, 0, {kChecked}, false, kChecked},
          {Warning, 100, {kFirmwareOld}, true, kFirmwareOld},
          {Routine, 200, {kFirmwareOld}, true, kCleared},
          {End, 300, {kCleared}, false, kFirmwareOld},  // what was written meanwhile
          {Input, 6000, {kCleared}, false},
          {Warning, 6100, {kFirmwareOld}, true, kFirmwareOld},
          {End, 6200, {kCleared}, false, kFirmwareOld},  // nothing written: the text before it
          {End, 6300, {kCleared}, false, kFirmwareOld}}},
        {"a warning ends after its hold",
         {{Routine, 0, {kChecked}, false, kChecked},
          {Notice, 0, {kRxLost}, true, kRxLost},
          {Warning, 0, {kFirmwareOld, kRxLost}, true, kFirmwareOld},
          {Input, 5000, {kFirmwareOld, kRxLost}, false},
          {End, 5100, {kRxLost}, false, kFirmwareOld},  // the notice was read, and stays until the next text
          {Warning, 5200, {kFirmwareOld}, true, kFirmwareOld},
          {Input, 10200, {kFirmwareOld}, false},
          {End, 10300, {kChecked}, false, kFirmwareOld}}},
        {"one of two warnings ends",
         {{Warning, 0, {kFirmwareOld}, true, kFirmwareOld},
          {Warning, 1000, {kFirmwareOld, kOther}, true, kOther},
          {End, 2000, {kFirmwareOld}, true, kOther},
          {Input, 5000, {kFirmwareOld}, false}}},  // the time of the one left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusNotices pane;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            const Texts before = pane.Shown();
            bool changed = false;
            switch (step.kind) {
            case Routine: changed = pane.SetRoutine(step.text); break;
            case Warning: changed = pane.ShowWarning(step.text, step.at); break;
            case Notice: changed = pane.ShowNotice(step.text, step.at); break;
            case Input: changed = pane.OnUserInput(step.at); break;
            case End: changed = pane.EndWarning(step.text); break;
            }
            EXPECT_EQ(pane.Shown(), step.shown);
            EXPECT_EQ(changed, pane.Shown() != before);
            EXPECT_EQ(pane.Holding(), step.holding);
        }
    }
}

// A notice that a device is away ends once that device is back, whether it holds the pane,
// waits its turn or stays after its hold has been read: it would say what is no longer true.
// The notices of other devices and of anything else, and the warnings, stay.
TEST(StatusNotices, ANoticeThatADeviceIsAwayEndsWhenItIsBack) {
    const StatusText rxAway = StatusText::Naming(56200, 50051, kReceiverAbsent);
    const StatusText txAway = StatusText::Naming(56201, 60100, kTransmitterAbsent);
    const StatusText boardAway = StatusText::Naming(56202, 130060, AbsentMuxBoard(1));
    enum Kind { Routine, Warning, Notice, Input, Back };
    struct Step {
        Kind kind;
        uint64_t at;
        Texts shown;  // after the step
        bool holding;
        StatusText text = {};
        int device = kNoDeviceAbsent;  // of Back
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"holding the pane: the next in turn takes it with a hold of its own",
         {{Routine, 0, {kChecked}, false, kChecked},
          {Notice, 1000, {rxAway}, true, rxAway},
          {Notice, 1100, {rxAway}, true, kRxLost},
          {Routine, 1200, {rxAway}, true, kCleared},
          {Back, 2000, {rxAway}, true, {}, kTransmitterAbsent},
          {Back, 2000, {rxAway}, true, {}, AbsentMuxBoard(0)},
          {Back, 2000, {kRxLost}, true, {}, kReceiverAbsent},
          {Input, 2000 + kNoticeReadMs - 1, {kRxLost}, true},
          {Input, 2000 + kNoticeReadMs, {kCleared}, false}}},
        {"waiting its turn: never shown",
         {{Routine, 0, {kChecked}, false, kChecked},
          {Notice, 0, {kTxLost}, true, kTxLost},
          {Notice, 10, {kTxLost}, true, txAway},
          {Back, 20, {kTxLost}, true, {}, kTransmitterAbsent},
          {Input, kNoticeReadMs, {kTxLost}, false},  // read, and nothing written since
          {Routine, kNoticeReadMs + 1, {kChecked}, false, kChecked}}},
        {"read and staying: the text before it comes back",
         {{Routine, 0, {kChecked}, false, kChecked},
          {Notice, 0, {boardAway}, true, boardAway},
          {Input, kNoticeReadMs, {boardAway}, false},
          {Back, kNoticeReadMs + 1, {boardAway}, false, {}, AbsentMuxBoard(0)},
          {Back, kNoticeReadMs + 1, {kChecked}, false, {}, AbsentMuxBoard(1)}}},
        {"beside a warning",
         {{Warning, 0, {kFirmwareOld}, true, kFirmwareOld},
          {Notice, 10, {kFirmwareOld, rxAway}, true, rxAway},
          {Back, 20, {kFirmwareOld}, true, {}, kReceiverAbsent},
          {Routine, 30, {kFirmwareOld}, true, kChecked}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusNotices pane;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            const Texts before = pane.Shown();
            bool changed = false;
            switch (step.kind) {
                case Routine: changed = pane.SetRoutine(step.text); break;
                case Warning: changed = pane.ShowWarning(step.text, step.at); break;
                case Notice: changed = pane.ShowNotice(step.text, step.at); break;
                case Input: changed = pane.OnUserInput(step.at); break;
                case Back: changed = pane.EndAbsence(step.device, step.at); break;
            }
            EXPECT_EQ(pane.Shown(), step.shown);
            EXPECT_EQ(changed, before != step.shown);
            EXPECT_EQ(pane.Holding(), step.holding);
        }
    }
}
