// The MUX link against simulated boards, end to end: on their own pseudo-terminal, and
// behind the simulated receiver through the transmitter/receiver link's tunnel.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "link/muxpccomm.h"
#include "link/pccomm.h"
#include "link/usbids.h"
#include "linkfixture.h"
#include "linktestutil.h"
#include "platform/bytes.h"
#include "platform/messages.h"
#include "setup/defaultsetup.h"
#include "setup/tokentable.h"
#include "simmux.h"

namespace {

using Clock = std::chrono::steady_clock;

MuxLinkTiming FastMuxTiming() {
    MuxLinkTiming t;
    t.CycleSleepMs = 10;
    t.PortConnectCycles = 2;
    t.TunnelConnectCycles = 1;
    t.WriteHoldMs = 50;
    // Only the test of silence waits for it. Through the tunnel the clock runs for a whole
    // cycle, which a loaded machine may stretch to seconds.
    t.SilenceMs = 20000;
    t.ReplyTimeoutPercent = 40;  // 100 ms for a 250-ms reply, 1.2 s for a token read
    t.ReaderPollMs = 5;
    t.FrameTimeoutMs = 200;
    t.LostReplies.Count = &sim::LostReplies();  // only what the boards leave unanswered times out
    return t;
}

const std::vector<uint16_t> kMuxCommandOrder = {CMD_GET_VERSION, CMD_GET_HARDWARE_INFO, CMD_GET_PRODUCTION_DATA,
                                                CMD_READ_TOKENS};

class MuxLink : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        const std::string path = Dir() + "/mux";
        // Read by the MUX link's locator when it is built.
        setenv(MUX_PORT_ENV, path.c_str(), 1);
        bus = std::make_shared<sim::MuxBus>();
        boards = std::make_unique<sim::MuxDevice>(path, bus);
    }
    void TearDown() override {
        // The MUX link goes first: it uses the transmitter/receiver link.
        mux.reset();
        boards.reset();
        LinkFixture::TearDown();
    }

    void StartMux(const MuxLinkTiming& timing = FastMuxTiming(), bool tunnel = false) {
        mux = std::make_unique<CMUXPCComm>(timing);
        mux->SetNotifyWindow(&muxSink);
        if (tunnel) mux->SetTunnel(link.get(), &gate);
        mux->SetDeviceIds(LINK_USB_VID, MUX_USB_PID, 0, 0);
    }

    void StartOwnPort(uint8_t count = 2, const MuxLinkTiming& timing = FastMuxTiming()) {
        bus->With([&](sim::MuxState& s) { s.BoardCount = count; });
        ASSERT_TRUE(boards->Plug());
        StartMux(timing);
    }

    // The transmitter/receiver link connected, the boards behind the receiver, and the tunnel's
    // conditions met for the boards whose value is said present.
    void StartTunnel(std::initializer_list<int> present) {
        sim::AttachMuxBoards(*device, bus);
        StartIdentified();
        gate.SetRxConnected(true);
        for (int b : present) gate.SetBoardValuePresent(b, true);
        StartMux(FastMuxTiming(), true);
    }

    // Ready in the record and in the last status posted, which follows the record's just after.
    bool Ready(int board) {
        const MuxBoardRecord* r = mux->GetBoardData(board);
        if (r->Status != BOARD_READY || r->Valid != 15) return false;
        const std::vector<intptr_t> statuses = Statuses(board);
        return !statuses.empty() && statuses.back() == BOARD_READY;
    }

    // The statuses posted for a board, in order.
    std::vector<intptr_t> Statuses(int board) const {
        std::vector<intptr_t> statuses;
        for (const auto& m : muxSink.Messages()) {
            if (m.Message == WM_COMM_STATE && m.WParam == static_cast<uintptr_t>(board)) statuses.push_back(m.LParam);
        }
        return statuses;
    }

    // One board, a write hold long enough to act within, and an RPM edit handed over.
    void HandOverRpmOfOneBoard(uint16_t rpm) {
        MuxLinkTiming timing = FastMuxTiming();
        timing.WriteHoldMs = 300;
        StartOwnPort(1, timing);
        ASSERT_TRUE(WaitUntil([&] { return Ready(0); }));
        auto record = std::make_unique<MuxBoardRecord>(*mux->GetBoardData(0));
        record->SetupData.RPMDivide = rpm;
        mux->SetBoardData(0, record.get(), MUXBLOCK_SETUP);
    }

    std::vector<sim::MuxRequest> BoardRequests() {
        return bus->With([](sim::MuxState& s) { return s.Requests; });
    }

    size_t CountBoardRequests(uint16_t cmd, int board) {
        size_t n = 0;
        for (const auto& r : BoardRequests()) n += r.Cmd == cmd && r.Board == board;
        return n;
    }

    // The record the link holds equals the board's blocks; its image is the default image with
    // the board's tokens laid over it, which is what the simulated board keeps.
    void ExpectRecordOfBoard(int board) {
        const MuxBoardRecord record = *mux->GetBoardData(board);
        const sim::MuxBoard simBoard = bus->With([&](sim::MuxState& s) { return s.Boards[board]; });
        EXPECT_EQ(record.FW, simBoard.Firmware) << board;
        EXPECT_EQ(record.BL, simBoard.Bootloader) << board;
        EXPECT_EQ(std::memcmp(&record.HardwareInfo, &simBoard.Hardware, sizeof simBoard.Hardware), 0) << board;
        EXPECT_EQ(std::memcmp(&record.ProductionData, &simBoard.Production, sizeof simBoard.Production), 0) << board;
        EXPECT_TRUE(SameImage(record.SetupData, simBoard.Setup)) << board;
    }

    std::shared_ptr<sim::MuxBus> bus;
    std::unique_ptr<sim::MuxDevice> boards;
    std::unique_ptr<CMUXPCComm> mux;
    RecordingSink muxSink;
    MuxTunnelFlags gate;
};

