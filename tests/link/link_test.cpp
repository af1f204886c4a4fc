// The link against the simulated device, end to end through a pseudo-terminal.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "link/pccomm.h"
#include "link/usbids.h"
#include "linkfixture.h"
#include "linktestutil.h"
#include "platform/bytes.h"
#include "platform/messages.h"
#include "setup/crc16.h"
#include "setup/defaultsetup.h"
#include "simdevice.h"

namespace {

using Clock = std::chrono::steady_clock;

class Link : public LinkFixture {};

TEST_F(Link, ConnectsAndReadsOnlyVersionsAndDynamicData) {
    StartIdentified();
    EXPECT_EQ(link->GetConnectState(), CONNECT_OK);
    EXPECT_TRUE(link->IsTxPresent());
    EXPECT_TRUE(link->IsRxPresent());

    const auto* tx = reinterpret_cast<const TxVersionRecord*>(link->GetTxVersion());
    EXPECT_EQ(tx->Version.FW, 0x0300u);
    EXPECT_EQ(tx->Version.BL, 0x0102u);
    EXPECT_EQ(tx->Version.SW, kProgramVersion);
    EXPECT_EQ(tx->Ext.Present, 1);
    EXPECT_EQ(tx->Ext.Firmware, 0x0105);
    EXPECT_EQ(link->GetRxVersion()->FW, 0x0210u);

    for (intptr_t mask : {0x41, 0x42, 0x21, 0x22}) EXPECT_EQ(sink.Count(WM_COMM_EVENT, 1, mask), 1u) << mask;
    EXPECT_FALSE(link->IsLoaded(0x7D));
    EXPECT_FALSE(link->IsLoaded(BLOCK_RX | BLOCK_HARDWARE));
    EXPECT_TRUE(link->IsLoaded(0));

    device->With([](sim::State& s) {
        ASSERT_FALSE(s.Requests.empty());
        EXPECT_EQ(s.Requests.front().Cmd, CMD_GET_SYSTEM_INFO);
        EXPECT_EQ(s.Requests.front().Dest, ADDR_USB);
        for (const auto& r : s.Requests) {
            EXPECT_TRUE(r.Cmd == CMD_GET_SYSTEM_INFO || r.Cmd == CMD_GET_VERSION || r.Cmd == CMD_GET_TX_EXT_INFO ||
                        r.Cmd == CMD_GET_DYNAMIC_DATA)
                << std::hex << r.Cmd;
        }
    });
    // The exchange reports its traffic: every request sent, and each answered.
    EXPECT_GT(sink.Count(WM_COMM_STATE, FRAME_SENT, 0), 0u);
    EXPECT_GT(sink.Count(WM_COMM_STATE, FRAME_REPLIED, 0), 0u);
}

TEST_F(Link, ReadsEveryBlockAndBothSetupsInTokenBatches) {
    StartFullyRead();
    const sim::State state = device->With([](sim::State& s) { return s; });
    EXPECT_TRUE(SameImage(*link->GetRxSetupData(), state.Rx.Setup));
    EXPECT_TRUE(SameImage(*link->GetTxSetupData(), state.Tx.Setup));
    EXPECT_EQ(std::memcmp(link->GetRxHardwareInfo(), &state.Rx.Hardware, sizeof(HardwareInfo)), 0);
    EXPECT_EQ(std::memcmp(link->GetTxProductionData(), &state.Tx.Production, sizeof(ProductionData)), 0);
    EXPECT_EQ(std::memcmp(link->GetRxDynamicData(), &state.Rx.Dynamic, sizeof(DynamicData)), 0);
    for (intptr_t mask : {5, 6, 9, 10, 17, 18, 34}) EXPECT_EQ(sink.Count(WM_COMM_EVENT, 1, mask), 1u) << mask;
    EXPECT_GE(sink.Count(WM_COMM_EVENT, 1, 33), 1u);  // read again for the receiver
    EXPECT_GT(sink.Count(WM_COMM_PROGRESS, 100, 0), 0u);
    EXPECT_EQ(sink.Messages().back().Message == WM_COMM_PROGRESS ? sink.Messages().back().WParam : 0u, 0u);

    // The receiver's requests, retries folded: 124 batches, each within one reply.
    std::vector<std::vector<uint16_t>> batches;
    for (const auto& r : state.Requests) {
        if (r.Cmd != CMD_READ_TOKENS || r.Dest != ADDR_RX) continue;
        std::vector<uint16_t> ids;
        for (size_t i = 0; i < GetU16LE(r.Data.data()); ++i) ids.push_back(GetU16LE(&r.Data[2 + 2 * i]));
        if (batches.empty() || batches.back() != ids) batches.push_back(ids);
    }
    ASSERT_EQ(batches.size(), 124u);
    EXPECT_EQ(batches[0], (std::vector<uint16_t>{0x0003, 0x0010, 0x001B, 0x001C}));
    EXPECT_EQ(batches[1], (std::vector<uint16_t>{0x001D, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0030, 0x0031,
                                                 0x0040, 0x0050, 0x0060}));
    EXPECT_EQ(batches[2], (std::vector<uint16_t>{0x0100, 0x0101, 0x0102, 0x0103, 0x0104, 0x0400}));
    std::vector<uint16_t> all;
    for (const auto& b : batches) {
        EXPECT_LE(b.size(), 16u);
        size_t wire = 0;
        for (uint16_t id : b) wire += CPCComm::GetTokenWireLength(id);
        EXPECT_LE(wire, 268u);
        all.insert(all.end(), b.begin(), b.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, CPCComm::BuildRxTokenList(state.Rx.Hardware));
}

TEST_F(Link, WritesExactlyTheChangedTokensAfterTheHold) {
    LinkTiming timing = FastTiming();
    timing.WriteHoldMs = 400;
    StartFullyRead(timing);

    SetupData& rx = *link->GetRxSetupData();
    rx.WarningAccu = 5100;                     // 0x0020
    rx.Curve[5].Points[3] = 77;                 // 0x1005
    rx.DevName[0] = u'X';                      // 0x0003, the longest record
    link->GetTxSetupData()->FailSafeTimeout = 9;  // transmitter's 0x0502 is not in its list: stays unsent
    const auto requested = Clock::now();
    link->RequestWrite(BLOCK_RX | BLOCK_SETUP);
    const bool early = CountRequests(CMD_WRITE_TOKENS) > 0;
    if (Clock::now() - requested < std::chrono::milliseconds(350)) {
        EXPECT_FALSE(early);
    }

    ASSERT_TRUE(WaitUntil([&] { return DeviceSetupIs(false, rx); }));
    const auto written = device->With([](sim::State& s) { return s.WrittenTokens; });
    EXPECT_EQ(std::set<uint16_t>(written.begin(), written.end()), (std::set<uint16_t>{0x0003, 0x0020, 0x1005}));
    device->With([](sim::State& s) {
        for (const auto& r : s.Requests) {
            if (r.Cmd == CMD_WRITE_TOKENS) {
                EXPECT_EQ(GetU16LE(&r.Data[2]), 1) << "the worker always sends flag 1";
            }
        }
    });

    // Nothing changed since: a further request sends nothing.
    const size_t writes = CountRequests(CMD_WRITE_TOKENS);
    link->RequestWrite(BLOCK_RX | BLOCK_SETUP | BLOCK_TX);
    ASSERT_TRUE(WaitUntil([&] { return !link->IsRxWritePending() && !link->IsTxWritePending(); }));
    EXPECT_EQ(CountRequests(CMD_WRITE_TOKENS), writes);
}

// Connected with nothing to do, the worker sleeps with no time-out: a read, a write and a time
// set asked for meanwhile are each done as they are asked for.
TEST_F(Link, AnIdleWorkerIsWokenByEachRequest) {
    StartIdentified();
    link->RequestRead(false, true);
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(BLOCK_RX | BLOCK_HARDWARE | BLOCK_PRODUCTION | BLOCK_SETUP); }));
    link->RevertEdits(false, true);
    SetupData& rx = *link->GetRxSetupData();
    rx.WarningAccu = 5200;
    link->RequestWrite(BLOCK_RX | BLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] { return DeviceSetupIs(false, rx); }));
    const size_t times = CountRequests(CMD_SET_TIME);
    link->RequestSetTime();
    EXPECT_TRUE(WaitUntil([&] { return CountRequests(CMD_SET_TIME) > times; }));
}

