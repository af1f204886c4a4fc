// The device behind the link: another transmitter or receiver in place of the one whose
// blocks the link holds is read whole, and no edit made for one reaches the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "linkfixture.h"
#include "setup/tokens.h"

namespace {

constexpr uint64_t kOtherIdent = 0x7777;
constexpr uint16_t kWarningAccuToken = 0x0020;
constexpr uint16_t kDevNameToken = 0x0003;
constexpr char16_t kStaleMark = u'W';  // an edit made for the device before

class Identity : public LinkFixture {
protected:
    // Writes wait long enough for a device to be swapped meanwhile.
    void StartWithHold() {
        LinkTiming timing = FastTiming();
        timing.WriteHoldMs = 1500;
        StartFullyRead(timing);
    }
    // An edit of a device's setup that waits for the hold.
    void EditWaiting(bool tx) {
        SetupData& image = tx ? *link->GetTxSetupData() : *link->GetRxSetupData();
        image.DevName[0] = kStaleMark;
        link->RequestWrite(BLOCK_SETUP | (tx ? BLOCK_TX : BLOCK_RX), link->DeviceEpoch(tx));
    }
    // The setups as the device's token list carries them.
    bool SameSetup(bool tx, const SetupData& a, const SetupData& b) {
        const HardwareInfo hw = device->With([&](sim::State& s) { return (tx ? s.Tx : s.Rx).Hardware; });
        return CompareSetupImages(hw, a, b, tx ? SetupRole::Transmitter : SetupRole::Receiver);
    }
    bool DeviceHolds(bool tx, const SetupData& image) {
        return SameSetup(tx, image, device->With([&](sim::State& s) { return (tx ? s.Tx : s.Rx).Setup; }));
    }
    char16_t DeviceNameMark(bool tx) {
        return device->With([&](sim::State& s) { return static_cast<char16_t>((tx ? s.Tx : s.Rx).Setup.DevName[0]); });
    }
    struct Before {
        uint32_t Epoch;
        size_t HardwareReads;
    };
    // The receiver read whole with an edit of it waiting; then the USB interface unplugged and
    // plugged back.
    Before ReplugWithAnEditWaiting() {
        StartWithHold();
        const Before before{link->DeviceEpoch(false), Reads(false)};
        EditWaiting(false);
        device->Unplug();
        EXPECT_TRUE(WaitUntil([&] { return link->GetConnectState() == CONNECT_NONE; }));
        EXPECT_TRUE(device->Plug());
        return before;
    }
    size_t DynamicReads() {
        return device->With([&](sim::State& s) {
            return static_cast<size_t>(std::count_if(s.Requests.begin(), s.Requests.end(), [&](const sim::Request& r) {
                return r.Cmd == CMD_GET_DYNAMIC_DATA && r.Dest == sim::kRx;
            }));
        });
    }
    // Whole reads of the device that the link took, told by their hardware info: a request sent
    // again after its reply came too late for a loaded machine is no second read.
    size_t Reads(bool tx) { return sink.Count(WM_COMM_EVENT, COMMEVENT_BLOCK_READ, (tx ? BLOCK_TX : BLOCK_RX) | BLOCK_HARDWARE); }
    // Receiver B (bIdent) comes after a gap in place of A, found by its serial while the
    // interface still names A; confirmed: B's ident told, and its serial read after it. The
    // link holds B whole, its news taken, its work copy B's. Returns A's ident.
    uint64_t BringLateReceiver(const sim::Unit& b, uint64_t bIdent, bool confirmed) {
        const uint64_t aIdent = device->With([](sim::State& s) { return s.Info.RxIdent; });
        const uint32_t before = link->DeviceEpoch(false);
        device->SetUnitPresent(false, false);
        device->ReplaceUnit(false, b, aIdent, false);
        device->SetUnitPresent(false, true);
        EXPECT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) == before + 1 && link->IsLoaded(0x7E); }));
        if (confirmed) {
            const size_t reads = DynamicReads();
            EXPECT_TRUE(device->TellIdent(false, bIdent));
            EXPECT_TRUE(WaitUntil([&] { return DynamicReads() > reads && link->IsLoaded(0x7E); }));
        }
        link->TakeReplacementNews(false);
        link->RevertEdits(false, true);
        return aIdent;
    }
};

using Swap = sim::Device::Swap;

}  // namespace

struct SwapCase {
    const char* what;
    bool tx;
    Swap swap;
    bool fromNoSerial = false;     // the device before tells no serial
    uint64_t ident = kOtherIdent;  // of the device after; 0: it tells no serial
};

class AnotherDevice : public Identity, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(AnotherDevice, IsReadWholeAndNoWaitingEditReachesIt) {
    const bool tx = GetParam().tx;
    if (GetParam().fromNoSerial) device->With([&](sim::State& s) { sim::TellNoSerial(s, tx); });
    StartWithHold();
    const uint32_t epoch = link->DeviceEpoch(tx);
    const uint32_t otherEpoch = link->DeviceEpoch(!tx);
    const size_t hardwareReads = Reads(tx);
    EditWaiting(tx);

