// The device behind the link: another transmitter or receiver in place of the one whose
// blocks the link holds is read whole, and no edit made for one reaches the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "linkfixture.h"
#include "setup/tokens.h"

namespace {

constexpr uint64_t kOtherIdent = 0x7777;
constexpr uint16_t kWarningAccuToken = 0x0020;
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
    size_t Reads(bool tx) {
        return device->With([&](sim::State& s) {
            return static_cast<size_t>(std::count_if(s.Requests.begin(), s.Requests.end(), [&](const sim::Request& r) {
                return r.Cmd == CMD_GET_HARDWARE_INFO && r.Dest == (tx ? sim::kTx : sim::kRx);
            }));
        });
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