TEST_F(Link, AnEditMadeDuringAWriteIsWrittenToo) {
    StartFullyRead();
    device->AddFault({CMD_WRITE_TOKENS, 0, 1, sim::Fault::Delay, 300});
    SetupData& rx = *link->GetRxSetupData();
    rx.WarningAccu = 4000;
    link->RequestWrite(BLOCK_RX | BLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] { return CountRequests(CMD_WRITE_TOKENS) == 1; }));
    rx.WarningRange = 42;  // while the device holds back its reply
    link->RequestWrite(BLOCK_RX | BLOCK_SETUP);
    EXPECT_TRUE(WaitUntil([&] { return DeviceSetupIs(false, rx); }));
}

TEST_F(Link, DynamicDataWritesWholeAndOnlyWhenChanged) {
    StartFullyRead();
    link->GetTxDynamicData()->FailSafeValues[2] = -300;
    link->RequestWrite(BLOCK_TX | BLOCK_DYNAMIC);
    ASSERT_TRUE(WaitUntil([&] {
        return device->With([&](sim::State& s) { return s.Tx.Dynamic.FailSafeValues[2] == -300; });
    }));
    EXPECT_EQ(CountRequests(CMD_SET_DYNAMIC_DATA), 1u);
    EXPECT_EQ(CountRequests(CMD_SET_HARDWARE_INFO), 0u);
    link->RequestWrite(0x7F);  // hardware and production are never written; dynamic data unchanged
    ASSERT_TRUE(WaitUntil([&] { return !link->IsRxWritePending() && !link->IsTxWritePending(); }));
    EXPECT_EQ(CountRequests(CMD_SET_DYNAMIC_DATA), 1u);
    EXPECT_EQ(CountRequests(CMD_SET_HARDWARE_INFO) + CountRequests(CMD_SET_PRODUCTION_DATA), 0u);
}