    const uint64_t ident = GetParam().ident;
    const sim::Unit other = device->With([&](sim::State& s) { return sim::OtherUnit(tx ? s.Tx : s.Rx, tx, ident); });
    ASSERT_TRUE(device->SwapUnit(tx, other, ident, GetParam().swap));
    ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(tx) != epoch && link->IsLoaded(tx ? 0x7D : 0x7E); }));
    EXPECT_EQ(link->DeviceEpoch(tx), epoch + 1);
    EXPECT_EQ(link->DeviceEpoch(!tx), otherEpoch);
    EXPECT_TRUE(link->TakeEditsDropped(tx));
    EXPECT_FALSE(link->TakeEditsDropped(tx));
    EXPECT_EQ(Reads(tx), hardwareReads + 1);  // read whole once, not only versions and dynamic data

    // What the link holds is the new device's, and the edit waiting at the swap never reaches it.
    link->RevertEdits(tx, !tx);
    const sim::Unit now = device->With([&](sim::State& s) { return tx ? s.Tx : s.Rx; });
    SetupData& image = tx ? *link->GetTxSetupData() : *link->GetRxSetupData();
    EXPECT_TRUE(SameSetup(tx, image, now.Setup));
    EXPECT_NE(+now.Setup.DevName[0], +kStaleMark);
    EXPECT_EQ(+(tx ? link->GetTxProductionData() : link->GetRxProductionData())->Serial, +now.Production.Serial);

    // An edit made for the old device is refused; one for the new device reaches it alone.
    image.WarningAccu = 5300;
    link->RequestWrite(BLOCK_SETUP | (tx ? BLOCK_TX : BLOCK_RX), epoch);
    EXPECT_TRUE(link->TakeEditsDropped(tx));
    const size_t written = device->With([](sim::State& s) { return s.WrittenTokens.size(); });
    link->RequestWrite(BLOCK_SETUP | (tx ? BLOCK_TX : BLOCK_RX), link->DeviceEpoch(tx));
    ASSERT_TRUE(WaitUntil([&] { return DeviceHolds(tx, image); }));
    const auto tokens = device->With([](sim::State& s) { return s.WrittenTokens; });
    EXPECT_EQ(std::vector<uint16_t>(tokens.begin() + written, tokens.end()), std::vector<uint16_t>{kWarningAccuToken});
    EXPECT_NE(DeviceNameMark(tx), kStaleMark);
}

INSTANTIATE_TEST_SUITE_P(Swaps, AnotherDevice,
                         ::testing::Values(SwapCase{"ReceiverAtOnce", false, Swap::AtOnce},
                                           SwapCase{"ReceiverAfterAGap", false, Swap::AfterAGap},
                                           SwapCase{"ReceiverAcrossAnUnplug", false, Swap::AcrossAnUnplug},
                                           SwapCase{"ReceiverUnderTheOldIdent", false, Swap::UnderTheOldIdent},
                                           // A serial told where none was, or none where one was.
                                           SwapCase{"ReceiverWithoutSerialToOneWith", false, Swap::AtOnce, true},
                                           SwapCase{"ReceiverWithSerialToOneWithout", false, Swap::AtOnce, false, 0},
                                           SwapCase{"ReceiverWithoutSerialToAnotherAcrossAnUnplug", false,
                                                    Swap::AcrossAnUnplug, true, 0},
                                           SwapCase{"TransmitterWithSerialToOneWithout", true, Swap::AtOnce, false, 0},
                                           SwapCase{"TransmitterAtOnce", true, Swap::AtOnce},
                                           SwapCase{"TransmitterAcrossAnUnplug", true, Swap::AcrossAnUnplug}),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.what); });

// The same device back behind the link: only versions and dynamic data are read, and the edit
// that waited for it is written once it has shown who it is.
TEST_F(Identity, TheSameDeviceBackKeepsItsBlocksAndItsWaitingEdit) {
    const Before before = ReplugWithAnEditWaiting();
    ASSERT_TRUE(WaitUntil([&] { return DeviceNameMark(false) == kStaleMark; }));
    EXPECT_EQ(link->DeviceEpoch(false), before.Epoch);
    EXPECT_EQ(Reads(false), before.HardwareReads);
    EXPECT_FALSE(link->TakeEditsDropped(false));
}

// A device that tells no ident and no serial of its own cannot show that it is the same one:
// back behind the link, it is read whole and the edit that waited is not written to it.
TEST_F(Identity, AnUnknownIdentityIsNotTakenForTheSame) {
    device->With([](sim::State& s) {
        s.Info = sim::MakeSystemInfo(true, true, 0x1111, 0);
        s.Rx.Dynamic.RxSerial = 0;
    });
    const Before before = ReplugWithAnEditWaiting();
    ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) != before.Epoch && link->IsLoaded(0x7E); }));
    EXPECT_GT(Reads(false), before.HardwareReads);
    EXPECT_TRUE(link->TakeEditsDropped(false));
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));  // past the hold
    EXPECT_NE(DeviceNameMark(false), kStaleMark);
    // The transmitter, which told its ident, kept its blocks.
    EXPECT_EQ(link->DeviceEpoch(true), 0u);
}

// A device's own serial is who it is: a dynamic-data record handed over with another serial
// (a model's, another device's) writes its settings and leaves the serial the device told, so
// the device back behind the link is still the same one.
TEST_F(Identity, AWriteNeverChangesADevicesOwnSerial) {
    StartWithHold();
    const uint32_t epochs[2] = {link->DeviceEpoch(false), link->DeviceEpoch(true)};
    auto serials = [&] { return device->With([](sim::State& s) { return std::pair{+s.Rx.Dynamic.RxSerial, +s.Tx.Dynamic.TxSerial}; }); };
    const auto before = serials();
    for (bool tx : {false, true}) {
        DynamicData& data = tx ? *link->GetTxDynamicData() : *link->GetRxDynamicData();
        data.RxSerial = 0x5555;
        data.TxSerial = 0x6666;
        data.FailSafeValues[2] = 321;
        link->RequestWrite(BLOCK_DYNAMIC | (tx ? BLOCK_TX : BLOCK_RX), link->DeviceEpoch(tx));
    }
    ASSERT_TRUE(WaitUntil([&] {
        return device->With([](sim::State& s) { return s.Rx.Dynamic.FailSafeValues[2] == 321 && s.Tx.Dynamic.FailSafeValues[2] == 321; }) &&
               !link->IsRxWritePending();
    }, 5000));
    EXPECT_EQ(serials(), before);
    // The serial that is not the device's own is a setting like any other.
    EXPECT_EQ(device->With([](sim::State& s) { return std::pair{+s.Rx.Dynamic.TxSerial, +s.Tx.Dynamic.RxSerial}; }),
              (std::pair<int64_t, int64_t>{0x6666, 0x5555}));

    device->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return link->GetConnectState() == CONNECT_NONE; }));
    ASSERT_TRUE(device->Plug());
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x7F); }));
    EXPECT_EQ(link->DeviceEpoch(false), epochs[0]);
    EXPECT_EQ(link->DeviceEpoch(true), epochs[1]);
}