TEST_F(MuxLink, FindsBoardsOnTheirOwnPortAndReadsEachInOrder) {
    StartOwnPort(2);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1); }));
    ExpectRecordOfBoard(0);
    ExpectRecordOfBoard(1);
    EXPECT_EQ(mux->GetBoardData(1)->HardwareInfo.DigitalOutputs, 3);
    EXPECT_EQ(+mux->GetBoardData(1)->ProductionData.Serial, 0x4D55580000000001ull);
    EXPECT_EQ(mux->GetBoardData(4), nullptr);
    EXPECT_EQ(mux->GetBoardData(-1), nullptr);

    for (int b : {0, 1}) {
        // Absent from SetDeviceIds, then newly seen, then the read pass.
        const auto statuses = Statuses(b);
        ASSERT_GE(statuses.size(), 4u);
        EXPECT_EQ(std::vector<intptr_t>(statuses.begin(), statuses.begin() + 4),
                  (std::vector<intptr_t>{BOARD_ABSENT, BOARD_READING, BOARD_READING, BOARD_READY}))
            << b;
    }
    for (int b : {2, 3}) {
        EXPECT_EQ(Statuses(b), std::vector<intptr_t>{BOARD_ABSENT}) << b;
        EXPECT_EQ(mux->GetBoardData(b)->Status, BOARD_ABSENT);
    }

    const auto requests = BoardRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().Cmd, CMD_GET_SYSTEM_INFO);
    EXPECT_EQ(requests.front().Board, 0);
    for (int b : {0, 1}) {
        std::vector<uint16_t> order;
        std::vector<std::vector<uint16_t>> batches;
        for (const auto& r : requests) {
            if (r.Board != b || r.Cmd == CMD_GET_SYSTEM_INFO) continue;
            if (order.empty() || order.back() != r.Cmd) order.push_back(r.Cmd);
            if (r.Cmd != CMD_READ_TOKENS) continue;
            std::vector<uint16_t> ids;
            for (size_t i = 0; i < GetU16LE(r.Data.data()); ++i) ids.push_back(GetU16LE(&r.Data[2 + 2 * i]));
            EXPECT_EQ(r.FrameLength, 11 + 2 + 2 * ids.size());
            batches.push_back(ids);
        }
        EXPECT_EQ(order, kMuxCommandOrder) << b;
        EXPECT_EQ(batches, (std::vector<std::vector<uint16_t>>{
                               {0x0003, 0x0010, 0x2000, 0x2001, 0x2002},
                               {0x2003, 0x2004, 0x2005, 0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015}}))
            << b;
    }
}