// A write that waits carries the fields edited and lays them over what the device holds when
// it goes out: the transmitter's record of the receiver, read again while the write waited
// and again after its first try failed, stays as read.
TEST_F(Link, AWaitingWriteLaysOnlyItsEditsOverWhatWasReadMeanwhile) {
    LinkTiming timing = FastTiming();
    timing.WriteHoldMs = 300;
    StartFullyRead(timing);

    device->AddFault({CMD_SET_DYNAMIC_DATA, 0, 2, sim::Fault::Drop});
    device->With([](sim::State& s) { s.Tx.Dynamic.ConDeviceType = 0xC123; });  // another receiver bound
    link->GetTxDynamicData()->Country = 7;
    link->RequestWrite(BLOCK_TX | BLOCK_DYNAMIC);
    link->RequestRead(false, true);  // as a receiver coming or going does
    ASSERT_TRUE(WaitUntil([&] { return CountRequests(CMD_SET_DYNAMIC_DATA) == 1; }));
    device->With([](sim::State& s) { s.Tx.Dynamic.ConFirmware = 0x0207; });
    link->RequestRead(false, true);
    ASSERT_TRUE(WaitUntil([&] { return device->With([](sim::State& s) { return s.Tx.Dynamic.Country == 7; }); }));
    EXPECT_EQ(CountRequests(CMD_SET_DYNAMIC_DATA), 3u);
    const DynamicData held = device->With([](sim::State& s) { return s.Tx.Dynamic; });
    EXPECT_EQ(+held.ConDeviceType, 0xC123);
    EXPECT_EQ(+held.ConFirmware, 0x0207);
    // The work copy taken again is what the device holds.
    link->RevertEdits(true, false);
    EXPECT_EQ(std::memcmp(link->GetTxDynamicData(), &held, sizeof held), 0);
}

// A write of dynamic data whose acknowledgement is lost (its reply corrupt, or later than the
// link waits) may have reached the device. The user sets the value back to what was read while
// the link waits: it goes out again, once, and the device ends holding what the window shows.
struct LostReply {
    const char* what;
    sim::Fault fault;
};

void PrintTo(const LostReply& c, std::ostream* os) { *os << c.what; }

class DynamicDataUnacknowledged : public Link, public ::testing::WithParamInterface<LostReply> {};

TEST_P(DynamicDataUnacknowledged, AValueSetBackGoesOutAgain) {
    LinkTiming timing = FastTiming();
    timing.ReplyTimeoutPercent = 100;  // no reply waited for too briefly on a busy machine
    StartFullyRead(timing);
    DynamicData& work = *link->GetRxDynamicData();
    const int16_t read = work.FailSafeValues[0];
    const uint32_t epoch = link->DeviceEpoch(false);
    // Later by 50 ms than the 500 ms the link waits.
    device->AddFault({CMD_SET_DYNAMIC_DATA, 0, 1, GetParam().fault, 550});
    std::mutex window;  // the window's side acts on one thread at a time, as the GUI thread does
    std::atomic<bool> setBack{false};
    device->OnRequest(sim::kRx, CMD_SET_DYNAMIC_DATA, 0, [&](const sim::Request&) {
        std::lock_guard lock(window);
        work.FailSafeValues[0] = read;
        link->RequestWrite(BLOCK_RX | BLOCK_DYNAMIC, epoch);
        setBack = true;
    });
    {
        std::lock_guard lock(window);
        work.FailSafeValues[0] = static_cast<int16_t>(read + 100);
        link->RequestWrite(BLOCK_RX | BLOCK_DYNAMIC, epoch);
    }
    ASSERT_TRUE(WaitUntil([&] { return setBack && !link->IsRxWritePending(); }));
    EXPECT_EQ(device->With([](sim::State& s) { return +s.Rx.Dynamic.FailSafeValues[0]; }), read);
    EXPECT_EQ(CountRequests(CMD_SET_DYNAMIC_DATA), 2u);
    EXPECT_EQ(link->TakeReplacementNews(false), 0u);
    std::lock_guard lock(window);
    link->RevertEdits(false, true);
    EXPECT_EQ(work.FailSafeValues[0], read);
}