namespace {
// Every curve of the receiver's image changed: a write of many requests.
void EditEveryCurve(SetupData& image) {
    for (auto& curve : image.Curve) curve.Points[5] = static_cast<int16_t>(curve.Points[5] + 3);
}
size_t WritesAfter(sim::Device& device, size_t from) {
    return device.With([&](sim::State& s) {
        return static_cast<size_t>(std::count_if(s.Requests.begin() + static_cast<ptrdiff_t>(from), s.Requests.end(),
                                                 [](const sim::Request& r) { return r.Cmd == CMD_WRITE_TOKENS; }));
    });
}
}  // namespace

// Another receiver takes the place of the one being written to, and the interface tells so only
// 0.3 s later: what was sent meanwhile reached the new receiver, and the link says that its
// writes are in doubt. Once it knows, nothing more of the old receiver's edits is sent.
TEST_F(Identity, AReceiverReplacedDuringAWriteCastsDoubtOnTheWrite) {
    StartFullyRead();
    device->AddFault({CMD_WRITE_TOKENS, 0, 1000, sim::Fault::Delay, 40});  // the write outlasts the late report
    const sim::Unit other = device->With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, kOtherIdent); });
    device->SwapDuringWrite(false, other, kOtherIdent, 2, 300);
    const uint32_t epoch = link->DeviceEpoch(false);
    EditEveryCurve(*link->GetRxSetupData());
    link->RequestWrite(BLOCK_SETUP | BLOCK_RX, epoch);
    ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) != epoch && link->IsLoaded(0x7E); }));
    EXPECT_TRUE(link->TakeWritesInDoubt(false));
    EXPECT_FALSE(link->TakeWritesInDoubt(false));
    EXPECT_TRUE(link->TakeEditsDropped(false));  // the curves not yet sent
    const SetupData now = device->With([](sim::State& s) { return s.Rx.Setup; });
    size_t reached = 0;
    for (size_t i = 0; i < std::size(now.Curve); ++i) reached += now.Curve[i].Points[5] != other.Setup.Curve[i].Points[5];
    EXPECT_GT(reached, 0u);
    EXPECT_LT(reached, std::size(now.Curve));
    // At most the request whose reply was on its way when the report came.
    const size_t reported = device->RequestsAtLateReport();
    ASSERT_GT(reported, 0u);
    EXPECT_LE(WritesAfter(*device, reported), 1u);
    EXPECT_TRUE(WaitCycles(20));
    EXPECT_LE(WritesAfter(*device, reported), 1u);
}

// Receiver B comes after a gap, found by its serial while the interface still names A, the one
// before; its ident confirmed or not, every curve of it is written, and as the write's second
// request arrives the interface names a receiver. C named there has taken B's place: the write
// stops before its next request, so that only the request on the wire reaches C. B's own ident
// told late, or A's told again, is no other receiver: the write goes on, each request sent once.
// Then A itself may take B's place across a gap, the interface naming it as before (A's ident,
// named during the write and settled by B's serial then, is weighed anew after a gap): the
// link reads its serial, holds A whole, and an edit reaches A alone.
struct NamedDuringWrite {
    const char* what;
    bool confirmed;  // B's ident told, and its serial read after it, before the write
    char named;      // whose ident the interface tells during the write: 'A', 'B' or 'C'
    bool aTakesThePlace = false;  // after the write, A in B's place across a gap, its ident told as before
};

void PrintTo(const NamedDuringWrite& c, std::ostream* os) { *os << c.what; }

class WriteWhileNamed : public Identity, public ::testing::WithParamInterface<NamedDuringWrite> {};