TEST_F(MuxLink, WritesOnlyTheChangedTokenOnceTheHoldHasPassed) {
    MuxLinkTiming timing = FastMuxTiming();
    timing.WriteHoldMs = 600;
    StartOwnPort(2, timing);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1); }));

    auto record = std::make_unique<MuxBoardRecord>(*mux->GetBoardData(1));
    const uint32_t reads = record->ReadCount;
    EXPECT_GE(reads, 1u);
    record->SetupData.RPMDivide = 7;
    record->HardwareInfo.DeviceType = 0x9999;  // hardware blocks are never written from the page
    const auto first = Clock::now();
    mux->SetBoardData(1, record.get(), MUXBLOCK_HARDWARE | MUXBLOCK_SETUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    record->SetupData.RPMDivide = 8;
    const auto last = Clock::now();
    mux->SetBoardData(1, record.get(), MUXBLOCK_SETUP);
    // A machine that held this thread for the whole hold let the first edit go out on its own.
    if (last - first >= std::chrono::milliseconds(timing.WriteHoldMs)) GTEST_SKIP() << "the pause outlasted the hold";

    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_WRITE_TOKENS, 1) > 0; }, 20000));
    EXPECT_GE(Clock::now() - last, std::chrono::milliseconds(timing.WriteHoldMs));
    ASSERT_TRUE(WaitUntil([&] { return mux->GetBoardData(1)->SetupData.RPMDivide == 8 && Ready(1); }));

    // One batch with one 16-byte record: a request frame of 29 bytes.
    EXPECT_EQ(CountBoardRequests(CMD_WRITE_TOKENS, 1), 1u);
    for (const auto& r : BoardRequests()) {
        if (r.Cmd == CMD_WRITE_TOKENS) {
            EXPECT_EQ(r.FrameLength, 29u);
        }
    }
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return s.WrittenTokens; }),
              (std::vector<std::pair<uint8_t, uint16_t>>{{1, 0x2003}}));
    EXPECT_EQ(CountBoardRequests(CMD_SET_HARDWARE_INFO, 1), 0u);
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return +s.Boards[1].Setup.RPMDivide; }), 8);
    ExpectRecordOfBoard(1);
    const auto statuses = Statuses(1);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), BOARD_WRITING), statuses.end());
    EXPECT_EQ(statuses.back(), BOARD_READY);
    EXPECT_EQ(mux->GetBoardData(1)->ReadCount, reads);  // a write reads nothing

    // Handed over again unchanged: nothing to send.
    mux->SetBoardData(1, record.get(), MUXBLOCK_SETUP);
    const size_t readies = Statuses(1).size();
    ASSERT_TRUE(WaitUntil([&] { return Statuses(1).size() >= readies + 2; }));
    EXPECT_EQ(CountBoardRequests(CMD_WRITE_TOKENS, 1), 1u);
}

TEST_F(MuxLink, AnEditHandedOverDuringAWriteIsWrittenToo) {
    StartOwnPort(1);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0); }));
    boards->AddFault({CMD_WRITE_TOKENS, 0, 1, sim::Fault::Delay, 200});
    auto record = std::make_unique<MuxBoardRecord>(*mux->GetBoardData(0));
    record->SetupData.RPMDivide = 3;
    mux->SetBoardData(0, record.get(), MUXBLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_WRITE_TOKENS, 0) == 1; }));
    record->SetupData.ValueOption_5203 = 0x4242;  // while the board holds back its reply
    mux->SetBoardData(0, record.get(), MUXBLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] {
        return bus->With([](sim::MuxState& s) { return s.Boards[0].Setup.ValueOption_5203 == 0x4242; });
    }));
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return +s.Boards[0].Setup.RPMDivide; }), 3);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0); }));
    ExpectRecordOfBoard(0);
}