INSTANTIATE_TEST_SUITE_P(LostReplies, DynamicDataUnacknowledged,
                         ::testing::Values(LostReply{"reply corrupt", sim::Fault::Corrupt},
                                           LostReply{"reply late", sim::Fault::Late}));

// A reset drops the edits still waiting for the device: none of them reaches the reset device.
TEST_F(Link, ARestoreOfFactorySettingsDropsTheEditsWaitingForTheDevice) {
    LinkTiming timing = FastTiming();
    timing.WriteHoldMs = 300;
    StartFullyRead(timing);
    link->GetRxSetupData()->WarningAccu = 5100;
    link->RequestWrite(BLOCK_RX | BLOCK_SETUP);
    ASSERT_TRUE(link->RestoreFactoryDefaults(ADDR_RX));
    EXPECT_FALSE(link->IsRxWritePending());
    EXPECT_FALSE(link->IsLoaded(BLOCK_RX | BLOCK_SETUP));
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.WriteHoldMs));  // at least the hold
    ASSERT_TRUE(WaitCycles(3));
    EXPECT_EQ(CountRequests(CMD_WRITE_TOKENS), 0u);
    auto factory = std::make_unique<SetupData>(DefSetupdata());
    FillAllCurves(*factory, DefServoCurve);
    EXPECT_TRUE(DeviceSetupIs(false, *factory));
}

TEST_F(Link, BadRepliesAreRetriedAndTheReadStillSucceeds) {
    StartIdentified();
    device->AddFault({CMD_READ_TOKENS, 3, 1, sim::Fault::Drop});
    device->AddFault({CMD_READ_TOKENS, 5, 1, sim::Fault::Corrupt});
    device->AddFault({CMD_READ_TOKENS, 7, 2, sim::Fault::Truncate});
    device->AddFault({CMD_READ_TOKENS, 9, 1, sim::Fault::Delay, 30});
    device->AddFault({CMD_GET_HARDWARE_INFO, 0, 1, sim::Fault::Drop});
    link->RequestRead(false, true);
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x7E); }));
    link->RevertEdits(false, true);
    EXPECT_TRUE(DeviceSetupIs(false, *link->GetRxSetupData()));
    EXPECT_GT(sink.Count(WM_COMM_STATE, FRAME_FAILED, 0), 0u);
}

TEST_F(Link, AReplyThatComesLateIsNotTakenForTheNextRequest) {
    StartIdentified();
    // The device answers the first try of a batch after the link has sent the second; the
    // answer to the second then arrives while the link waits for the next batch.
    device->AddFault({CMD_READ_TOKENS, 10, 1, sim::Fault::Late, 1500});  // the 11th request: its try waits 1.25 s
    device->AddFault({CMD_READ_TOKENS, 10, 1, sim::Fault::Delay, 30});   // its second try
    device->AddFault({CMD_READ_TOKENS, 10, 1, sim::Fault::Delay, 30});   // the next batch
    link->RequestRead(false, true);
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x7E); }));
    link->RevertEdits(false, true);
    EXPECT_TRUE(DeviceSetupIs(false, *link->GetRxSetupData()));
}

TEST_F(Link, LiveRecordsReachTheQueueInOrder) {
    StartIdentified();
    std::vector<uint8_t> spectrum1(255, 1), spectrum2(255, 2), fixed(51, 3);
    std::vector<uint8_t> list(12, 0);
    PutU32LE(list.data(), 12);
    PutU32LE(list.data() + 4, 1);
    ASSERT_TRUE(device->SendFrame(sim::kTx, ASYNC_SPECTRUM_1, spectrum1.data(), spectrum1.size()));
    ASSERT_TRUE(device->SendFrame(sim::kTx, 0x0004, reinterpret_cast<const uint8_t*>("hello"), 6));  // traced only
    ASSERT_TRUE(device->SendFrame(sim::kTx, ASYNC_SPECTRUM_2, spectrum2.data(), spectrum2.size()));
    ASSERT_TRUE(device->SendFrame(sim::kRx, ASYNC_MEASVALUES_FIXED, fixed.data(), fixed.size()));
    ASSERT_TRUE(device->SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()));
    ASSERT_TRUE(WaitUntil([&] { return link->AsyncRecordsQueued() == 4; }));
    // One notice, from the first record, stays pending while nobody takes it.
    EXPECT_EQ(sink.Count(WM_ASYNC_DATA), 1u);
    EXPECT_EQ(sink.Count(WM_ASYNC_DATA, ASYNC_SPECTRUM_1, 0), 1u);

    auto record = std::make_unique<T_AsyncDataCollector>();
    const uint16_t expected[] = {ASYNC_SPECTRUM_1, ASYNC_SPECTRUM_2, ASYNC_MEASVALUES_FIXED, ASYNC_MEASVALUES};
    for (uint16_t code : expected) {
        ASSERT_TRUE(link->PopAsyncRecord(record.get()));
        EXPECT_EQ(record->Cmd, code);
        if (code == ASYNC_SPECTRUM_2) {
            EXPECT_EQ(record->Data[0], 1);  // what the first spectrum left there
            EXPECT_EQ(record->Data[255], 2);
        }
    }
    EXPECT_TRUE(link->IsAsyncQueueEmpty());
}