TEST_P(WriteWhileNamed, StopsBeforeItsNextRequestOnlyForAnotherReceiver) {
    const NamedDuringWrite& c = GetParam();
    // Only events decide: no reply is waited for too briefly on a busy machine, and every write
    // lies within the time the interface takes to report a swap.
    LinkTiming timing = FastTiming();
    timing.ReplyTimeoutPercent = 400;
    timing.SwapReportMs = 60000;
    StartFullyRead(timing);
    const uint64_t bIdent = kOtherIdent, cIdent = kOtherIdent + 1;
    const sim::Unit a = device->With([](sim::State& s) { return s.Rx; });
    const sim::Unit b = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, bIdent); });
    const sim::Unit other = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, cIdent); });
    const uint64_t aIdent = BringLateReceiver(b, bIdent, c.confirmed);
    if (HasFailure()) return;

    const uint32_t epoch = link->DeviceEpoch(false);
    const uint64_t named = c.named == 'A' ? aIdent : c.named == 'B' ? bIdent : cIdent;
    device->NameDuringWrite(false, named, 1, c.named == 'C' ? &other : nullptr);
    EditEveryCurve(*link->GetRxSetupData());
    const SetupData edited = *link->GetRxSetupData();
    link->RequestWrite(BLOCK_SETUP | BLOCK_RX, epoch);
    ASSERT_TRUE(WaitUntil([&] {
        return !link->IsRxWritePending() && link->IsLoaded(0x7E) && (c.named != 'C' || link->DeviceEpoch(false) != epoch);
    }));
    const size_t at = device->RequestsBeforeWriteEvent();
    ASSERT_GT(at, 0u);
    const sim::State now = device->With([](sim::State& s) { return s; });
    if (c.named == 'C') {
        // The write requests that C received, and answered, from the one on the wire as it came.
        size_t received = 0, answered = 0;
        for (size_t i = at; i < now.Requests.size(); ++i) {
            const sim::Request& r = now.Requests[i];
            if (r.Cmd != CMD_WRITE_TOKENS || r.Dest != sim::kRx) continue;
            ++received;
            answered += r.Answered;
        }
        EXPECT_EQ(received, 1u);
        EXPECT_EQ(answered, 1u);
        EXPECT_EQ(link->DeviceEpoch(false), epoch + 1);
        EXPECT_EQ(link->TakeReplacementNews(false), uint32_t{NEWS_EDITS_DROPPED | NEWS_WRITES_IN_DOUBT});
        link->RevertEdits(false, true);
        EXPECT_EQ(+link->GetRxProductionData()->Serial, +other.Production.Serial);
        EXPECT_TRUE(SameSetup(false, *link->GetRxSetupData(), now.Rx.Setup));
    } else {
        EXPECT_EQ(link->DeviceEpoch(false), epoch);
        EXPECT_EQ(link->TakeReplacementNews(false), 0u);
        EXPECT_EQ(+now.Rx.Production.Serial, +b.Production.Serial);
        EXPECT_TRUE(SameSetup(false, now.Rx.Setup, edited));
        std::vector<uint16_t> tokens = now.Rx.WrittenTokens;
        std::sort(tokens.begin(), tokens.end());
        EXPECT_EQ(std::adjacent_find(tokens.begin(), tokens.end()), tokens.end());
    }
    if (!c.aTakesThePlace) return;

    link->RevertEdits(false, true);
    device->SetUnitPresent(false, false);
    ASSERT_TRUE(WaitUntil([&] { return !link->IsRxPresent(); }));
    device->ReplaceUnit(false, a, aIdent, false);
    device->SetUnitPresent(false, true);
    ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) == epoch + 1 && link->IsLoaded(0x7E); }));
    // Nothing was waiting; the write lies within the report time, so it may have reached A.
    EXPECT_EQ(link->TakeReplacementNews(false), uint32_t{NEWS_WRITES_IN_DOUBT});
    link->RevertEdits(false, true);
    EXPECT_EQ(+link->GetRxProductionData()->Serial, +a.Production.Serial);
    EXPECT_TRUE(SameSetup(false, *link->GetRxSetupData(), a.Setup));
    // An edit made on B's data is refused; one made on A's reaches A.
    link->GetRxSetupData()->WarningAccu = 5300;
    link->RequestWrite(BLOCK_SETUP | BLOCK_RX, epoch);
    EXPECT_TRUE(link->TakeEditsDropped(false));
    link->RequestWrite(BLOCK_SETUP | BLOCK_RX, link->DeviceEpoch(false));
    ASSERT_TRUE(WaitUntil([&] { return device->With([](sim::State& s) { return s.Rx.Setup.WarningAccu == 5300; }); }));
    EXPECT_EQ(+device->With([](sim::State& s) { return s.Rx.Production.Serial; }), +a.Production.Serial);
}

INSTANTIATE_TEST_SUITE_P(IdentChains, WriteWhileNamed,
                         ::testing::Values(NamedDuringWrite{"B confirmed, C named", true, 'C'},
                                           NamedDuringWrite{"B unconfirmed, C named", false, 'C'},
                                           NamedDuringWrite{"B unconfirmed, its own ident told late", false, 'B'},
                                           NamedDuringWrite{"B unconfirmed, A named again", false, 'A'},
                                           NamedDuringWrite{"B confirmed, A named again", true, 'A'},
                                           NamedDuringWrite{"B unconfirmed, A named again, then in B's place", false,
                                                            'A', true},
                                           NamedDuringWrite{"B confirmed, A named again, then in B's place", true, 'A',
                                                            true}));

// A write of every curve stops before its next request, after its sixth, while the receiver
// may be another, and goes on once its serial shows the same one; the user sets curve 0 back to
// what the receiver held before, before, at or after the stop. What goes to the receiver then
// is what it may not hold: the curves not yet sent or acknowledged, and curve 0 again. It ends
// holding what the window shows, each curve sent once but curve 0 twice, and nothing is told.
// Named during the write is the ident of the receiver before, after the late one's was
// confirmed. With the sixth request's reply lost too, its curves are sent twice, and the first
// of them is the one set back: the receiver took it, so its old value goes out again.
enum class StopCause { Gap, SerialReadLost, SerialReadCorrupt, IdentNamed };
enum class SetBack { Before, AtTheStop, After };

struct StoppedWrite {
    const char* what;
    StopCause cause;
    SetBack setBack;
    bool replyLost = false;
};

// The token ids a write request carries.
std::vector<uint16_t> CarriedTokens(const sim::Request& request) {
    std::vector<SetupToken> slots(request.Data.size() / kTokenHeaderSize);
    if (request.Data.size() < 4) return {};
    slots.resize(SplitWireTokenRecords(request.Data.data() + 4, request.Data.size() - 4, slots.data(), slots.size()));
    std::vector<uint16_t> ids;
    for (const SetupToken& slot : slots) ids.push_back(slot.ID);
    return ids;
}

void PrintTo(const StoppedWrite& c, std::ostream* os) { *os << c.what; }

class WriteStopped : public Identity, public ::testing::WithParamInterface<StoppedWrite> {};