// A waiting edit goes over what the board holds when it is written: what a read brought while
// it waited, and another read after its first write failed, stays as read.
TEST_F(MuxLink, AWaitingEditGoesOverWhatWasReadMeanwhile) {
    boards->AddFault({CMD_WRITE_TOKENS, 0, 4, sim::Fault::Drop});  // all four tries of the first write
    HandOverRpmOfOneBoard(9);
    bus->With([](sim::MuxState& s) {
        s.Boards[0].Setup.Debugmask = 0xABCD;
        s.WrittenTokens.clear();
    });
    mux->RequestRead(0, MUXBLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_WRITE_TOKENS, 0) == 1; }));
    // Shown as the board is about to hold it.
    const MuxBoardRecord* view = mux->GetBoardData(0);
    EXPECT_EQ(+view->SetupData.RPMDivide, 9);
    EXPECT_EQ(+view->SetupData.Debugmask, 0xABCDu);
    bus->With([](sim::MuxState& s) { s.Boards[0].Setup.ValueOption_5203 = 0x0707; });
    mux->RequestRead(0, MUXBLOCK_SETUP);

    ASSERT_TRUE(WaitUntil([&] { return bus->With([](sim::MuxState& s) { return s.Boards[0].Setup.RPMDivide == 9; }); }));
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return s.WrittenTokens; }),
              (std::vector<std::pair<uint8_t, uint16_t>>{{0, 0x2003}}));
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return +s.Boards[0].Setup.Debugmask; }), 0xABCDu);
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return +s.Boards[0].Setup.ValueOption_5203; }), 0x0707);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && CountBoardRequests(CMD_WRITE_TOKENS, 0) == 5; }));
    ExpectRecordOfBoard(0);
}

// A write of every MUX token goes in two batches: the second's replies are lost on all four
// tries (the board takes it each time), so the write stops and goes on in a later pass. The
// user sets a token back to what the board held before, as the first batch goes out or at the
// stop's last try. What goes to the board then is what it may not hold: the second batch, and
// the token set back when the first batch carried it. It ends holding what the page shows.
struct MuxSetBack {
    const char* what;
    uint16_t token;
    uint32_t writesBefore;  // the write requests before the one the user acts on
};

void PrintTo(const MuxSetBack& c, std::ostream* os) { *os << c.what; }

class MuxWriteStopped : public MuxLink, public ::testing::WithParamInterface<MuxSetBack> {};

