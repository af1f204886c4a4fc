// What becomes of a dialog over the servo matrix, and of its choices, when its receiver goes,
// comes back or is replaced while it is open.
#include <gtest/gtest.h>

#include <functional>

#include "app/testapp.h"
#include "app/devicequestion.h"
#include "pages/servo/receivereditorsession.h"

namespace {

struct SessionCase {
    const char* name;
    bool onReceiver;  // opened with the receiver connected, else on a model alone
    std::function<void(CVorlantaApp&)> meanwhile;
    bool staysOpen;
    NotWrittenCause cause;  // of the withdrawal, or of OK when it stayed
};

void Away(CVorlantaApp& app) { app.m_bRxConnected = 0; }
void Back(CVorlantaApp& app) { app.m_bRxConnected = 1; }
// The link has counted another device; it is read and its settings taken.
void Replaced(CVorlantaApp& app, int64_t serial) {
    app.m_RxDeviceEpoch = app.m_RxDeviceEpoch + 1;
    app.m_RxProductionData.Serial = serial;
    app.m_bRxConnected = 1;
}

}  // namespace

TEST(ReceiverEditorSession, StaysWithItsReceiverAndTakesOnlyForItOrTheModel) {
    constexpr int64_t kSerial = 1234;
    const SessionCase cases[] = {
        {"the receiver stays", true, [](CVorlantaApp&) {}, true, NotWrittenCause::None},
        {"a gap, and back", true,
         [](CVorlantaApp& a) {
             Away(a);
             Back(a);
         },
         true, NotWrittenCause::None},
        {"away at OK", true, Away, true, NotWrittenCause::NotConnected},
        {"away at OK, the model holds them", true,
         [](CVorlantaApp& a) {
             a.m_bModelOpen = 1;
             Away(a);
         },
         true, NotWrittenCause::None},
        {"another receiver", true, [](CVorlantaApp& a) { Replaced(a, 99); }, false, NotWrittenCause::AnotherReceiver},
        {"another one telling the same serial", true, [](CVorlantaApp& a) { Replaced(a, kSerial); }, false,
         NotWrittenCause::AnotherReceiver},
        {"one that could not be recognised", true,
         [](CVorlantaApp& a) {
             a.m_RxUnrecognisedEpoch = a.m_RxDeviceEpoch + 1;
             Replaced(a, kSerial);
         },
         false, NotWrittenCause::NotRecognised},
        {"another after one that could not be recognised", true,
         [](CVorlantaApp& a) {
             a.m_RxUnrecognisedEpoch = a.m_RxDeviceEpoch;
             Replaced(a, 99);
         },
         false, NotWrittenCause::AnotherReceiver},
        {"the receiver's own settings in place of the model's", true,
         [](CVorlantaApp& a) { a.m_RxProductionData.Serial = 99; }, false, NotWrittenCause::SetupReplaced},
        // Opened on a model with no receiver: the model is its owner.
        {"on a model, kept on a receiver read meanwhile", false,
         [](CVorlantaApp& a) {
             a.m_RxDeviceEpoch = a.m_RxDeviceEpoch + 1;
             Back(a);
         },
         true, NotWrittenCause::None},
        {"on a model, the receiver's settings taken", false, [](CVorlantaApp& a) { Replaced(a, 99); }, false,
         NotWrittenCause::SetupReplaced},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixtureBase fixture;
        CVorlantaApp& app = fixture.app;
        app.m_RxProductionData.Serial = kSerial;
        app.m_RxHardwareInfo.DeviceType = 0xC001;
        app.m_RxDeviceEpoch = 3;
        app.m_bRxConnected = c.onReceiver ? 1 : 0;
        app.m_bModelOpen = c.onReceiver ? 0 : 1;
        ReceiverEditorSession session;
        session.Open(app);
        c.meanwhile(app);
        EXPECT_EQ(session.StaysOpen(app), c.staysOpen);
        EXPECT_EQ(session.Withdrawn(), !c.staysOpen);
        // A snapshot goes back only over the setup it was taken of.
        EXPECT_EQ(session.MayPutBack(app), c.staysOpen);
        EXPECT_EQ(session.MayTake(app), c.staysOpen && c.cause == NotWrittenCause::None);
        EXPECT_EQ(session.Cause(), c.cause);
        EXPECT_EQ(NotWrittenPhrase(session.Cause()) != 0, c.cause != NotWrittenCause::None);
    }
}

// Once ended, a dialog stays ended with its first cause, whatever the image becomes.
TEST(ReceiverEditorSession, AWithdrawalKeepsItsCause) {
    AppFixtureBase fixture;
    CVorlantaApp& app = fixture.app;
    app.m_bRxConnected = 1;
    ReceiverEditorSession session;
    session.Open(app);
    app.m_RxDeviceEpoch = app.m_RxDeviceEpoch + 1;
    EXPECT_FALSE(session.StaysOpen(app));
    app.m_RxDeviceEpoch = app.m_RxDeviceEpoch - 1;
    app.m_RxUnrecognisedEpoch = app.m_RxDeviceEpoch;
    EXPECT_FALSE(session.StaysOpen(app));
    EXPECT_EQ(session.Cause(), NotWrittenCause::AnotherReceiver);
    // The next opening starts afresh.
    session.Open(app);
    EXPECT_TRUE(session.StaysOpen(app));
    EXPECT_EQ(session.Cause(), NotWrittenCause::None);
}