TEST_P(WriteStopped, SendsAgainWhatTheReceiverMayNotHold) {
    const StoppedWrite& c = GetParam();
    constexpr uint32_t kStopAfter = 6;
    LinkTiming timing = FastTiming();
    // No reply waited for too briefly on a busy machine; a lost one waited for 2.5 s at most.
    timing.ReplyTimeoutPercent = c.replyLost ? 100 : 400;
    StartFullyRead(timing);
    if (c.cause == StopCause::IdentNamed) {
        const sim::Unit b = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, kOtherIdent); });
        const uint64_t aIdent = BringLateReceiver(b, kOtherIdent, true);
        if (HasFailure()) return;
        device->NameDuringWrite(false, aIdent, kStopAfter - 1);
    }
    const bool serialLost = c.cause == StopCause::SerialReadLost || c.cause == StopCause::SerialReadCorrupt;
    if (c.cause == StopCause::Gap) device->GapDuringWrite(false, kStopAfter - 1, 300);
    if (serialLost)
        device->GapDuringWrite(false, kStopAfter - 1, 0,
                               c.cause == StopCause::SerialReadLost ? sim::Fault::Drop : sim::Fault::Corrupt);

    if (c.replyLost) device->AddFault({CMD_WRITE_TOKENS, kStopAfter - 1, 1, sim::Fault::Corrupt});

    const uint32_t epoch = link->DeviceEpoch(false);
    const sim::Unit held = device->With([](sim::State& s) { return s.Rx; });
    SetupData& work = *link->GetRxSetupData();
    std::atomic<bool> setBack{false};
    std::vector<uint16_t> again{0x1000};  // sent twice: curve 0, or the tokens whose reply was lost
    size_t curve = 0;
    std::mutex window;  // the window's side acts on one thread at a time, as the GUI thread does
    auto setCurveBack = [&](const sim::Request& request) {
        std::lock_guard lock(window);
        if (c.replyLost) {
            again = CarriedTokens(request);
            curve = again.empty() ? 0 : again.front() - 0x1000u;
        }
        work.Curve[curve] = held.Setup.Curve[curve];
        link->RequestWrite(BLOCK_SETUP | BLOCK_RX, epoch);
        setBack = true;
    };
    if (c.setBack == SetBack::Before) device->OnRequest(sim::kRx, CMD_WRITE_TOKENS, 2, setCurveBack);
    if (c.setBack == SetBack::AtTheStop) device->OnRequest(sim::kRx, CMD_WRITE_TOKENS, kStopAfter - 1, setCurveBack);
    // As its serial is read again; a read that is lost is followed by another.
    if (c.setBack == SetBack::After) device->OnRequest(sim::kRx, CMD_GET_DYNAMIC_DATA, serialLost ? 1 : 0, setCurveBack);

    SetupData wanted;
    {
        std::lock_guard lock(window);
        EditEveryCurve(work);
        wanted = work;
        link->RequestWrite(BLOCK_SETUP | BLOCK_RX, epoch);
    }
    ASSERT_TRUE(WaitUntil([&] {
        return setBack && device->RequestsBeforeWriteEvent() > 0 && !link->IsRxWritePending() && link->IsLoaded(0x7E);
    }));
    ASSERT_EQ(again.size(), c.replyLost ? 3u : 1u);
    wanted.Curve[curve] = held.Setup.Curve[curve];

    const sim::Unit now = device->With([](sim::State& s) { return s.Rx; });
    EXPECT_TRUE(SameSetup(false, now.Setup, wanted));
    EXPECT_EQ(link->DeviceEpoch(false), epoch);
    EXPECT_EQ(link->TakeReplacementNews(false), 0u);
    link->RevertEdits(false, true);
    EXPECT_TRUE(SameSetup(false, *link->GetRxSetupData(), wanted));

    std::vector<uint16_t> expected = again;
    for (uint16_t id : BuildRxTokenList(held.Hardware))
        if (id >= 0x1000 && id <= 0x10FF) expected.push_back(id);
    std::sort(expected.begin(), expected.end());
    std::vector<uint16_t> sent(now.WrittenTokens.begin() + static_cast<ptrdiff_t>(held.WrittenTokens.size()),
                               now.WrittenTokens.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, expected);
}

INSTANTIATE_TEST_SUITE_P(
    StopsAndSetBacks, WriteStopped,
    ::testing::Values(StoppedWrite{"gap, set back before", StopCause::Gap, SetBack::Before},
                      StoppedWrite{"gap, set back at the stop", StopCause::Gap, SetBack::AtTheStop},
                      StoppedWrite{"gap, set back after", StopCause::Gap, SetBack::After},
                      StoppedWrite{"serial read lost, set back before", StopCause::SerialReadLost, SetBack::Before},
                      StoppedWrite{"serial read lost, set back at the stop", StopCause::SerialReadLost, SetBack::AtTheStop},
                      StoppedWrite{"serial read lost, set back after", StopCause::SerialReadLost, SetBack::After},
                      StoppedWrite{"serial read corrupt, set back before", StopCause::SerialReadCorrupt, SetBack::Before},
                      StoppedWrite{"serial read corrupt, set back at the stop", StopCause::SerialReadCorrupt,
                                   SetBack::AtTheStop},
                      StoppedWrite{"serial read corrupt, set back after", StopCause::SerialReadCorrupt, SetBack::After},
                      StoppedWrite{"ident named, set back before", StopCause::IdentNamed, SetBack::Before},
                      StoppedWrite{"ident named, set back at the stop", StopCause::IdentNamed, SetBack::AtTheStop},
                      StoppedWrite{"ident named, set back after", StopCause::IdentNamed, SetBack::After},
                      StoppedWrite{"serial read lost, the stop's reply lost, a curve of it set back at the stop",
                                   StopCause::SerialReadLost, SetBack::AtTheStop, true}));