bool SendNumberedFixedRecord(sim::Device& device, uint16_t number) {
    std::vector<uint8_t> fixed(51, 0);
    PutU16LE(fixed.data(), number);
    return device.SendFrame(sim::kRx, ASYNC_MEASVALUES_FIXED, fixed.data(), fixed.size());
}

// A flood while the window does not drain: the queue keeps what it holds, the rest is counted
// as dropped, and the window has one message to handle, not one per record.
TEST_F(Link, AFloodFillsTheQueueDropsTheRestAndPostsOneNotice) {
    StartIdentified();
    ASSERT_EQ(sink.Count(WM_ASYNC_DATA), 0u);
    constexpr uint16_t kFlood = 3 * ASYNC_QUEUE_SIZE;
    for (uint16_t i = 0; i < kFlood; ++i) ASSERT_TRUE(SendNumberedFixedRecord(*device, i));
    ASSERT_TRUE(WaitUntil([&] { return link->AsyncRecordsQueued() + link->AsyncRecordsDropped() == kFlood; }));
    EXPECT_EQ(link->AsyncRecordsQueued(), ASYNC_QUEUE_SIZE);
    EXPECT_EQ(link->AsyncRecordsDropped(), kFlood - ASYNC_QUEUE_SIZE);
    EXPECT_EQ(sink.Count(WM_ASYNC_DATA), 1u);
    // The link keeps serving requests with the queue full.
    link->RequestRead(false, true);
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(BLOCK_RX | BLOCK_HARDWARE); }));

    // The window's answer to the notice: every queued record, in order.
    auto record = std::make_unique<T_AsyncDataCollector>();
    std::vector<uint16_t> numbers;
    DrainAsyncQueue(*link, record.get(), ASYNC_QUEUE_SIZE,
                    [&](const T_AsyncDataCollector& r) { numbers.push_back(GetU16LE(r.Data)); });
    ASSERT_EQ(numbers.size(), ASYNC_QUEUE_SIZE);
    for (uint16_t i = 0; i < ASYNC_QUEUE_SIZE; ++i) EXPECT_EQ(numbers[i], i);
    EXPECT_EQ(sink.Count(WM_ASYNC_DATA), 1u);  // it left nothing, so it renewed nothing

    // A record right after the drain brings a notice of its own.
    ASSERT_TRUE(SendNumberedFixedRecord(*device, 500));
    ASSERT_TRUE(WaitUntil([&] { return sink.Count(WM_ASYNC_DATA) == 2; }));
    ASSERT_TRUE(link->PopAsyncRecord(record.get()));
    EXPECT_EQ(GetU16LE(record->Data), 500);
}

// A window that takes fewer records per notice than arrive: the link never has more than one
// notice outstanding, and every record it queued reaches the window in order, also those that
// arrive while the window finishes a drain.
TEST_F(Link, AFloodWhileTheWindowDrainsStrandsNoRecord) {
    StartIdentified();
    constexpr uint16_t kFlood = 3000;
    std::vector<uint16_t> numbers;
    {
        NoticeDrainer<CPCComm> window(*link, 5, [&](const T_AsyncDataCollector& r) {
            numbers.push_back(GetU16LE(r.Data));
        });
        for (uint16_t i = 0; i < kFlood; ++i) ASSERT_TRUE(SendNumberedFixedRecord(*device, i));
        ASSERT_TRUE(WaitUntil([&] { return link->AsyncRecordsQueued() + link->AsyncRecordsDropped() == kFlood; }));
        ASSERT_TRUE(WaitUntil([&] { return window.Delivered() == link->AsyncRecordsQueued(); }));
        EXPECT_EQ(window.MostOutstanding(), 1u);
    }
    EXPECT_EQ(numbers.size() + link->AsyncRecordsDropped(), kFlood);
    EXPECT_TRUE(std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<uint16_t>()) == numbers.end());
}