TEST_P(MuxWriteStopped, SendsAgainWhatTheBoardMayNotHold) {
    const MuxSetBack& c = GetParam();
    const std::vector<uint16_t> firstBatch = {0x0003, 0x0010, 0x2000, 0x2001, 0x2002};
    MuxLinkTiming timing = FastMuxTiming();
    timing.ReplyTimeoutPercent = 100;  // 750 ms for a batch: none retried for a busy machine
    StartOwnPort(1, timing);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0); }));
    boards->AddFault({CMD_WRITE_TOKENS, 1, 4, sim::Fault::Corrupt});

    const auto held = std::make_unique<MuxBoardRecord>(*mux->GetBoardData(0));
    auto record = std::make_unique<MuxBoardRecord>(*held);
    std::vector<uint16_t> secondBatch;
    for (uint16_t id : CMUXPCComm::BuildTokenList(nullptr)) {
        uint8_t bytes[128];
        ASSERT_TRUE(TakeTokenData(record->SetupData, id, bytes));
        for (uint8_t& byte : bytes) byte ^= 0x24;
        ASSERT_TRUE(PutTokenData(record->SetupData, id, bytes));
        if (std::find(firstBatch.begin(), firstBatch.end(), id) == firstBatch.end()) secondBatch.push_back(id);
    }
    std::mutex page;  // the page's side acts on one thread at a time, as the GUI thread does
    std::atomic<bool> setBack{false};
    boards->OnRequest(CMD_WRITE_TOKENS, 0, c.writesBefore, [&](const sim::MuxRequest&) {
        std::lock_guard lock(page);
        uint8_t bytes[128];
        TakeTokenData(held->SetupData, c.token, bytes);
        PutTokenData(record->SetupData, c.token, bytes);
        mux->SetBoardData(0, record.get(), MUXBLOCK_SETUP);
        setBack = true;
    });
    {
        std::lock_guard lock(page);
        mux->SetBoardData(0, record.get(), MUXBLOCK_SETUP);
    }
    ASSERT_TRUE(WaitUntil([&] { return setBack && !mux->IsWritePending(0) && Ready(0); }));

    std::lock_guard lock(page);
    EXPECT_TRUE(SameImage(bus->With([](sim::MuxState& s) { return s.Boards[0].Setup; }), record->SetupData));
    EXPECT_TRUE(SameImage(mux->GetBoardData(0)->SetupData, record->SetupData));
    // The stopped write sent both batches, the second four times; then only what may be missing.
    std::vector<uint16_t> again;
    const auto written = bus->With([](sim::MuxState& s) { return s.WrittenTokens; });
    ASSERT_EQ(written.size(), firstBatch.size() + 4 * secondBatch.size() + secondBatch.size() + (c.token < 0x2003 ? 1 : 0));
    for (size_t i = firstBatch.size() + 4 * secondBatch.size(); i < written.size(); ++i) again.push_back(written[i].second);
    std::vector<uint16_t> expected = secondBatch;
    if (c.token < 0x2003) expected.insert(expected.begin(), c.token);
    EXPECT_EQ(again, expected);
}

INSTANTIATE_TEST_SUITE_P(SetBacks, MuxWriteStopped,
                         ::testing::Values(MuxSetBack{"a token of the second batch, at the stop", 0x2003, 4},
                                           MuxSetBack{"a token of the first batch, at the stop", 0x0010, 4},
                                           MuxSetBack{"a token of the second batch, as the first goes out", 0x2003, 0},
                                           MuxSetBack{"a token of the first batch, as it goes out", 0x0010, 0}));

// A reset drops the edit still waiting for the board: the board keeps its factory settings.
TEST_F(MuxLink, ARestoreOfFactorySettingsDropsTheEditWaitingForTheBoard) {
    HandOverRpmOfOneBoard(9);
    ASSERT_TRUE(mux->RestoreFactoryDefaults(0));
    mux->RequestRead(0, MUXBLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(CountBoardRequests(CMD_WRITE_TOKENS, 0), 0u);
    ExpectRecordOfBoard(0);
    EXPECT_EQ(+mux->GetBoardData(0)->SetupData.RPMDivide, 1);
}

TEST_F(MuxLink, AFailedReadIsTriedAgainAndTheBoardStillBecomesReady) {
    // A reply of another code, a lost reply, a corrupt one, and a token batch lost three times.
    boards->AddFault({CMD_GET_HARDWARE_INFO, 0, 1, sim::Fault::WrongCommand});
    boards->AddFault({CMD_GET_PRODUCTION_DATA, 0, 1, sim::Fault::Drop});
    boards->AddFault({CMD_GET_VERSION, 0, 1, sim::Fault::Corrupt});
    boards->AddFault({CMD_READ_TOKENS, 1, 3, sim::Fault::Drop});
    StartOwnPort(1);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0); }));
    ExpectRecordOfBoard(0);
    // The first pass ended ready all the same, with blocks still to read.
    const auto statuses = Statuses(0);
    EXPECT_GE(std::count(statuses.begin(), statuses.end(), BOARD_READING), 3);
    EXPECT_GE(CountBoardRequests(CMD_GET_HARDWARE_INFO, 0), 2u);
    // The whole setup is read again after a failed batch.
    EXPECT_EQ(CountBoardRequests(CMD_READ_TOKENS, 0), 1u + 3u + 2u);
}