// A write casts doubt on a swap only while it may have reached the new device: not once the
// device has told again who it is, not when it sent nothing, not when the device that came
// back could not be recognised (it may be the same). A write just before a swap does, also
// one acknowledged whole before a gap: the device that acknowledged it may have been the new
// one, in the old one's place unseen. The report time is long here, so that only events decide.
TEST_F(Identity, OnlyAWriteThatMayHaveReachedTheNewDeviceCastsDoubt) {
    LinkTiming timing = FastTiming();
    timing.SwapReportMs = 60000;
    StartFullyRead(timing);
    struct Case {
        const char* what;
        bool changes;  // the edit changes what the receiver holds; else a slot it has no token for
        std::function<void()> afterTheWrite;
        Swap swap;
        uint64_t ident;  // of the device after; 0: it tells no serial
        bool doubt;
        bool unrecognised = false;
    };
    const Case cases[] = {
        {"confirmed by the interface", true, [&] { device->SendSystemInfo(); }, Swap::AtOnce, kOtherIdent + 1, false},
        {"nothing sent", false, [] {}, Swap::AtOnce, kOtherIdent + 2, false},
        {"just before a swap", true, [] {}, Swap::AtOnce, kOtherIdent + 3, true},
        {"confirmed by the interface before it went", true, [&] { device->SendSystemInfo(); }, Swap::AfterAGap,
         kOtherIdent + 4, false},
        // To one that tells no serial, which is another.
        {"acknowledged just before it went", true, [] {}, Swap::AfterAGap, 0, true},
        // One that tells no serial after one that told none.
        {"not recognised when back", true, [] {}, Swap::AfterAGap, 0, false, true},
    };
    uint16_t warning = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t epoch = link->DeviceEpoch(false);
        link->RevertEdits(false, true);
        const size_t requests = device->With([](sim::State& s) { return s.Requests.size(); });
        if (c.changes) link->GetRxSetupData()->WarningAccu = ++warning;
        else link->GetRxSetupData()->Untokened00A9 ^= 1;
        link->RequestWrite(BLOCK_SETUP | BLOCK_RX, epoch);
        ASSERT_TRUE(WaitUntil([&] {
            return (!c.changes || device->With([&](sim::State& s) { return s.Rx.Setup.WarningAccu == warning; })) &&
                   !link->IsRxWritePending();
        }));
        EXPECT_EQ(WritesAfter(*device, requests), c.changes ? 1u : 0u);
        c.afterTheWrite();
        const sim::Unit other = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, c.ident); });
        ASSERT_TRUE(device->SwapUnit(false, other, c.ident, c.swap));
        ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) != epoch && link->IsLoaded(0x7E); }));
        EXPECT_EQ(link->TakeWritesInDoubt(false), c.doubt);
        EXPECT_EQ(link->TakeUnrecognised(false), c.unrecognised);
        EXPECT_FALSE(link->TakeEditsDropped(false));
    }
}

// A write that lies further back than the interface takes to report a swap casts no doubt.
TEST_F(Identity, AWriteLongPastCastsNoDoubt) {
    LinkTiming timing = FastTiming();
    timing.SwapReportMs = 300;
    StartFullyRead(timing);
    const uint32_t epoch = link->DeviceEpoch(false);
    link->GetRxSetupData()->WarningAccu = 5001;
    link->RequestWrite(BLOCK_SETUP | BLOCK_RX, epoch);
    ASSERT_TRUE(WaitUntil([&] {
        return device->With([&](sim::State& s) { return s.Rx.Setup.WarningAccu == 5001; }) && !link->IsRxWritePending();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // at least this long, however busy the machine
    const sim::Unit other = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, kOtherIdent); });
    ASSERT_TRUE(device->SwapUnit(false, other, kOtherIdent, Swap::AtOnce));
    ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) != epoch && link->IsLoaded(0x7E); }));
    EXPECT_FALSE(link->TakeWritesInDoubt(false));
}

// A receiver found to be another only by its serial (the interface went on telling the old
// ident), then yet another in its place: however the interface tells of the third one, it is
// read whole, and the edit made for the second reaches neither.
TEST_F(Identity, AReceiverAfterOneFoundByItsSerialIsReadWholeToo) {
    struct Case {
        const char* what;
        std::function<void(sim::Device&, const sim::Unit&, uint64_t)> swap;
    };
    const Case cases[] = {
        {"told at once", [](sim::Device& d, const sim::Unit& u, uint64_t ident) { d.SwapUnit(false, u, ident, Swap::AtOnce); }},
        {"after a gap", [](sim::Device& d, const sim::Unit& u, uint64_t ident) { d.SwapUnit(false, u, ident, Swap::AfterAGap); }},
        {"told late", [this](sim::Device& d, const sim::Unit& u, uint64_t ident) {
             d.ReplaceUnit(false, u, ident, false);
             EXPECT_TRUE(WaitCycles(20));
             d.SendSystemInfo();
         }},
    };
    StartWithHold();
    uint64_t ident = kOtherIdent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t before = link->DeviceEpoch(false);
        const sim::Unit second = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
        ASSERT_TRUE(device->SwapUnit(false, second, 0, Swap::UnderTheOldIdent));
        ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) == before + 1 && link->IsLoaded(0x7E); }));
        link->TakeEditsDropped(false);
        link->RevertEdits(false, true);
        EXPECT_EQ(+link->GetRxProductionData()->Serial, +second.Production.Serial);

        EditWaiting(false);
        const size_t reads = Reads(false);
        const sim::Unit third = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
        c.swap(*device, third, ident);
        ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) == before + 2 && link->IsLoaded(0x7E); }));
        EXPECT_EQ(Reads(false), reads + 1);
        EXPECT_TRUE(link->TakeEditsDropped(false));
        link->RevertEdits(false, true);
        EXPECT_EQ(+link->GetRxProductionData()->Serial, +third.Production.Serial);
        EXPECT_TRUE(SameSetup(false, *link->GetRxSetupData(), third.Setup));
        std::this_thread::sleep_for(std::chrono::milliseconds(1600));  // past the hold
        EXPECT_NE(DeviceNameMark(false), kStaleMark);
    }
}