TEST_F(Link, ANewWindowIsToldOfRecordsAlreadyQueued) {
    StartIdentified();
    ASSERT_TRUE(SendNumberedFixedRecord(*device, 7));
    ASSERT_TRUE(WaitUntil([&] { return sink.Count(WM_ASYNC_DATA) == 1; }));
    // The notice went to a window that closed without taking it.
    RecordingSink next;
    link->SetNotifyWindow(&next);
    EXPECT_EQ(next.Count(WM_ASYNC_DATA), 1u);
    link->SetNotifyWindow(&sink);
}

TEST_F(Link, LogPacketsInChunksAreQueuedOnceComplete) {
    StartIdentified();
    std::vector<uint8_t> packet(564);
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i);
    PutU16LE(packet.data(), 1);
    AppendCrc16(packet.data(), 564);
    for (size_t offset = 0; offset < 564; offset += 257) {
        const size_t n = std::min<size_t>(257, 564 - offset);
        std::vector<uint8_t> chunk(4);
        PutU16LE(chunk.data(), 564);
        PutU16LE(chunk.data() + 2, static_cast<uint16_t>(offset));
        chunk.insert(chunk.end(), packet.begin() + offset, packet.begin() + offset + n);
        ASSERT_TRUE(device->SendFrame(sim::kTx, ASYNC_LOG_TX, chunk.data(), chunk.size()));
    }
    ASSERT_TRUE(WaitUntil([&] { return sink.Count(WM_ASYNC_DATA, ASYNC_LOG_TX, 0) == 1; }));
    auto record = std::make_unique<T_AsyncDataCollector>();
    ASSERT_TRUE(link->PopAsyncRecord(record.get()));
    EXPECT_EQ(std::vector<uint8_t>(record->Data, record->Data + 564), packet);
}

TEST_F(Link, SystemInfoRecordTellsWhichDevicesArePresent) {
    StartIdentified();
    const SystemInfo rxOnly = sim::MakeSystemInfo(false, true);
    uint8_t bytes[20];
    WriteSystemInfo(rxOnly, bytes);
    ASSERT_TRUE(device->SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, bytes, sizeof bytes));
    ASSERT_TRUE(WaitUntil([&] { return !link->IsTxPresent(); }));
    EXPECT_TRUE(link->IsRxPresent());
    // The absent transmitter's version and dynamic data are to be read again.
    EXPECT_FALSE(link->IsLoaded(BLOCK_TX | BLOCK_VERSION));
    EXPECT_FALSE(link->IsLoaded(BLOCK_TX | BLOCK_DYNAMIC));
    EXPECT_TRUE(link->IsLoaded(BLOCK_RX | BLOCK_VERSION));
    auto record = std::make_unique<T_AsyncDataCollector>();
    ASSERT_TRUE(WaitUntil([&] { return !link->IsAsyncQueueEmpty(); }));
    ASSERT_TRUE(link->PopAsyncRecord(record.get()));
    EXPECT_EQ(record->Cmd, ASYNC_SYSTEM_INFO);
    EXPECT_EQ(std::memcmp(record->Data, bytes, 20), 0);

    WriteSystemInfo(sim::MakeSystemInfo(true, true), bytes);
    ASSERT_TRUE(device->SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, bytes, sizeof bytes));
    EXPECT_TRUE(WaitUntil([&] { return link->IsLoaded(BLOCK_TX | BLOCK_VERSION | BLOCK_DYNAMIC); }));
}

TEST_F(Link, VanishingMidReadLeavesNothingHalfAppliedAndReconnectingReadsAgain) {
    StartFullyRead();
    const auto before = std::make_unique<SetupData>(*link->GetRxSetupData());
    // A different receiver is put in: the main dialog invalidates and asks for everything.
    device->With([](sim::State& s) {
        s.Rx.Setup.WarningAccu = 3900;
        s.Rx.Setup.Curve[250].Points[0] = -5;
    });
    device->AddFault({CMD_READ_TOKENS, 60, 1, sim::Fault::Vanish});
    link->InvalidateBlocks(false, true);
    link->RequestRead(false, true);
    ASSERT_TRUE(WaitUntil([&] { return !device->IsPlugged(); }));
    ASSERT_TRUE(WaitUntil([&] { return link->GetConnectState() == CONNECT_NONE; }));
    EXPECT_FALSE(link->IsRxPresent());
    EXPECT_FALSE(link->IsLoaded(BLOCK_RX | BLOCK_SETUP));
    link->RevertEdits(false, true);
    EXPECT_TRUE(SameImage(*link->GetRxSetupData(), *before));

    ASSERT_TRUE(device->Plug());
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x7E); }));
    link->RevertEdits(false, true);
    EXPECT_TRUE(DeviceSetupIs(false, *link->GetRxSetupData()));
    EXPECT_EQ(+link->GetRxSetupData()->WarningAccu, 3900);
}