TEST_F(MuxLink, ABoardThatGoesAndComesBackIsReadAfreshAndItsWaitingEditDropped) {
    StartOwnPort(3);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1) && Ready(2); }));
    bus->With([](sim::MuxState& s) { s.BoardCount = 2; });
    ASSERT_TRUE(WaitUntil([&] { return mux->GetBoardData(2)->Status == BOARD_ABSENT; }));
    const auto statuses = Statuses(2);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), BOARD_ABSENT), 2);  // SetDeviceIds, then gone

    // An edit for the absent board waits; the board changes meanwhile.
    auto record = std::make_unique<MuxBoardRecord>(*mux->GetBoardData(2));
    record->SetupData.RPMDivide = 11;
    mux->SetBoardData(2, record.get(), MUXBLOCK_SETUP);
    bus->With([](sim::MuxState& s) { s.Boards[2].Setup.Debugmask = 0xABCD; });
    const size_t before = CountBoardRequests(CMD_GET_VERSION, 2);
    bus->With([](sim::MuxState& s) { s.BoardCount = 3; });

    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_GET_VERSION, 2) > before && Ready(2); }));
    EXPECT_EQ(+mux->GetBoardData(2)->SetupData.Debugmask, 0xABCDu);
    ExpectRecordOfBoard(2);
    EXPECT_EQ(CountBoardRequests(CMD_WRITE_TOKENS, 2), 0u);
    EXPECT_EQ(CountBoardRequests(CMD_GET_VERSION, 1), 1u);  // the others are not read again
}

TEST_F(MuxLink, UnpluggedAndPluggedAgainAllBoardsAreReadAgain) {
    StartOwnPort(2);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1); }));
    boards->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return Statuses(0).back() == BOARD_ABSENT; }));
    for (int b = 0; b < 4; ++b) EXPECT_EQ(mux->GetBoardData(b)->Status, BOARD_ABSENT) << b;
    EXPECT_EQ(Statuses(1).back(), BOARD_READY);  // only board 0 is told; the page reads all four

    const size_t versions = CountBoardRequests(CMD_GET_VERSION, 1);
    ASSERT_TRUE(boards->Plug());
    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_GET_VERSION, 1) > versions && Ready(0) && Ready(1); }));
    ExpectRecordOfBoard(1);
}

TEST_F(MuxLink, BoardsThatFallSilentAreGone) {
    MuxLinkTiming timing = FastMuxTiming();
    timing.SilenceMs = 300;
    boards->SetKeepAlive(0);
    StartOwnPort(1, timing);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0); }));
    // The port stays, but nothing comes: gone, found again, read again.
    ASSERT_TRUE(WaitUntil([&] { return Statuses(0).back() == BOARD_ABSENT; }));
    const size_t versions = CountBoardRequests(CMD_GET_VERSION, 0);
    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_GET_VERSION, 0) > versions; }));
}

TEST_F(MuxLink, BoardCommandsWaitForTheCycleAndReportTheReply) {
    StartOwnPort(2);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1); }));
    EXPECT_TRUE(mux->UpdateBoard(1));
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return s.Boards[1].Updates; }), 1u);
    EXPECT_FALSE(mux->UpdateBoard(3));  // no such board answers
    EXPECT_FALSE(mux->UpdateBoard(4));
    boards->AddFault({CMD_RESTORE_DEFAULTS, 0, 1, sim::Fault::WrongCommand});
    EXPECT_FALSE(mux->RestoreFactoryDefaults(1));

    // As the page does: restore, then read the setup again whatever the result.
    EXPECT_TRUE(mux->RestoreFactoryDefaults(1));
    mux->RequestRead(1, MUXBLOCK_SETUP);
    EXPECT_EQ(mux->GetBoardData(1)->Valid, 7u);
    ASSERT_TRUE(WaitUntil([&] { return Ready(1); }));
    auto factory = std::make_unique<sim::MuxBoard>();  // a cell monitor's factory setup
    factory->Hardware.DeviceType = 0x3014;
    factory->Setup = DefSetupdata();
    sim::RestoreFactorySetup(*factory);
    EXPECT_TRUE(SameImage(mux->GetBoardData(1)->SetupData, factory->Setup));
}