// A question about the devices its yes writes to: a gap of them leaves it asked; another
// receiver or transmitter in the place of one asked about ends it, with the notice that says
// which; a device it does not ask about may change.
TEST(DeviceQuestion, EndsOnlyWhenAnotherDeviceItAsksAboutTakesThePlace) {
    constexpr unsigned kNoTransmitter = 0x100;  // asked with no transmitter connected
    struct Case {
        const char* name;
        unsigned devices;
        std::function<void(CVorlantaApp&)> meanwhile;
        int endedPhrase;  // 0: still asked
    };
    auto anotherTransmitter = [](CVorlantaApp& a) {
        a.m_TxDeviceEpoch = a.m_TxDeviceEpoch + 1;
        a.m_TxProductionData.Serial = 77;
    };
    const Case cases[] = {
        {"both, a gap of each", kAskReceiver | kAskTransmitter,
         [](CVorlantaApp& a) {
             a.m_bRxConnected = a.m_bTxConnected = 0;
             a.m_bRxConnected = a.m_bTxConnected = 1;
         },
         0},
        {"both, another receiver", kAskReceiver | kAskTransmitter, [](CVorlantaApp& a) { Replaced(a, 99); }, 50055},
        {"both, another transmitter", kAskReceiver | kAskTransmitter, anotherTransmitter, 50059},
        {"the receiver, another transmitter", kAskReceiver, anotherTransmitter, 0},
        {"the transmitter, another receiver", kAskTransmitter, [](CVorlantaApp& a) { Replaced(a, 99); }, 0},
        {"the transmitter, another telling the same serial", kAskTransmitter,
         [](CVorlantaApp& a) { a.m_TxDeviceEpoch = a.m_TxDeviceEpoch + 1; }, 50059},
        // Asked on a model alone: a transmitter read and the model kept on it leaves it asked;
        // the transmitter's own setup read in its place ends it, saying so.
        {"the transmitter, none there, one read, the model kept", kAskTransmitter | kNoTransmitter,
         [](CVorlantaApp& a) {
             a.m_TxDeviceEpoch = a.m_TxDeviceEpoch + 1;
             a.m_bTxConnected = 1;
         },
         0},
        {"the transmitter, none there, one read with its setup", kAskTransmitter | kNoTransmitter,
         [&](CVorlantaApp& a) {
             anotherTransmitter(a);
             a.m_bTxConnected = 1;
         },
         50071},
        {"the receiver, no transmitter there, one read", kAskReceiver | kNoTransmitter,
         [&](CVorlantaApp& a) {
             anotherTransmitter(a);
             a.m_bTxConnected = 1;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixtureBase fixture;
        CVorlantaApp& app = fixture.app;
        app.m_RxProductionData.Serial = 1234;
        app.m_TxProductionData.Serial = 5678;
        app.m_RxDeviceEpoch = 3;
        app.m_TxDeviceEpoch = 4;
        app.m_bRxConnected = app.m_bTxConnected = 1;
        if (c.devices & kNoTransmitter) app.m_bTxConnected = 0;
        DeviceQuestion question;
        question.Open(app, c.devices & ~kNoTransmitter);
        c.meanwhile(app);
        EXPECT_EQ(question.StillAsked(app), c.endedPhrase == 0);
        EXPECT_EQ(question.EndedPhrase(), c.endedPhrase);
        // Ended for good, whatever comes after.
        if (c.endedPhrase) {
            app.m_bRxConnected = app.m_bTxConnected = 0;
            EXPECT_FALSE(question.StillAsked(app));
        }
    }
}

// Yes to a question about devices: it acts when each device asked about that was there at the
// opening is there again; with one away, nothing is done and the notice names the one away.
// Asked on a model alone, yes acts on the model.
TEST(DeviceQuestion, YesActsOnlyWithTheDevicesAskedAboutConnected) {
    struct Case {
        const char* name;
        unsigned devices;
        bool rxAtOpening, txAtOpening, rxAtYes, txAtYes;
        int gonePhrase;  // 0: yes acts
    };
    const Case cases[] = {
        {"both there", kAskReceiver | kAskTransmitter, true, true, true, true, 0},
        {"both, the receiver away", kAskReceiver | kAskTransmitter, true, true, false, true, 56200},
        {"both, the transmitter away", kAskReceiver | kAskTransmitter, true, true, true, false, 56201},
        {"both, both away: the receiver named", kAskReceiver | kAskTransmitter, true, true, false, false, 56200},
        {"the receiver away", kAskReceiver, true, true, false, true, 56200},
        {"the receiver, the transmitter away", kAskReceiver, true, true, true, false, 0},
        {"the transmitter away", kAskTransmitter, true, true, true, false, 56201},
        {"the transmitter, the receiver away", kAskTransmitter, true, true, false, true, 0},
        {"on a model alone", kAskReceiver | kAskTransmitter, false, false, false, false, 0},
        {"the receiver alone, no transmitter ever", kAskReceiver | kAskTransmitter, true, false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixtureBase fixture;
        CVorlantaApp& app = fixture.app;
        app.m_bRxConnected = c.rxAtOpening;
        app.m_bTxConnected = c.txAtOpening;
        DeviceQuestion question;
        question.Open(app, c.devices);
        app.m_bRxConnected = c.rxAtYes;
        app.m_bTxConnected = c.txAtYes;
        EXPECT_TRUE(question.StillAsked(app));
        EXPECT_EQ(question.MayAct(app), c.gonePhrase == 0);
        EXPECT_EQ(question.GonePhrase(), c.gonePhrase);
        // Back again, the same question's yes acts.
        app.m_bRxConnected = c.rxAtOpening;
        app.m_bTxConnected = c.txAtOpening;
        EXPECT_TRUE(question.MayAct(app));
        EXPECT_EQ(question.GonePhrase(), 0);
    }
}