// The same receiver, found by its serial, whose own ident the interface tells only later: it
// stays the one read, and the edit made for it is written once its serial has shown it.
TEST_F(Identity, AReceiverFoundByItsSerialKeepsItsBlocksWhenItsOwnIdentIsTold) {
    StartWithHold();
    const uint32_t before = link->DeviceEpoch(false);
    const sim::Unit second = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, kOtherIdent); });
    ASSERT_TRUE(device->SwapUnit(false, second, 0, Swap::UnderTheOldIdent));
    ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) == before + 1 && link->IsLoaded(0x7E); }));
    link->TakeEditsDropped(false);
    EditWaiting(false);
    const size_t reads = Reads(false);
    device->ReplaceUnit(false, device->With([](sim::State& s) { return s.Rx; }), kOtherIdent, true);
    ASSERT_TRUE(WaitUntil([&] { return DeviceNameMark(false) == kStaleMark; }));
    EXPECT_EQ(link->DeviceEpoch(false), before + 1);
    EXPECT_EQ(Reads(false), reads);
    EXPECT_FALSE(link->TakeEditsDropped(false));
}

// A receiver found to be another by its serial; the interface then tells, late, the ident of
// the one before, and only then the new receiver's own. The late ident is not taken for the
// new receiver's, so its own ident is no change of receiver: it is not read whole again, and
// an edit made for it, waiting meanwhile or made after, is written to it once.
TEST_F(Identity, AnIdentToldLateIsNotTakenForTheOwnOfAReceiverFoundByItsSerial) {
    StartWithHold();
    uint64_t ident = kOtherIdent;
    for (const bool editWaiting : {true, false}) {
        SCOPED_TRACE(editWaiting ? "an edit waiting" : "no edit waiting");
        const uint32_t before = link->DeviceEpoch(false);
        const uint64_t toldBefore = device->With([](sim::State& s) { return s.Info.RxIdent; });
        const sim::Unit second = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
        ASSERT_TRUE(device->SwapUnit(false, second, 0, Swap::UnderTheOldIdent));
        ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) == before + 1 && link->IsLoaded(0x7E); }));
        link->TakeReplacementNews(false);
        link->RevertEdits(false, true);
        device->With([](sim::State& s) { s.WrittenTokens.clear(); });
        if (editWaiting) EditWaiting(false);
        const size_t reads = Reads(false), dynamicReads = DynamicReads();

        ASSERT_TRUE(device->SendLateIdent(false, toldBefore));
        ASSERT_TRUE(device->TellIdent(false, ident));
        // Its own ident has it show its serial again, and its blocks are all there once more.
        ASSERT_TRUE(WaitUntil([&] { return DynamicReads() > dynamicReads && link->IsLoaded(0x7E); }));
        if (!editWaiting) EditWaiting(false);
        ASSERT_TRUE(WaitUntil([&] { return DeviceNameMark(false) == kStaleMark && !link->IsRxWritePending(); }, 10000));
        EXPECT_EQ(link->DeviceEpoch(false), before + 1);
        EXPECT_EQ(Reads(false), reads);
        EXPECT_EQ(link->TakeReplacementNews(false), 0u);
        EXPECT_EQ(device->With([](sim::State& s) { return s.WrittenTokens; }), std::vector<uint16_t>{kDevNameToken});
    }
}

// Another receiver takes the place of one for which edits were handed over, before they were
// written or as they were handed over: the edits count as dropped only when they would have
// changed what the receiver held. A model opened on the receiver that holds its settings
// hands over curve slots the receiver carries no token for, and its serial, which is never
// written.
TEST_F(Identity, OnlyAChangeIsToldAsDroppedWhenAnotherReceiverTakesItsPlace) {
    device->With([](sim::State& s) { s = sim::FreshKnownDevices(); });  // 128 curves
    StartFullyRead();
    struct Case {
        const char* what;
        std::function<void(SetupData&, DynamicData&)> edit;
        bool changes;
    };
    const Case cases[] = {
        {"nothing", [](SetupData&, DynamicData&) {}, false},
        {"a curve slot without a token", [](SetupData& setup, DynamicData&) { setup.Curve[200].Points[3] += 7; }, false},
        {"the own serial", [](SetupData&, DynamicData& dynamic) { dynamic.RxSerial += 5; }, false},
        {"a setting", [](SetupData& setup, DynamicData&) { setup.WarningAccu = 4321; }, true},
        {"a fail-safe value", [](SetupData&, DynamicData& dynamic) { dynamic.FailSafeValues[3] += 11; }, true},
    };
    uint64_t ident = kOtherIdent;
    for (const Case& c : cases) {
        for (const bool handedOverFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (handedOverFirst ? ", handed over before the swap" : ", handed over after it"));
            const uint32_t epoch = link->DeviceEpoch(false);
            const sim::Unit other = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
            // The worker waits meanwhile: nothing handed over is written before the swap.
            link->Lock();
            auto handOver = [&] {
                c.edit(*link->GetRxSetupData(), *link->GetRxDynamicData());
                link->RequestWrite(BLOCK_RX | BLOCK_SETUP | BLOCK_DYNAMIC, epoch);
            };
            if (handedOverFirst) handOver();
            const bool swapped = device->SwapUnit(false, other, ident, Swap::AtOnce) &&
                                 WaitUntil([&] { return link->DeviceEpoch(false) != epoch; });
            if (!handedOverFirst) handOver();
            link->Unlock();
            ASSERT_TRUE(swapped);
            EXPECT_EQ(link->TakeEditsDropped(false), c.changes);
            ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x7E); }));
            link->TakeReplacementNews(false);
            link->RevertEdits(false, true);
        }
    }
}