// A flood of lists while the page does not drain: one notice, the queue full, the rest
// counted as dropped; then the page's drain takes every list in order, and a list right after
// it brings a new notice.
TEST_F(MuxLink, AFloodOfMeasurementListsFillsTheQueueAndPostsOneNotice) {
    StartOwnPort(1);
    ASSERT_TRUE(WaitUntil([&] { return Ready(0); }));
    auto sendList = [&](uint32_t number) {
        std::vector<uint8_t> list(12);
        PutU32LE(list.data(), 12);
        PutU32LE(list.data() + 4, number);
        return boards->SendFrame(ASYNC_MEASVALUES, 0, list.data(), list.size());
    };
    constexpr uint32_t kFlood = 3 * MUX_ASYNC_QUEUE_SIZE;
    for (uint32_t i = 0; i < kFlood; ++i) ASSERT_TRUE(sendList(i));
    ASSERT_TRUE(WaitUntil([&] { return mux->AsyncRecordsQueued() + mux->AsyncRecordsDropped() == kFlood; }));
    EXPECT_EQ(mux->AsyncRecordsDropped(), kFlood - MUX_ASYNC_QUEUE_SIZE);
    EXPECT_EQ(muxSink.Count(WM_ASYNC_DATA), 1u);
    EXPECT_EQ(muxSink.Count(WM_ASYNC_DATA, ASYNC_MEASVALUES, 0), 1u);

    auto record = std::make_unique<T_AsyncDataCollector>();
    uint32_t next = 0;
    DrainAsyncQueue(*mux, record.get(), MUX_ASYNC_QUEUE_SIZE, [&](const T_AsyncDataCollector& r) {
        EXPECT_EQ(r.Cmd, ASYNC_MEASVALUES);
        EXPECT_EQ(GetU32LE(r.Data + 4), next++);
    });
    EXPECT_EQ(next, MUX_ASYNC_QUEUE_SIZE);
    EXPECT_TRUE(mux->IsAsyncQueueEmpty());

    ASSERT_TRUE(sendList(1000));
    ASSERT_TRUE(WaitUntil([&] { return muxSink.Count(WM_ASYNC_DATA) == 2; }));
    ASSERT_TRUE(mux->PopAsyncRecord(record.get()));
    EXPECT_EQ(GetU32LE(record->Data + 4), 1000u);
}

TEST_F(MuxLink, WithoutIdsItNeitherSearchesNorTunnels) {
    sim::AttachMuxBoards(*device, bus);
    StartIdentified();
    gate.SetRxConnected(true);
    gate.SetBoardValuePresent(0, true);
    ASSERT_TRUE(boards->Plug());
    mux = std::make_unique<CMUXPCComm>(FastMuxTiming());
    mux->SetNotifyWindow(&muxSink);
    mux->SetTunnel(link.get(), &gate);
    mux->SetDeviceIds(0, MUX_USB_PID, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mux->SetDeviceIds(LINK_USB_VID, 0, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(BoardRequests().empty());
}

TEST_F(MuxLink, StopEndsBothThreadsAtOnce) {
    MuxLinkTiming timing;  // the program's own time constants
    timing.PortConnectCycles = 0;
    boards->AddFault({CMD_READ_TOKENS, 0, 1000, sim::Fault::Drop});
    StartOwnPort(2, timing);
    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_READ_TOKENS, 0) > 0; }));
    const auto start = Clock::now();
    mux.reset();  // in the middle of a 3-s token try, the reader running
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
}

// ---- through the tunnel ----