// What the receiver acknowledged before it vanished is not sent again once it is back.
TEST_F(Link, VanishingMidWriteSendsWhatWasNotAcknowledgedAfterReconnecting) {
    StartFullyRead();
    SetupData& rx = *link->GetRxSetupData();
    for (int s = 0; s < 8; ++s) rx.Servoname[s].Textcolor = 0x00102030u + s;  // 8 records of 48 bytes: two requests
    device->AddFault({CMD_WRITE_TOKENS, 1, 1, sim::Fault::Vanish});
    link->RequestWrite(BLOCK_RX | BLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] { return !device->IsPlugged(); }));
    ASSERT_TRUE(WaitUntil([&] { return link->GetConnectState() == CONNECT_NONE; }));
    const size_t firstAttempt = device->With([](sim::State& s) { return s.WrittenTokens.size(); });
    EXPECT_EQ(firstAttempt, 5u);

    ASSERT_TRUE(device->Plug());
    ASSERT_TRUE(WaitUntil([&] { return DeviceSetupIs(false, rx); }));
    const auto written = device->With([](sim::State& s) { return s.WrittenTokens; });
    EXPECT_EQ(std::vector<uint16_t>(written.begin() + firstAttempt, written.end()),
              (std::vector<uint16_t>{0x0105, 0x0106, 0x0107}));
}

TEST_F(Link, UnpluggedAndPluggedAgainReadsVersionsAndDynamicDataAgain) {
    StartIdentified();
    device->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return link->GetConnectState() == CONNECT_NONE; }));
    EXPECT_FALSE(link->IsLoaded(BLOCK_TX | BLOCK_VERSION));
    const size_t versions = sink.Count(WM_COMM_EVENT, 1, 0x42);
    ASSERT_TRUE(device->Plug());
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x63); }));
    EXPECT_EQ(sink.Count(WM_COMM_EVENT, 1, 0x42), versions + 1);
}

// Lists the port it first found for as long as the link holds it open, as the system may for
// a moment after the device went away; once the link has let it go, it finds none.
class StillListedLocator : public PortLocator {
public:
    explicit StillListedLocator(std::string path) : m_Path(std::move(path)) {}
    void Watch(const CPCComm* link) { m_Link = link; }
    PortSearchResult Find(uint32_t, const std::array<uint32_t, 3>&) override {
        const CPCComm* link = m_Link.load();
        const bool connected = link && link->GetConnectState() == CONNECT_OK;
        if (connected) m_WasConnected = true;
        if (m_WasConnected && !connected) return {};
        return {PortSearch::Found, m_Path};
    }

private:
    const std::string m_Path;
    std::atomic<const CPCComm*> m_Link{nullptr};
    std::atomic<bool> m_WasConnected{false};
};

// Unplugged while the link rests, the device is gone as its port hangs up: the worker looks at
// nothing while it rests, and the locator still lists the port.
TEST_F(Link, APortThatHangsUpIsLetGoAtOnce) {
    ASSERT_TRUE(device->Plug());
    auto locator = std::make_unique<StillListedLocator>(std::filesystem::canonical(device->LinkPath()).string());
    StillListedLocator& listed = *locator;
    link = std::make_unique<CPCComm>(FastTiming(), std::move(locator));
    listed.Watch(link.get());
    link->SetNotifyWindow(&sink);
    link->SetDeviceIds(LINK_USB_VID, LINK_USB_PID, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x63) && Told({{0x41, 1}, {0x42, 1}, {0x21, 1}, {0x22, 1}}); }));

    device->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return link->GetConnectState() == CONNECT_NONE; }));
    EXPECT_FALSE(link->IsTxPresent());
    EXPECT_FALSE(link->IsRxPresent());
    EXPECT_FALSE(link->IsLoaded(BLOCK_TX | BLOCK_VERSION));
}

TEST_F(Link, WithoutADeviceItSearchesAndReportsNone) {
    Start(FastTiming(), false);
    ASSERT_TRUE(WaitCycles(5));
    EXPECT_EQ(link->GetConnectState(), CONNECT_NONE);
    // The state is told once, not again each cycle: every message wakes the window.
    EXPECT_EQ(sink.Count(WM_COMM_STATE, CONNECT_NONE, LINK_IDLE), 1u);
    EXPECT_EQ(sink.Messages().size(), 1u);
    ASSERT_TRUE(device->Plug());
    EXPECT_TRUE(WaitUntil([&] { return link->GetConnectState() == CONNECT_OK; }));
}

TEST_F(Link, AFailedSystemInfoReopensThePort) {
    device->AddFault({CMD_GET_SYSTEM_INFO, 0, 3, sim::Fault::Drop});
    Start();
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x63); }));
    EXPECT_GE(CountRequests(CMD_GET_SYSTEM_INFO), 4u);
}