// Receiver B found by its serial while the interface names A, the receiver before.
struct LateReceiver {
    const char* what;
    uint64_t bIdent;  // 0: B tells no serial
    bool confirmed;   // B's ident told, and its serial read after it
};

void PrintTo(const LateReceiver& c, std::ostream* os) { *os << c.what; }

class NamedOtherThanIt : public Identity, public ::testing::WithParamInterface<LateReceiver> {
protected:
    void SetUp() override {
        Identity::SetUp();
        LinkTiming timing = FastTiming();
        timing.WriteHoldMs = 1500;
        timing.ReplyTimeoutPercent = 400;  // no reply waited for too briefly on a busy machine
        StartFullyRead(timing);
        a = device->With([](sim::State& s) { return s.Rx; });
        const sim::Unit b = device->With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, GetParam().bIdent); });
        aIdent = BringLateReceiver(b, GetParam().bIdent, GetParam().confirmed);
    }
    // The interface names the receiver as it does now, once, and B's serial is read for it.
    void NameOnceAndRead() {
        const size_t reads = DynamicReads();
        ASSERT_TRUE(device->SendSystemInfo());
        ASSERT_TRUE(WaitUntil([&] { return DynamicReads() > reads && link->IsLoaded(0x7E); }));
    }
    // The interface names the receiver as it does now every 100 ms, ten times, and the worker
    // has had time to ask for what they lead to.
    void NameEvery100Ms() {
        const uint64_t queued = link->AsyncRecordsQueued();
        device->With([](sim::State& s) {
            std::vector<uint8_t> info(sizeof(SystemInfo));
            WriteSystemInfo(s.Info, info.data());
            s.Live = {{ASYNC_SYSTEM_INFO, info}};
            s.LiveEveryMs = 100;
        });
        ASSERT_TRUE(WaitUntil([&] { return link->AsyncRecordsQueued() >= queued + 10; }));
        device->With([](sim::State& s) { s.LiveEveryMs = 0; });
        ASSERT_TRUE(WaitCycles(3));
    }
    sim::Unit a;
    uint64_t aIdent = 0;
};

// An interface that goes on naming A while B is there: B's serial is read once for A's ident,
// which that read settles, also when B tells no serial; each time another ident is told, or
// after a gap, once more. B stays the receiver held, and nothing is told.
TEST_P(NamedOtherThanIt, HasTheSerialReadOnceForEachIdentTold) {
    if (HasFailure()) return;
    const uint32_t epoch = link->DeviceEpoch(false);
    device->With([&](sim::State& s) { s.Info.RxIdent = aIdent; });
    NameOnceAndRead();
    size_t reads = DynamicReads();
    NameEvery100Ms();
    EXPECT_EQ(DynamicReads(), reads);

    // Another ident, then A's again: each read for once.
    for (const uint64_t ident : {kOtherIdent + 5, aIdent}) {
        SCOPED_TRACE(ident);
        device->With([&](sim::State& s) { s.Info.RxIdent = ident; });
        NameOnceAndRead();
        reads = DynamicReads();
        NameEvery100Ms();
        EXPECT_EQ(DynamicReads(), reads);
    }

    // A gap: B's serial read after it, then not for A's ident named again and again.
    device->SetUnitPresent(false, false);
    ASSERT_TRUE(WaitUntil([&] { return !link->IsRxPresent(); }));
    reads = DynamicReads();
    device->With([&](sim::State& s) {
        s.Rx.Present = true;
        s.Info = sim::MakeSystemInfo(true, true, s.Info.TxIdent, aIdent);
    });
    ASSERT_TRUE(device->SendSystemInfo());
    ASSERT_TRUE(WaitUntil([&] { return DynamicReads() > reads && link->IsLoaded(0x7E); }));
    reads = DynamicReads();
    NameEvery100Ms();
    EXPECT_EQ(DynamicReads(), reads);

    // A receiver that tells no serial, back after a gap under an ident not its own, cannot be
    // recognised; one that tells its serial is still B.
    if (GetParam().bIdent == 0) return;
    EXPECT_EQ(link->DeviceEpoch(false), epoch);
    EXPECT_EQ(link->TakeReplacementNews(false), 0u);
}

// A back in B's place without a gap, the interface naming it as it named it for B before any
// read of B's serial settled that: A's serial is read before the edit made on B's data goes,
// so that A is held whole and the edit reaches no receiver.
TEST_P(NamedOtherThanIt, TheReceiverBeforeBackWithoutAGapGetsNoEditOfIt) {
    if (HasFailure()) return;
    const uint32_t epoch = link->DeviceEpoch(false);
    EditWaiting(false);
    device->ReplaceUnit(false, a, aIdent, true);
    ASSERT_TRUE(WaitUntil([&] { return link->DeviceEpoch(false) == epoch + 1 && link->IsLoaded(0x7E); }));
    EXPECT_TRUE(link->TakeEditsDropped(false));
    link->RevertEdits(false, true);
    EXPECT_EQ(+link->GetRxProductionData()->Serial, +a.Production.Serial);
    EXPECT_TRUE(SameSetup(false, *link->GetRxSetupData(), a.Setup));
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));  // past the hold
    EXPECT_NE(DeviceNameMark(false), kStaleMark);
}

INSTANTIATE_TEST_SUITE_P(IdentChains, NamedOtherThanIt,
                         ::testing::Values(LateReceiver{"B tells its serial", kOtherIdent, false},
                                           LateReceiver{"B tells its serial, its ident confirmed", kOtherIdent, true},
                                           LateReceiver{"B tells no serial", 0, false}));