TEST_F(MuxLink, FindsBoardsBehindTheReceiverThroughTheTunnel) {
    StartTunnel({0, 1});
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1); }));
    ExpectRecordOfBoard(0);
    ExpectRecordOfBoard(1);
    EXPECT_EQ(mux->GetBoardData(2)->Status, BOARD_ABSENT);
    // Every request went out on the transmitter/receiver port, to the boards.
    const size_t tunnelled = device->With([](sim::State& s) {
        return static_cast<size_t>(std::count_if(s.Requests.begin(), s.Requests.end(),
                                                 [](const sim::Request& r) { return r.Dest == sim::kMux; }));
    });
    EXPECT_EQ(tunnelled, BoardRequests().size());
    EXPECT_EQ(BoardRequests().front().Cmd, CMD_GET_SYSTEM_INFO);

    // A changed token goes the same way.
    auto record = std::make_unique<MuxBoardRecord>(*mux->GetBoardData(0));
    record->SetupData.DevName[0] = u'Z';
    mux->SetBoardData(0, record.get(), MUXBLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] {
        return bus->With([](sim::MuxState& s) { return s.Boards[0].Setup.DevName[0] == u'Z'; });
    }));
    EXPECT_EQ(bus->With([](sim::MuxState& s) { return s.WrittenTokens; }),
              (std::vector<std::pair<uint8_t, uint16_t>>{{0, 0x0003}}));
}

TEST_F(MuxLink, TheTunnelCountsBoardsUpToTheFirstMissingValue) {
    StartTunnel({0, 1, 3});
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1); }));
    const size_t cycles = muxSink.Messages().size();
    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_GET_VERSION, 1) > 0 && muxSink.Messages().size() >= cycles; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(CountBoardRequests(CMD_GET_VERSION, 3), 0u);
    EXPECT_EQ(Statuses(3), std::vector<intptr_t>{BOARD_ABSENT});
}

TEST_F(MuxLink, TheTunnelEndsWithBoardZerosValueNotWithTheReceiver) {
    StartTunnel({0, 1});
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1); }));
    gate.SetRxConnected(false);
    const size_t before = CountBoardRequests(CMD_GET_VERSION, 0);
    mux->RequestRead(0, MUXBLOCK_VERSION);  // still served
    ASSERT_TRUE(WaitUntil([&] { return CountBoardRequests(CMD_GET_VERSION, 0) > before && Ready(0); }));
    EXPECT_EQ(Statuses(0).back(), BOARD_READY);

    gate.SetBoardValuePresent(0, false);
    ASSERT_TRUE(WaitUntil([&] { return Statuses(0).back() == BOARD_ABSENT; }));
    EXPECT_EQ(mux->GetBoardData(1)->Status, BOARD_ABSENT);
}

TEST_F(MuxLink, TheTunnelRunsWhilePageCommandsUseTheMainLink) {
    device->SetHandler(ADDR_TX, CMD_CLEAR_MIN_MAX, [](sim::State&, const sim::Request&, std::vector<uint8_t>&) { return true; });
    device->SetHandler(ADDR_RX, CMD_BATTERY_TEST, [](sim::State&, const sim::Request&, std::vector<uint8_t>& out) {
        out = {1, 0, 2, 0};
        return true;
    });
    StartTunnel({0, 1});
    link->RequestRead(true, true);  // the main link's worker busy with its own reads as well

    std::atomic<bool> done{false};
    std::atomic<int> commands{0}, failures{0};
    std::thread page([&] {
        while (!done) {
            uint16_t a = 0, b = 0;
            const bool ok = link->ClearMinMax() && link->RunBatteryTest(&a, &b) && a == 1 && b == 2;
            (ok ? commands : failures)++;
        }
    });
    // Ended however the test ends: a failed assertion returns at once.
    const auto stopPage = [&] {
        done = true;
        if (page.joinable()) page.join();
    };
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } joinPage{stopPage};
    ASSERT_TRUE(WaitUntil([&] { return Ready(0) && Ready(1); }));
    // Board commands take the MUX link's mutex, then the main link's.
    EXPECT_TRUE(mux->UpdateBoard(0));
    auto record = std::make_unique<MuxBoardRecord>(*mux->GetBoardData(1));
    record->SetupData.RPMDivide = 5;
    mux->SetBoardData(1, record.get(), MUXBLOCK_SETUP);
    ASSERT_TRUE(WaitUntil([&] { return bus->With([](sim::MuxState& s) { return s.Boards[1].Setup.RPMDivide == 5; }); }));
    ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x7F) && commands > 5; }));
    stopPage();
    EXPECT_EQ(failures.load(), 0);
    ExpectRecordOfBoard(0);
}

}  // namespace