TEST_F(Link, WithoutANotifySinkNoReplyIsTaken) {
    ASSERT_TRUE(device->Plug());
    LinkTiming timing = FastTiming();
    timing.LostReplies = {};  // the device answers, but the link lets the replies go: each wait times out
    link = std::make_unique<CPCComm>(timing);
    link->SetDeviceIds(LINK_USB_VID, LINK_USB_PID, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return CountRequests(CMD_GET_SYSTEM_INFO) >= 3; }));
    EXPECT_NE(link->GetConnectState(), CONNECT_OK);
    link->SetNotifyWindow(&sink);
    EXPECT_TRUE(WaitUntil([&] { return link->GetConnectState() == CONNECT_OK; }));
    link->SetNotifyWindow(nullptr);
    const size_t posted = sink.Messages().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sink.Messages().size(), posted);
}

TEST_F(Link, SetsTheTransmitterClock) {
    StartIdentified();
    link->RequestSetTime();
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return CountRequests(CMD_SET_TIME) == 1; }));
    const uint32_t clock = device->With([](sim::State& s) { return s.Tx.Clock; });
    EXPECT_LE(now - 5, clock);
    EXPECT_LE(clock, now + 60);
}

class OldTransmitter : public Link, public ::testing::WithParamInterface<std::pair<uint16_t, bool>> {};

TEST_P(OldTransmitter, ExtensionInfoFollowsTheFirmware) {
    device->With([&](sim::State& s) { s.Tx.Firmware = GetParam().first; });
    StartIdentified();
    EXPECT_EQ(CountRequests(CMD_GET_TX_EXT_INFO) > 0, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Firmware, OldTransmitter,
                         ::testing::Values(std::pair<uint16_t, bool>{541, false}, std::pair<uint16_t, bool>{542, true}));

// A transmitter whose firmware is too old is asked for its version, then left alone with the
// mutex free for page commands: the cycles that requests wake ask it nothing more. A read
// asked for, or the interface telling of it again, asks once more.
TEST_F(Link, ATooOldTransmitterIsAskedAgainOnlyWhenSomethingChanges) {
    device->With([](sim::State& s) { s.Tx.Firmware = 261; });
    Start();
    const auto toldTooOld = [&] { return sink.Count(WM_COMM_EVENT, COMMEVENT_FW_TOO_OLD, MIN_TX_FIRMWARE); };
    ASSERT_TRUE(WaitUntil([&] { return toldTooOld() >= 1; }));
    EXPECT_FALSE(link->IsLoaded(BLOCK_TX | BLOCK_VERSION));
    const auto versionsAsked = [&] {
        return device->With([](sim::State& s) {
            return std::count_if(s.Requests.begin(), s.Requests.end(),
                                 [](const sim::Request& r) { return r.Cmd == CMD_GET_VERSION && r.Dest == ADDR_TX; });
        });
    };
    const auto asked = versionsAsked();
    ASSERT_TRUE(WaitCycles(4));
    EXPECT_EQ(versionsAsked(), asked);
    EXPECT_EQ(toldTooOld(), 1u);

    std::atomic<bool> locked{false};
    std::thread pageCommand([&] {
        link->Lock();
        locked = true;
        link->Unlock();
    });
    const bool pageCommandRan = WaitUntil([&] { return locked.load(); }, 5000);
    if (!pageCommandRan) link->Stop();  // releases a worker that kept the mutex, so that the thread can end
    pageCommand.join();
    ASSERT_TRUE(pageCommandRan);

    link->RequestRead(true, false);
    ASSERT_TRUE(WaitUntil([&] { return toldTooOld() == 2; }));
    ASSERT_TRUE(WaitCycles(4));
    EXPECT_EQ(versionsAsked(), asked + 1);

    // Switched off, updated and on again: the interface tells of it going and coming.
    device->With([](sim::State& s) { s.Tx.Firmware = 0x0300; });
    device->SetUnitPresent(true, false);
    device->SetUnitPresent(true, true);
    EXPECT_TRUE(WaitUntil([&] { return link->IsLoaded(BLOCK_TX | BLOCK_VERSION); }));
    EXPECT_EQ(toldTooOld(), 2u);
}

TEST_F(Link, StopEndsAtOnceInTheMiddleOfATransfer) {
    device->AddFault({CMD_READ_TOKENS, 0, 1000, sim::Fault::Drop});
    LinkTiming timing;  // the program's own time constants
    timing.ConnectCycles = 0;
    Start(timing);
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x63); }));
    link->RequestRead(false, true);
    ASSERT_TRUE(WaitUntil([&] { return CountRequests(CMD_READ_TOKENS) > 0; }));
    const auto start = Clock::now();
    link->Stop();
    // Within the documented bound of 2.2 s per thread, even with 2.5-s retries pending.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2200));
}

}  // namespace
