// The main window's device events without a window: live records, presence, and the
// completed reads of the simulated devices with the reconciliation of an open model.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "app/deviceevents.h"
#include "app/othermodel.h"
#include "app/testapp.h"
#include "link/usbids.h"
#include "nav/navsample.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/notifysink.h"
#include "platform/saveguard.h"
#include "setup/modelfile.h"
#include "simdevice.h"
#include "simrecords.h"

namespace fs = std::filesystem;

namespace {

struct RecordingTargets : DeviceEventTargets {
    std::vector<std::string> calls;
    const uint8_t* lastData = nullptr;
    std::vector<uint8_t> bundleFlags;  // HasTx, HasRx, HasEvent, HasScu of the last bundle
    std::vector<uint8_t> bundleStart;  // first bytes of the part it carries
    std::deque<int> answers;           // of the connect-file dialog
    int asked = 0;
    std::vector<int64_t> askedSerials;  // the receiver each question named
    std::function<bool()> save;
    int saves = 0;

    void SetSpectrum(int index, const uint8_t* bins) override { Note(Format("spectrum %d", index), bins); }
    void SetMaxSpectrum(int index, const uint8_t* bins) override { Note(Format("max spectrum %d", index), bins); }
    void SetChannelMap(const uint8_t* map) override { Note("channel map", map); }
    void OnLiveStatus(const uint8_t* payload) override { Note("live status", payload); }
    void AppendLiveRecord(const PacketBundle& b) override {
        calls.push_back("bundle");
        bundleFlags = {b.HasTx, b.HasRx, b.HasEvent, b.HasScu};
        const uint8_t* part = b.HasTx ? b.TxPacket : b.HasRx ? b.RxPacket : b.HasEvent ? b.EventPacket : b.ScuPacket;
        bundleStart.assign(part, part + 4);
    }
    void PostValuesUpdated() override { calls.push_back("values updated"); }
    void UpdateAllPages() override {
        calls.push_back("pages");
        if (onPages) onPages();
    }
    std::function<void()> onPages;
    void InvalidateWindow() override {}
    void UpdateStatusIcons() override {}
    // Runs once while the next question is open, as the window's modal loop would.
    std::function<void()> whileAsked;
    bool questionOpen = false;
    int ended = 0;
    int AskConnectFile(int64_t serial) override {
        ++asked;
        askedSerials.push_back(serial);
        // Each question takes its answer as it opens: a question about the receiver that took
        // the place of one still asked about opens within the first's loop, and gets the next.
        int answer = CONNECTFILE_KEEP_MODEL;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        questionOpen = true;
        if (auto run = std::exchange(whileAsked, nullptr)) run();
        // An answer to a question that has ended goes nowhere.
        return std::exchange(questionOpen, false) ? answer : CONNECTFILE_ENDED;
    }
    void EndConnectFileQuestion() override {
        ++ended;
        questionOpen = false;
    }
    bool SaveModel() override {
        ++saves;
        return save && save();
    }
    int turns = 0;  // asked for, not yet given
    void TakeUpHeldLater() override { ++turns; }
    void Note(const std::string& call, const uint8_t* data) {
        calls.push_back(call);
        lastData = data;
    }
    size_t Count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
};

MeasValueTable::OptionIntFn NoOptions() {
    return [](const std::string&, int&) { return false; };
}

struct Records : ::testing::Test, AppFixtureBase {
    RecordingTargets targets;
    DeviceEvents events{app, targets};
    std::unique_ptr<T_AsyncDataCollector> record = std::make_unique<T_AsyncDataCollector>();

    void SetUp() override {
        StartApp(ReceiverHardware(0xC001, 12, 5, 96));
        app.BuildMeasValueTable(NoOptions());
        std::memset(record.get(), 0, sizeof *record);
    }
    void Send(uint16_t code, uint64_t nowMs = 1000) {
        record->Cmd = code;
        events.OnAsyncRecord(*record, nowMs);
    }
    // A value list of ids and their value bytes, as the link queues it.
    void SetList(const std::vector<uint16_t>& ids, const std::vector<uint8_t>& values) {
        uint8_t* d = record->Data;
        PutU32LE(d, static_cast<uint32_t>(8 + 2 * ids.size() + values.size()));
        PutU32LE(d + 4, static_cast<uint32_t>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) PutU16LE(d + 8 + 2 * i, ids[i]);
        std::copy(values.begin(), values.end(), d + 8 + 2 * ids.size());
    }
    uint16_t U16(uint16_t id) { return GetU16LE(app.Row(id)->Value); }
};

}  // namespace

TEST_F(Records, FixedLiveValuesAndTheChannelArray) {
    uint8_t* d = record->Data;
    PutU32LE(d + 0, 0x01020304);
    PutU32LE(d + 4, 77);
    d[8] = 0x80;  // the no-value byte still counts as present in this record
    PutU16LE(d + 9, 4600);
    PutU16LE(d + 11, 5100);
    d[13] = 3;
    d[14] = 0xAA;  // bytes 14 and 16 are not read
    d[15] = 4;
    d[16] = 0xBB;
    d[17] = 5;
    d[18] = 6;
    for (int k = 0; k < 16; ++k) PutU16LE(d + 19 + 2 * k, static_cast<uint16_t>(k == 15 ? -1 : k));
    Send(ASYNC_MEASVALUES_FIXED);

    EXPECT_EQ(GetU32LE(app.Row(0xE905)->Value), 0x01020304u);
    EXPECT_EQ(GetU32LE(app.Row(0xF005)->Value), 77u);
    EXPECT_EQ(U16(0xFE03), 4600);
    EXPECT_EQ(U16(0xE603), 5100);
    const std::pair<uint16_t, uint8_t> bytes[] = {{0xEE00, 0x80}, {0xF800, 3}, {0xF810, 4}, {0xFA01, 5}, {0xFA11, 6}};
    for (auto [id, value] : bytes) {
        EXPECT_EQ(*app.Row(id)->Value, value) << std::hex << id;
        EXPECT_TRUE(app.Row(id)->Present) << std::hex << id;
    }
    const uint8_t* packed = app.Row(0xF70D)->Value;
    EXPECT_EQ(std::vector<uint8_t>(packed, packed + 6), (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00, 0x20, 0x03}));
    EXPECT_FALSE(app.Row(0xF70D)->Present);  // the array's flag is left alone
    app.SetMeasValuePresent(0xF70D, true);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(app.GetLiveChannelValue(k), k == 15 ? -1 : k) << k;
    EXPECT_EQ(targets.calls, (std::vector<std::string>{"values updated"}));
    EXPECT_EQ(app.m_AsyncData.Cmd, ASYNC_MEASVALUES_FIXED);
}

TEST_F(Records, ValueListStoresAndSplitsItsValues) {
    std::vector<uint8_t> values = {0xF8, 0x11};                           // 0x5003: 4600
    values.insert(values.end(), {0x01, 0x02});                            // 0x1003: a row without storage
    for (uint16_t w : {1, 2, 0xF800, 4, 5}) values.insert(values.end(), {uint8_t(w), uint8_t(w >> 8)});  // 0xE80B
    const std::vector<uint8_t> position = {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x34, 0x92, 0xFE, 0xFF, 0x99, 0x00};
    values.insert(values.end(), position.begin(), position.end());      // 0xEB0A, flag set
    SetList({0x5003, 0x1003, 0xE80B, 0xEB0A}, values);
    Send(ASYNC_MEASVALUES);

    EXPECT_TRUE(app.Row(0x5003)->Present);
    EXPECT_EQ(U16(0x5003), 4600);
    for (uint16_t j = 0; j < 5; ++j) {
        const uint16_t id = static_cast<uint16_t>(0xE802 + 16 * j);
        EXPECT_EQ(app.Row(id)->Present != 0, j != 2) << j;
        EXPECT_EQ(U16(id), j == 2 ? 0xF800 : j + 1) << j;
    }
    EXPECT_EQ(GetU32LE(app.Row(0xEB14)->Value), 0x10u);
    EXPECT_EQ(GetU32LE(app.Row(0xEB24)->Value), 0x20u);
    EXPECT_EQ(U16(0xEB33), 0x1234);
    EXPECT_EQ(static_cast<int16_t>(U16(0xEB42)), -2);
    EXPECT_EQ(U16(0xEB53), 0x99);
    EXPECT_EQ(*app.Row(0xEB61)->Value, 1);
    for (uint16_t id : {0xEB14, 0xEB24, 0xEB33, 0xEB42, 0xEB53, 0xEB61}) EXPECT_TRUE(app.Row(id)->Present) << std::hex << id;

    // Bit 15 clear: all six are absent and the flag row holds 0.
    std::vector<uint8_t> clear = position;
    clear[9] = 0x12;
    SetList({0xEB0C}, [&] {
        clear.resize(18, 0);  // type C is 18 bytes wide; the first 14 are read
        return clear;
    }());
    Send(ASYNC_MEASVALUES, 2000);
    EXPECT_EQ(*app.Row(0xEB61)->Value, 0);
    EXPECT_EQ(U16(0xEB33), 0x1234);
    for (uint16_t id : {0xEB14, 0xEB24, 0xEB33, 0xEB42, 0xEB53, 0xEB61}) EXPECT_FALSE(app.Row(id)->Present) << std::hex << id;
}

TEST_F(Records, ValueListsNeverReadPastTheirEnd) {
    MeasValueTable& table = app;
    struct Case {
        const char* what;
        uint32_t length, count;
        size_t size;  // bytes that exist
        size_t stored;
    };
    // Each list: ids 0x5003 and 0x5013 (two bytes each), then their values.
    const Case cases[] = {
        {"whole list", 16, 2, 16, 2},
        {"own length ends inside the second value", 15, 2, 16, 1},
        {"record ends inside the second value", 16, 2, 15, 1},
        {"count far beyond the list", 16, 0xFFFFFFFF, 16, 0},
        {"count of ids past the list", 16, 5, 16, 0},
        {"own length below the header", 7, 2, 16, 0},
        {"own length beyond the record", 0xFFFFFFFF, 2, 16, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> list(16);
        PutU32LE(list.data(), c.length);
        PutU32LE(list.data() + 4, c.count);
        PutU16LE(list.data() + 8, 0x5003);
        PutU16LE(list.data() + 10, 0x5013);
        PutU16LE(list.data() + 12, 1000);
        PutU16LE(list.data() + 14, 2000);
        list.resize(c.size);
        list.shrink_to_fit();  // so that a read past the end is seen by the sanitizer
        table.StoreMeasValue(0x5003, std::vector<uint8_t>{0xFF, 0xFF}.data(), 2);
        table.StoreMeasValue(0x5013, std::vector<uint8_t>{0xFF, 0xFF}.data(), 2);
        EXPECT_EQ(StoreMeasValueList(table, list.data(), list.size()), c.stored) << c.what;
        EXPECT_EQ(app.Row(0x5003)->Present != 0, c.stored >= 1) << c.what;
        EXPECT_EQ(app.Row(0x5013)->Present != 0, c.stored >= 2) << c.what;
    }
}

TEST_F(Records, ValueListsNotifyThePagesAtMostEvery40Ms) {
    SetList({0x5003}, {1, 0});
    const std::pair<uint16_t, uint64_t> sequence[] = {
        {ASYNC_MEASVALUES, 5000}, {ASYNC_MEASVALUES, 5010}, {ASYNC_MEASVALUES, 5039},
        {ASYNC_MEASVALUES_FIXED, 5039},  // always
        {ASYNC_MEASVALUES, 5040}, {ASYNC_MEASVALUES, 5100},
    };
    std::vector<int> notices;
    for (auto [code, now] : sequence) {
        targets.calls.clear();
        Send(code, now);
        notices.push_back(static_cast<int>(targets.Count("values updated")));
    }
    EXPECT_EQ(notices, (std::vector<int>{1, 0, 0, 1, 1, 1}));
}

TEST_F(Records, EachRecordGoesWhereItBelongs) {
    struct Case {
        uint16_t code;
        const char* call;
        size_t offset;  // of the data handed on
    };
    const Case cases[] = {
        {ASYNC_SPECTRUM_1, "spectrum 0", 0},        {ASYNC_SPECTRUM_2, "spectrum 1", 255},
        {ASYNC_MAX_SPECTRUM_1, "max spectrum 0", 0}, {ASYNC_MAX_SPECTRUM_2, "max spectrum 1", 255},
        {ASYNC_CHANNEL_MAP, "channel map", 0},       {ASYNC_LIVE_STATUS, "live status", 0},
        {ASYNC_DEBUG_TEXT, nullptr, 0},              {0x1234, nullptr, 0},
    };
    for (const Case& c : cases) {
        targets.calls.clear();
        Send(c.code);
        if (!c.call) {
            EXPECT_TRUE(targets.calls.empty()) << c.code;
            continue;
        }
        EXPECT_EQ(targets.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(targets.lastData, app.m_AsyncData.Data + c.offset) << c.call;
    }

    // Live status: the receiver's status flags come from a present first section only.
    app.m_RxStatusFlags = 7;
    PutU32LE(record->Data + 5, 0xCAFE);
    Send(ASYNC_LIVE_STATUS);
    EXPECT_EQ(app.m_RxStatusFlags, 7u);
    record->Data[LiveStatus::PresenceA] = 1;
    Send(ASYNC_LIVE_STATUS);
    EXPECT_EQ(app.m_RxStatusFlags, 0xCAFEu);

    // Navigation packets: a bundle with one part.
    const std::pair<uint16_t, std::vector<uint8_t>> packets[] = {
        {ASYNC_LOG_TX, {1, 0, 0, 0}}, {ASYNC_LOG_RX, {0, 1, 0, 0}}, {ASYNC_LOG_EVENT, {0, 0, 1, 0}}, {ASYNC_LOG_SCU, {0, 0, 0, 1}}};
    for (const auto& [code, flags] : packets) {
        for (int i = 0; i < 4; ++i) record->Data[i] = static_cast<uint8_t>(code + i);
        PutU16LE(record->Data + 2, 200);  // an event packet's length beyond its bytes stops the trace walk
        Send(code);
        EXPECT_EQ(targets.bundleFlags, flags) << code;
        EXPECT_EQ(targets.bundleStart[0], static_cast<uint8_t>(code)) << code;
    }
}

TEST(DevicePresence, SystemInfoAgainstTheLastAndTheFlags) {
    const SystemInfo both = sim::MakeSystemInfo(true, true, 1, 2);
    const SystemInfo rxOnly = sim::MakeSystemInfo(false, true, 0, 2);
    const SystemInfo otherRx = sim::MakeSystemInfo(true, true, 1, 3);
    struct Case {
        const char* what;
        SystemInfo last, now;
        bool txConnected, rxConnected;
        PresenceCheck expected;
    };
    const Case cases[] = {
        {"first record", SystemInfo{}, both, false, false, {true, true, true, true, true, true}},
        {"nothing new", both, both, true, true, {true, true, false, false, false, false}},
        {"transmitter gone", both, rxOnly, true, true, {false, true, true, false, true, false}},
        {"another receiver", both, otherRx, true, true, {true, true, false, false, false, true}},
        {"present, not yet read", both, both, false, true, {true, true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        const PresenceCheck r = CheckSystemInfo(c.last, c.now, c.txConnected, c.rxConnected);
        const PresenceCheck& e = c.expected;
        EXPECT_EQ(std::vector<bool>({r.TxPresent, r.RxPresent, r.TxPresenceChanged, r.RxPresenceChanged, r.TxIdentChanged, r.RxIdentChanged}),
                  std::vector<bool>({e.TxPresent, e.RxPresent, e.TxPresenceChanged, e.RxPresenceChanged, e.TxIdentChanged, e.RxIdentChanged}))
            << c.what;
    }
}

// The connect-file question names its receiver by the serial it tells, in the user's language.
TEST(ConnectFileQuestion, NamesTheReceiverBySerialOrAsNotTold) {
    std::unique_ptr<CLang> lang = MakeTestLang("[20120]\n1=Receiver %s differs\n2=Empf\xe4nger %s weicht ab\n"
                                               "[20124]\n1=not told\n2=nicht mitgeteilt\n");
    CVorlantaApp app;
    app.m_pLang = lang.get();
    struct Case {
        int language;
        int64_t serial;
        const char* text;
    };
    const Case cases[] = {
        {0, 2004318071, "Receiver 2004318071 differs"},
        {0, 0, "Receiver not told differs"},
        {1, 2004318071, "Empf\u00e4nger 2004318071 weicht ab"},
        {1, 0, "Empf\u00e4nger nicht mitgeteilt weicht ab"},
    };
    for (const Case& c : cases) {
        lang->SetLanguage(c.language);
        EXPECT_EQ(ConnectFileQuestion(app, c.serial), c.text);
    }
}

TEST(DevicePresence, ReceiverComparedByItsTokens) {
    HardwareInfo hw = ReceiverHardware(0xC012, 12, 3, 128);
    ProductionData production{};
    DynamicData dynamic = DefaultDynamicData();
    SetupData device = DefSetupdata();
    FillAllCurves(device, DefServoCurve);  // slots the receiver never sends keep the default
    SetupData model = DefSetupdata();      // a model from a file: those slots are empty
    const ReceiverRecords deviceRecords{&hw, &production, &device, &dynamic};
    const ReceiverRecords modelRecords{&hw, &production, &model, &dynamic};
    // Slots below 128 are the receiver's: copy them so that only the unsent ones differ.
    for (int c = 0; c < 128; ++c) model.Curve[c] = device.Curve[c];
    EXPECT_FALSE(ReceiverDiffers(modelRecords, deviceRecords));
    model.Curve[5].Points[3] = 99;
    EXPECT_TRUE(ReceiverDiffers(modelRecords, deviceRecords));
    model.Curve[5] = device.Curve[5];
    DynamicData otherDynamic = dynamic;
    otherDynamic.Country = 9;
    EXPECT_TRUE(ReceiverDiffers({&hw, &production, &model, &otherDynamic}, deviceRecords));
    HardwareInfo otherHw = hw;
    otherHw.Has_GPS = 1;
    EXPECT_TRUE(ReceiverDiffers({&otherHw, &production, &model, &dynamic}, deviceRecords));
}

// ---- against the simulated devices ----

namespace {

LinkTiming FastTiming() { return sim::FastLinkTiming(); }

// A receiver of a type with 128 curves and a transmitter, both of known types, with the
// settings of a fresh device and a name of their own.
sim::State SimState() {
    sim::State s = sim::FreshKnownDevices();
    for (sim::Unit* unit : {&s.Rx, &s.Tx}) unit->Setup.DevName[0] = u'S';
    return s;
}

class QueueSink : public NotifySink {
public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        std::lock_guard lock(m_Mutex);
        m_Messages.push_back({message, wParam, lParam});
    }
    bool Pop(Message& out) {
        std::lock_guard lock(m_Mutex);
        if (m_Messages.empty()) return false;
        out = m_Messages.front();
        m_Messages.pop_front();
        return true;
    }

private:
    std::mutex m_Mutex;
    std::deque<Message> m_Messages;
};

// Points the link's locator at a folder of the test; set before the application is built.
struct PortFolder {
    std::string dir, port;
    PortFolder() {
        char name[] = "/tmp/vorlanta-events-XXXXXX";
        dir = mkdtemp(name);
        port = dir + "/port";
        setenv(LINK_PORT_ENV, port.c_str(), 1);
    }
    ~PortFolder() {
        unsetenv(LINK_PORT_ENV);
        fs::remove_all(dir);
    }
};

// The program's device handling without its window: the link's messages are dispatched to
// DeviceEvents as the main window does.
class Connected : public ::testing::Test {
protected:
    Connected() = default;
    explicit Connected(const LinkTiming& timing) : app{timing} {}

    PortFolder folder;
    sim::Device device{folder.port, SimState()};
    QueueSink sink;
    std::unique_ptr<CLang> lang = MakeTestLang();
    RecordingShell shell;
    CVorlantaApp app{FastTiming()};
    RecordingTargets targets;
    DeviceEvents events{app, targets};
    std::unique_ptr<T_AsyncDataCollector> record = std::make_unique<T_AsyncDataCollector>();

    void SetUp() override {
        app.m_pLang = lang.get();
        app.SetShell(&shell);
        const sim::State s = SimState();
        app.m_RxTypes[0] = {"Rx twelve", 1, s.Rx.Hardware};
        app.m_RxTypes[0].Hardware.Has_GPS = 0;  // a template, not the device's own record
        app.m_RxTypes[4] = {"Rx other", 1, ReceiverHardware(0xC001, 12, 5, 96)};
        app.m_TxTypes[0] = {"Tx sixteen", 1, s.Tx.Hardware};
        app.InitDataModel(folder.dir);
        app.BuildMeasValueTable(NoOptions());
        ASSERT_TRUE(device.Plug());
        app.m_Comm.SetNotifyWindow(&sink);
        app.m_Comm.SetDeviceIds(LINK_USB_VID, LINK_USB_PID, 0, 0);
        SaveRunning::SetEndedHook([this] { events.OnSavesEnded(); });
    }
    void TearDown() override {
        SaveRunning::SetEndedHook(nullptr);
        app.m_Comm.Stop();
    }

    void Dispatch() {
        QueueSink::Message m;
        // The window's turns for what was held while a save ran, before what came since.
        while (targets.turns > 0) {
            --targets.turns;
            events.TakeUpHeld();
        }
        while (sink.Pop(m)) {
            if (m.message == WM_ASYNC_DATA) {
                DrainAsyncQueue(app.m_Comm, record.get(), ASYNC_QUEUE_SIZE,
                                [&](const T_AsyncDataCollector& r) { events.OnAsyncRecord(r, MonotonicMs()); });
            } else if (m.message == WM_COMM_EVENT) {
                if (m.wParam == COMMEVENT_BLOCK_READ) ++m_ReadsTold[static_cast<uint32_t>(m.lParam)];
                if (m.wParam == COMMEVENT_BLOCK_READ && static_cast<uint32_t>(m.lParam) == (BLOCK_RX | BLOCK_HARDWARE))
                    m_RxReadWhole.push_back(device.With([](sim::State& s) { return +s.Rx.Production.Serial; }));
                events.OnCommEvent(static_cast<uint32_t>(m.wParam), static_cast<uint32_t>(m.lParam));
            } else if (m.message == WM_COMM_STATE) {
                events.OnCommState();
            }
        }
    }
    bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            Dispatch();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The last write lies further back than the interface takes to report a swap: it reached
    // the device there before.
    void WaitPastSwapReport() { std::this_thread::sleep_for(std::chrono::milliseconds(FastTiming().SwapReportMs + 100)); }
    // An edit of the receiver whose first write is lost on the way, and the USB interface
    // unplugged and plugged back meanwhile: true once the receiver is back and holds the edit.
    bool ReplugWithAnEditWaiting() {
        device.AddFault({CMD_WRITE_TOKENS, 0, 1, sim::Fault::Drop});
        app.m_RxSetupData.WarningAccu = 5100;
        app.OnRxSetupChanged();
        device.Unplug();
        if (!PumpUntil([&] { return !app.m_bRxConnected; })) return false;
        device.ClearFaults();
        if (!device.Plug() || !PumpUntil([&] { return app.m_bRxConnected != 0; })) return false;
        return PumpUntil([&] { return device.With([](sim::State& s) { return s.Rx.Setup.WarningAccu == 5100; }); });
    }
    // The USB interface tells which devices it reaches.
    void SendSystemInfo(bool tx, bool rx) {
        uint8_t bytes[sizeof(SystemInfo)];
        WriteSystemInfo(sim::MakeSystemInfo(tx, rx), bytes);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, bytes, sizeof bytes));
    }
    void Connect() {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        // The setup check's corrections of what was read have reached the receiver.
        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData); }));
    }
    // The receiver leaves the radio link; changes, if given, happen while it is away; then
    // it comes back and is read again.
    void ReconnectReceiver(const std::function<void()>& whileAway = nullptr) {
        SendSystemInfo(true, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        if (whileAway) whileAway();
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected != 0; }));
    }
    SetupData DeviceSetup(bool tx) {
        return device.With([&](sim::State& s) { return tx ? s.Tx.Setup : s.Rx.Setup; });
    }
    bool SameAsDevice(const SetupData& image) {
        const HardwareInfo hw = device.With([](sim::State& s) { return s.Rx.Hardware; });
        return CompareSetupImages(hw, image, DeviceSetup(false), SetupRole::Receiver);
    }
    std::string ModelPath(const char* name) const { return folder.dir + "/" + name; }
    // Reads of this receiver block that the link took and told: a request sent again after its
    // reply came too late for a loaded machine is no second read.
    size_t RxReadsTold(uint32_t block) { return m_ReadsTold[BLOCK_RX | block]; }
    std::map<uint32_t, size_t> m_ReadsTold;
    // The receiver behind the interface as each read of a receiver's hardware info was told.
    std::vector<int64_t> m_RxReadWhole;
    // Requests of this code that reached the receiver's address, answered or not.
    size_t RxRequests(uint16_t cmd) {
        return device.With([&](sim::State& s) {
            return static_cast<size_t>(std::count_if(s.Requests.begin(), s.Requests.end(),
                                                     [&](const sim::Request& r) { return r.Cmd == cmd && r.Dest == sim::kRx; }));
        });
    }
    // A value list and a live status with both readout sections, as a receiver in use sends.
    void SendReceiverLiveValues() {
        const std::vector<uint8_t> list = sim::BuildValueList({sim::Value(0xFF03, 5000), sim::Value(0xEA05, 1700000000)});
        ASSERT_TRUE(device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()));
        sim::LiveStatusValues live;
        live.HasA = live.HasB = true;
        live.A.Status = 0x2000;
        live.B.Battery[0] = 6100;
        const std::vector<uint8_t> status = sim::BuildLiveStatus(live);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_LIVE_STATUS, status.data(), status.size()));
    }
    // Whether a value list's value, and each readout section of the live status, is one of
    // the receiver's present connection.
    std::vector<bool> ReceiverValuesKnown() {
        const uint8_t* live = app.m_RxLiveStatus.Payload;
        return {app.Row(0xFF03)->Received != 0, live[LiveStatus::PresenceA] != 0, live[LiveStatus::PresenceB] != 0};
    }
};

}  // namespace

TEST_F(Connected, WithoutAModelBothDevicesAreTaken) {
    Connect();
    const sim::State s = device.With([](sim::State& st) { return st; });
    EXPECT_EQ(targets.asked, 0);
    EXPECT_EQ(std::memcmp(app.m_RxSetupData.DevName, s.Rx.Setup.DevName, sizeof s.Rx.Setup.DevName), 0);
    EXPECT_TRUE(CompareSetupImages(s.Tx.Hardware, app.m_TxSetupData, s.Tx.Setup, SetupRole::Transmitter));
    EXPECT_EQ(std::memcmp(&app.m_RxHardwareInfo, &s.Rx.Hardware, sizeof(HardwareInfo)), 0);
    EXPECT_EQ(+app.m_RxProductionData.Serial, +s.Rx.Production.Serial);
    EXPECT_EQ(+app.m_TxProductionData.Serial, +s.Tx.Production.Serial);
    // The type rows take the devices' hardware info.
    EXPECT_EQ(app.m_pRxType, &app.m_RxTypes[0]);
    EXPECT_EQ(app.m_RxTypes[0].Hardware.Has_GPS, 1);
    EXPECT_EQ(app.m_pTxType, &app.m_TxTypes[0]);
    EXPECT_FALSE(app.m_bModelOpen);
    EXPECT_GE(targets.Count("pages"), 2u);
}

TEST_F(Connected, AModelEqualToTheReceiverNeedsNoQuestion) {
    Connect();
    ASSERT_EQ(WriteModelFile(app, ModelPath("same.kst")), ModelFileStatus::Good);
    // Opened while the receiver is connected: its curve slots beyond the receiver's 128 are
    // empty, the receiver's hold the default curve; only the receiver's tokens count.
    ASSERT_EQ(ReadModelFile(app, ModelPath("same.kst"), true), ModelFileStatus::Good);
    ReconnectReceiver();
    EXPECT_EQ(targets.asked, 0);
    EXPECT_FALSE(app.m_bModified);
}

TEST_F(Connected, EachAnswerOfTheConnectFileDialog) {
    Connect();
    ASSERT_EQ(WriteModelFile(app, ModelPath("model.kst")), ModelFileStatus::Good);
    const SetupData model = app.m_RxSetupData;

    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<bool> saves;  // outcome of each save the answers lead to
        bool takesDevice;
    };
    const Case cases[] = {
        {"take the device's settings", {CONNECTFILE_TAKE_DEVICE}, {}, true},
        {"keep the model", {CONNECTFILE_KEEP_MODEL}, {}, false},
        // The first save is cancelled: the dialog comes again, and the second save completes.
        {"save, then take", {CONNECTFILE_SAVE_THEN_TAKE, CONNECTFILE_SAVE_THEN_TAKE}, {false, true}, true},
    };
    uint16_t timeout = 700;
    char16_t mark = u'E';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model as saved, modified by an edit made while the receiver is away; the receiver
        // changed elsewhere.
        ASSERT_EQ(ReadModelFile(app, ModelPath("model.kst"), true), ModelFileStatus::Good);
        ++timeout;
        ++mark;
        ReconnectReceiver([&] {
            device.With([&](sim::State& s) { s.Rx.Setup.FailSafeTimeout = timeout; return 0; });
            app.m_RxSetupData.DevName[0] = mark;
            app.OnRxSetupChanged();
            ASSERT_TRUE(app.m_bModified);
            targets.answers.assign(c.answers.begin(), c.answers.end());
            targets.asked = targets.saves = 0;
            auto outcomes = std::make_shared<std::deque<bool>>(c.saves.begin(), c.saves.end());
            targets.save = [this, outcomes] {
                const bool ok = outcomes->front();
                outcomes->pop_front();
                return ok && WriteModelFile(app, ModelPath("saved.kst")) == ModelFileStatus::Good;
            };
        });
        EXPECT_EQ(targets.asked, static_cast<int>(c.answers.size()));
        EXPECT_EQ(targets.saves, static_cast<int>(c.saves.size()));
        EXPECT_EQ(app.m_RxSetupData.FailSafeTimeout == timeout, c.takesDevice);
        EXPECT_EQ(app.m_RxSetupData.DevName[0] == mark, !c.takesDevice);
        // Either way the receiver ends up with what the program holds.
        EXPECT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData); }));
        if (c.takesDevice) {
            EXPECT_TRUE(app.m_bModified);  // the device's data differs from the saved model
        } else {
            EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, +model.FailSafeTimeout);
        }
        if (!c.saves.empty()) {
            // What was saved is the model with its edit, before the device's data came.
            ASSERT_EQ(ReadModelFile(app, ModelPath("saved.kst"), false), ModelFileStatus::Good);
            EXPECT_EQ(+app.m_RxSetupDataSaved.DevName[0], +mark);
        }
    }
}

// While a save runs, what the devices do is held: a receiver replaced by another is neither
// forgotten nor asked about inside the save, though the link reads the new one meanwhile. Once
// the save has ended it is taken up in order, and the question about it opens then.
TEST_F(Connected, WhatTheDevicesDoDuringASaveIsTakenUpAfterIt) {
    Connect();
    ASSERT_EQ(WriteModelFile(app, ModelPath("model.kst")), ModelFileStatus::Good);
    app.m_RxSetupData.DevName[0] = u'S';
    app.OnRxSetupChanged();
    const int64_t modelSerial = app.m_RxProductionData.Serial;
    const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
    const int64_t otherSerial = other.Production.Serial;
    targets.answers = {CONNECTFILE_KEEP_MODEL};
    const size_t pages = targets.Count("pages");
    {
        const SaveRunning saving;
        ASSERT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AfterAGap));
        ASSERT_TRUE(PumpUntil([&] {
            return std::find(m_RxReadWhole.begin(), m_RxReadWhole.end(), otherSerial) != m_RxReadWhole.end();
        }));
        const SaveRunning another;  // a second save inside the first holds on with it
        EXPECT_EQ(targets.asked, 0);
        EXPECT_EQ(targets.Count("pages"), pages);
        EXPECT_TRUE(app.m_bRxConnected);
        EXPECT_EQ(+app.m_RxProductionData.Serial, modelSerial);
        EXPECT_EQ(targets.turns, 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return targets.asked == 1 && app.m_bRxConnected; }));
    EXPECT_EQ(targets.askedSerials, std::vector<int64_t>{otherSerial});
    // Kept on it: the model's settings, with the edit, reach the new receiver.
    EXPECT_EQ(+app.m_RxSetupData.DevName[0], +u'S');
    EXPECT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData); }));
}

TEST_F(Connected, PresenceNeverMarksADeviceConnectedThatWasNotRead) {
    // The transmitter answers no hardware request: its blocks are never all read.
    device.SetHandler(sim::kTx, CMD_GET_HARDWARE_INFO, [](sim::State&, const sim::Request&, std::vector<uint8_t>&) { return false; });
    ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
    SendSystemInfo(true, true);
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected != 0; }));
    // The receiver goes: the link still reports the transmitter, whose data was never copied.
    SendSystemInfo(true, false);
    ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
    EXPECT_TRUE(app.m_Comm.IsTxPresent());
    EXPECT_FALSE(app.m_bTxConnected);
}

// A transmitter whose firmware is too old for this program is warned of while it is behind the
// link, and never counts as connected: the warning ends once a transmitter of our time has
// been read in its place, or once it is gone.
TEST_F(Connected, TheWarningOfATooOldTransmitterEndsWithIt) {
    Connect();
    const std::vector<StatusText> once{StatusText(11204)};
    const std::vector<StatusText> twice{StatusText(11204), StatusText(11204)};
    auto swap = [&](uint32_t firmware, uint64_t ident) {
        sim::Unit unit = device.With([&](sim::State& s) { return sim::OtherUnit(s.Tx, true, ident); });
        unit.Firmware = static_cast<uint16_t>(firmware);
        ASSERT_TRUE(device.SwapUnit(true, unit, ident, sim::Device::Swap::AtOnce));
    };
    // The transmitter read is flashed back and read again: its blocks were dropped, and what
    // was taken of it before is not what it holds now.
    device.With([](sim::State& s) { return s.Tx.Firmware = MIN_TX_FIRMWARE - 1; });
    app.m_Comm.InvalidateBlocks(true, false);
    app.m_Comm.RequestRead(true, false);
    ASSERT_TRUE(PumpUntil([&] { return !shell.warnings.empty(); }));
    EXPECT_EQ(shell.warnings.front(), StatusText(11204));
    EXPECT_FALSE(app.m_bTxConnected);

    // Another with firmware 2.30 takes its place: the warning ends as that one is read.
    swap(0x021E, 0x6666);
    ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected != 0; }));
    EXPECT_EQ(shell.endedWarnings, once);
    EXPECT_EQ(+app.m_TxProductionData.Serial, int64_t{0x6666} * 0x10001);

    // One too old again, which then leaves the radio link.
    const size_t warned = shell.warnings.size();
    swap(MIN_TX_FIRMWARE - 1, 0x7777);
    ASSERT_TRUE(PumpUntil([&] { return shell.warnings.size() > warned; }));
    EXPECT_FALSE(app.m_bTxConnected);
    EXPECT_EQ(shell.endedWarnings, once);
    device.SetUnitPresent(true, false);
    EXPECT_TRUE(PumpUntil([&] { return shell.endedWarnings == twice; }));
}

TEST_F(Connected, ALaterTransmitterReadRefreshesOnlyItsDynamicData) {
    Connect();
    const SetupData setup = app.m_TxSetupData;
    device.With([](sim::State& s) {
        s.Tx.Setup.FailSafeTimeout = 4321;
        s.Tx.Dynamic.Country = 6;
        return 0;
    });
    app.m_Comm.InvalidateBlocks(true, false);
    app.m_Comm.RequestRead(true, false);
    ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.IsLoaded(0x7D) && app.m_TxDynamicData.Country == 6; }));
    EXPECT_EQ(std::memcmp(&app.m_TxSetupData, &setup, sizeof setup), 0);
}

TEST_F(Connected, ADeviceThatLeavesTakesItsLiveValues) {
    Connect();
    // Values of both devices, and of a MUX board that the receiver carries.
    sim::FixedValues fixed;
    fixed.Battery = 4100;
    fixed.Time = 1700000000;
    const std::vector<uint8_t> record = sim::BuildFixedRecord(fixed);
    ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_MEASVALUES_FIXED, record.data(), record.size()));
    const std::vector<uint8_t> list =
        sim::BuildValueList({sim::Value(0xFF03, 5000), sim::Value(0x4502, 200), sim::Value(0x5003, 4600)});
    ASSERT_TRUE(device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()));
    const uint16_t ids[] = {0xFE03, 0xE905, 0xFF03, 0x4502, 0x5003};
    auto present = [&] {
        std::vector<bool> flags;
        for (uint16_t id : ids) flags.push_back(app.Row(id)->Present != 0);
        return flags;
    };
    ASSERT_TRUE(PumpUntil([&] { return present() == std::vector<bool>(std::size(ids), true); }));

    SendReceiverLiveValues();
    ASSERT_TRUE(PumpUntil([&] { return ReceiverValuesKnown() == std::vector<bool>{true, true, true}; }));
    EXPECT_EQ(app.m_RxStatusFlags, 0x2000u);

    // The receiver leaves the radio link: its values and the board's go, the transmitter's stay;
    // nothing of its live status is kept for the receiver that comes next.
    targets.calls.clear();
    SendSystemInfo(true, false);
    ASSERT_TRUE(PumpUntil([&] { return !app.Row(0xFF03)->Present; }));
    EXPECT_EQ(present(), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(ReceiverValuesKnown(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(app.Row(0xFE03)->Received);
    EXPECT_EQ(app.m_RxStatusFlags, 0u);
    EXPECT_GE(targets.Count("values updated"), 1u);
    EXPECT_FALSE(app.m_bRxConnected);

    // The transmitter leaves while the receiver is back: the transmitter is no longer
    // connected and its values go.
    SendSystemInfo(false, true);
    ASSERT_TRUE(PumpUntil([&] { return !app.Row(0xFE03)->Present; }));
    EXPECT_FALSE(app.Row(0xE905)->Present);
    EXPECT_FALSE(app.m_bTxConnected);
}

// A user with several models switches the receiver behind the link, in each way one can, to
// receivers that tell a serial and to ones that tell none: each new receiver counts as lost
// until it is read whole, once, then it is reconciled with the open model as on a first
// connection. The pages never see a receiver connected with another's identity or settings;
// the edit that waited for the receiver before reaches neither and is dropped with a notice,
// and an edit made afterwards reaches the new receiver alone.
TEST_F(Connected, AnotherReceiverIsReadWholeOnceAndReconciledAsOnAFirstConnection) {
    Connect();
    ASSERT_EQ(WriteModelFile(app, ModelPath("model.kst")), ModelFileStatus::Good);
    ASSERT_EQ(ReadModelFile(app, ModelPath("model.kst"), true), ModelFileStatus::Good);
    using Swap = sim::Device::Swap;
    struct Step {
        const char* what;
        Swap way;
        uint64_t ident;  // of the new receiver; 0: it tells no serial
        int notice = 11215;  // the edit may not have been written
    };
    const Step steps[] = {
        {"another serial at once", Swap::AtOnce, 0x7001},
        {"another serial after a gap", Swap::AfterAGap, 0x7002},
        {"another serial across an unplug", Swap::AcrossAnUnplug, 0x7003},
        {"another serial under the old ident", Swap::UnderTheOldIdent, 0x7004},
        {"a serial to none at once", Swap::AtOnce, 0},
        {"none to a serial at once", Swap::AtOnce, 0x7005},
        {"a serial to none across an unplug", Swap::AcrossAnUnplug, 0},
        // Not known to be another: it could not be recognised.
        {"none to none across an unplug", Swap::AcrossAnUnplug, 0, 11213},
        {"none to a serial under the old ident", Swap::UnderTheOldIdent, 0x7006},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        // So that the notice is the one for edits that were never written, not for writes in doubt.
        WaitPastSwapReport();
        const sim::Unit other = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, step.ident); });
        const int64_t newSerial = other.Production.Serial;
        const uint16_t newFailSafe = other.Setup.FailSafeTimeout;
        // Every refresh of the pages shows a connected receiver with its own serial and settings only.
        bool sawLost = false, sawWrong = false;
        targets.onPages = [&] {
            if (!app.m_bRxConnected) sawLost = true;
            else if (app.m_RxProductionData.Serial != newSerial || app.m_RxSetupData.FailSafeTimeout != newFailSafe) sawWrong = true;
        };
        // An edit for the receiver: it stores it, but the replies to its writes are lost.
        const size_t writesBefore = RxRequests(CMD_WRITE_TOKENS);
        device.AddFault({CMD_WRITE_TOKENS, 0, 1000, sim::Fault::Corrupt});
        app.m_RxSetupData.FailSafeTimeout = 1234;
        app.OnRxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] { return RxRequests(CMD_WRITE_TOKENS) > writesBefore; }));
        shell.notices.clear();
        targets.asked = 0;
        targets.answers = {CONNECTFILE_TAKE_DEVICE};
        const uint32_t epoch = app.m_RxDeviceEpoch;
        const size_t hardwareReads = RxReadsTold(BLOCK_HARDWARE), setupReads = RxReadsTold(BLOCK_SETUP);
        ASSERT_TRUE(device.SwapUnit(false, other, step.ident, step.way));
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch; }));
        targets.onPages = nullptr;
        EXPECT_TRUE(sawLost);
        EXPECT_FALSE(sawWrong);
        EXPECT_EQ(+app.m_RxProductionData.Serial, newSerial);
        EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, +newFailSafe);
        EXPECT_EQ(std::memcmp(app.m_RxSetupData.DevName, other.Setup.DevName, sizeof other.Setup.DevName), 0);
        EXPECT_EQ(targets.asked, 1);  // the new receiver differs from the open model
        EXPECT_EQ(shell.notices, std::vector<StatusText>{{step.notice}});
        device.ClearFaults();

        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        EXPECT_NE(device.With([](sim::State& s) { return +s.Rx.Setup.FailSafeTimeout; }), 1234);
        // The interface tells who is there, as it does after a replug: the receiver just read
        // whole is not read again.
        const uint64_t queued = app.m_Comm.AsyncRecordsQueued();
        ASSERT_TRUE(device.SendSystemInfo());
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.AsyncRecordsQueued() > queued && app.m_Comm.IsAsyncQueueEmpty(); }));
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.IsLoaded(0x7E) && app.m_Comm.GetLinkState() == LINK_IDLE; }));
        EXPECT_EQ(RxReadsTold(BLOCK_HARDWARE), hardwareReads + 1);
        EXPECT_EQ(RxReadsTold(BLOCK_SETUP), setupReads + 1);

        const size_t written = device.With([](sim::State& s) { return s.WrittenTokens.size(); });
        app.m_RxSetupData.WarningAccu = static_cast<uint16_t>(5000 + step.ident % 100);
        app.OnRxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData); }));
        const auto tokens = device.With([](sim::State& s) { return s.WrittenTokens; });
        EXPECT_EQ(std::vector<uint16_t>(tokens.begin() + written, tokens.end()), std::vector<uint16_t>{0x0020});
    }
}

// Another receiver in place of the one connected, told at once: none of the old receiver's
// values, nor its live status or status word, is taken for one of the new receiver's.
TEST_F(Connected, AReplacedReceiverLeavesNoLiveValues) {
    Connect();
    SendReceiverLiveValues();
    ASSERT_TRUE(PumpUntil([&] { return ReceiverValuesKnown() == std::vector<bool>{true, true, true}; }));
    const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
    targets.calls.clear();
    ASSERT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxProductionData.Serial == other.Production.Serial; }));
    EXPECT_EQ(ReceiverValuesKnown(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(app.m_RxStatusFlags, 0u);
    EXPECT_GE(targets.Count("values updated"), 1u);
    // The new receiver's values are its own once they come.
    SendReceiverLiveValues();
    EXPECT_TRUE(PumpUntil([&] { return ReceiverValuesKnown() == std::vector<bool>{true, true, true}; }));
}

// The window misses records (a full queue drops them): the receiver left the radio link and
// came back, and the last record the window has names another receiver. Told the receiver is
// there, the window has it read whole, and takes what was read as on a first connection.
TEST_F(Connected, AReceiverReadWholeWhileConnectedIsTakenAsOnAFirstConnection) {
    Connect();
    ASSERT_EQ(WriteModelFile(app, ModelPath("model.kst")), ModelFileStatus::Good);
    ASSERT_EQ(ReadModelFile(app, ModelPath("model.kst"), true), ModelFileStatus::Good);
    device.With([](sim::State& s) { return s.Rx.Setup.FailSafeTimeout = 777; });  // changed elsewhere
    for (bool rx : {false, true}) {
        const uint64_t queued = app.m_Comm.AsyncRecordsQueued();
        SendSystemInfo(true, rx);
        for (int i = 0; i < 10000 && app.m_Comm.AsyncRecordsQueued() == queued; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(app.m_Comm.PopAsyncRecord(record.get()));
    }
    ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.IsLoaded(0x7E); }));
    ASSERT_TRUE(app.m_bRxConnected);
    const size_t hardwareReads = RxReadsTold(BLOCK_HARDWARE);
    targets.answers = {CONNECTFILE_TAKE_DEVICE};

    app.m_SystemInfo.RxIdent = 0x9999;
    WriteSystemInfo(device.With([](sim::State& s) { return s.Info; }), record->Data);
    events.OnAsyncRecord(*record, MonotonicMs());
    EXPECT_FALSE(app.m_bRxConnected);
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected != 0; }));
    EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, 777);
    EXPECT_EQ(targets.asked, 1);
    EXPECT_EQ(RxReadsTold(BLOCK_HARDWARE), hardwareReads + 1);
}

// The same receiver behind the USB interface plugged back is not read whole, and the edit
// that waited for it reaches it.
TEST_F(Connected, TheSameReceiverPluggedBackKeepsItsDataAndItsWaitingEdit) {
    Connect();
    const uint32_t epoch = app.m_Comm.DeviceEpoch(false);
    const size_t reads = RxReadsTold(BLOCK_HARDWARE);
    ASSERT_TRUE(ReplugWithAnEditWaiting());
    EXPECT_EQ(app.m_Comm.DeviceEpoch(false), epoch);
    EXPECT_EQ(RxReadsTold(BLOCK_HARDWARE), reads);
    EXPECT_TRUE(shell.notices.empty());
}

// A model of one receiver kept on another: the model's settings reach that receiver, its own
// serial stays its own, the page shows it, and the model still saves the serial of its own
// receiver. Plugged back, it is the same receiver: no second question, not read whole, and
// the edit that waited for it is written.
TEST_F(Connected, KeepingTheModelOnAnotherReceiverLeavesThatReceiverItself) {
    Connect();
    app.m_RxDynamicData.FailSafeValues[5] = 777;
    app.OnRxDynamicDataChanged();
    ASSERT_EQ(WriteModelFile(app, ModelPath("model.kst")), ModelFileStatus::Good);
    ASSERT_EQ(ReadModelFile(app, ModelPath("model.kst"), true), ModelFileStatus::Good);
    const int64_t modelSerial = app.m_RxProductionData.Serial, modelOwnSerial = app.m_RxDynamicData.RxSerial;
    ASSERT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending(); }));

    const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
    const uint32_t epoch = app.m_RxDeviceEpoch;
    targets.asked = 0;
    targets.answers = {CONNECTFILE_KEEP_MODEL};
    ASSERT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch; }));
    ASSERT_TRUE(PumpUntil([&] {
        return device.With([](sim::State& s) { return s.Rx.Dynamic.FailSafeValues[5] == 777; }) && SameAsDevice(app.m_RxSetupData) &&
               !app.m_Comm.IsRxWritePending();
    }));
    EXPECT_EQ(targets.asked, 1);
    EXPECT_EQ(device.With([](sim::State& s) { return +s.Rx.Dynamic.RxSerial; }), 0x7777);
    EXPECT_EQ(app.RxSerialShown(), +other.Production.Serial);
    EXPECT_EQ(+app.m_RxDynamicData.RxSerial, modelOwnSerial);
    ASSERT_EQ(WriteModelFile(app, ModelPath("kept.kst")), ModelFileStatus::Good);
    ASSERT_EQ(ReadModelFile(app, ModelPath("kept.kst"), false), ModelFileStatus::Good);
    EXPECT_EQ(+app.m_RxDynamicDataSaved.RxSerial, modelOwnSerial);
    std::ifstream saved(ModelPath("kept.kst"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Serial: " + std::to_string(modelSerial) + "\r\n"), std::string::npos);

    const uint32_t keptEpoch = app.m_Comm.DeviceEpoch(false);
    shell.notices.clear();
    ASSERT_TRUE(ReplugWithAnEditWaiting());
    EXPECT_EQ(app.m_Comm.DeviceEpoch(false), keptEpoch);
    EXPECT_EQ(targets.asked, 1);
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_EQ(app.RxSerialShown(), +other.Production.Serial);
}

// With a receiver connected and no model, a model of another receiver is opened and its
// settings replace the receiver's. The receiver leaving the radio link and coming back is the
// same receiver holding the model's settings: no question, nothing written. Another receiver in
// its place is asked about, by its own serial.
TEST_F(Connected, AModelOpenedOnTheReceiverIsKeptThere) {
    Connect();
    const ProductionData production = app.m_RxProductionData;
    ASSERT_TRUE(WriteOtherReceiversModel(app, ModelPath("a.kst")));

    // File > Open, agreed to: the window marks the model kept on the receiver, whose page's
    // refresh writes the model's settings.
    ASSERT_EQ(ReadModelFile(app, ModelPath("a.kst"), true), ModelFileStatus::Good);
    events.OnModelOpenedOnReceiver();
    app.OnRxDynamicDataChanged();
    app.OnRxSetupChanged();
    ASSERT_TRUE(PumpUntil([&] {
        return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending() &&
               device.With([](sim::State& s) { return s.Rx.Dynamic.FailSafeValues[5] == kOtherModelFailSafeValue5; });
    }));
    const int64_t ownSerial = device.With([](sim::State& s) { return +s.Rx.Dynamic.RxSerial; });
    EXPECT_NE(ownSerial, +app.m_RxDynamicData.RxSerial);
    auto writes = [&] { return RxRequests(CMD_WRITE_TOKENS) + RxRequests(CMD_SET_DYNAMIC_DATA); };
    const size_t written = writes();
    targets.asked = 0;

    device.SetUnitPresent(false, false);
    ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
    device.SetUnitPresent(false, true);
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && !app.m_Comm.IsRxWritePending() && app.m_Comm.GetLinkState() == LINK_IDLE; }));
    EXPECT_EQ(targets.asked, 0);
    EXPECT_EQ(writes(), written);
    EXPECT_FALSE(app.m_bModified);
    EXPECT_EQ(app.RxSerialShown(), +production.Serial);
    EXPECT_EQ(device.With([](sim::State& s) { return +s.Rx.Dynamic.RxSerial; }), ownSerial);

    // Another receiver, telling no serial, in its place: asked about once it is read, named as
    // not told.
    sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0); });
    targets.answers = {CONNECTFILE_KEEP_MODEL};
    const uint32_t epoch = app.m_RxDeviceEpoch;
    ASSERT_TRUE(device.SwapUnit(false, other, 0, sim::Device::Swap::AtOnce));
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch; }));
    EXPECT_EQ(targets.askedSerials, std::vector<int64_t>{0});
}

// Another receiver in place of the one asked about while the connect-file question is open:
// that question ends unanswered, the new receiver is asked about once it is read, and only
// the answer about it is applied to it. The new receiver's question may open after the first
// has closed, or within its loop when the new receiver is read before that loop returns.
class ReplacedWhileAsked : public Connected, public ::testing::WithParamInterface<bool> {};

TEST_P(ReplacedWhileAsked, TheQuestionEndsAndTheNewReceiverGetsItsOwn) {
    const bool readWithinTheFirst = GetParam();
    Connect();
    ASSERT_EQ(WriteModelFile(app, ModelPath("model.kst")), ModelFileStatus::Good);
    ASSERT_EQ(ReadModelFile(app, ModelPath("model.kst"), true), ModelFileStatus::Good);
    const SetupData model = app.m_RxSetupData;
    const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
    const int64_t oldSerial = device.With([](sim::State& s) { return +s.Rx.Production.Serial; });
    const uint32_t epoch = app.m_RxDeviceEpoch;
    targets.asked = 0;
    // Given too late for the receiver it was asked about, this answer would take the other's data.
    targets.answers = {CONNECTFILE_TAKE_DEVICE, CONNECTFILE_KEEP_MODEL};
    targets.whileAsked = [&] {
        ASSERT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
        if (readWithinTheFirst)
            EXPECT_TRUE(PumpUntil([&] { return targets.asked == 2; }));
        else
            PumpUntil([&] { return targets.ended > 0; });
    };
    ReconnectReceiver([&] { device.With([](sim::State& s) { return s.Rx.Setup.FailSafeTimeout = 910; }); });
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch; }));
    EXPECT_EQ(targets.ended, 1);
    EXPECT_EQ(targets.asked, 2);
    // Each question named its own receiver.
    EXPECT_EQ(targets.askedSerials, (std::vector<int64_t>{oldSerial, other.Production.Serial}));
    // The model was kept on the new receiver, and nothing else was applied to it.
    EXPECT_TRUE(CompareSetupImages(app.m_RxHardwareInfo, app.m_RxSetupData, model, SetupRole::Receiver));
    EXPECT_TRUE(PumpUntil([&] { return SameAsDevice(model) && !app.m_Comm.IsRxWritePending(); }));
    EXPECT_EQ(app.RxSerialShown(), +other.Production.Serial);
}

INSTANTIATE_TEST_SUITE_P(Orders, ReplacedWhileAsked, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("ReadWithinTheFirstQuestion") : std::string("ReadAfterIt");
});

// A receiver found to be another only by its serial (the interface went on telling the old
// ident), then yet another in its place, however the interface tells of it: the window shows
// the third receiver once it is read whole, the edit made for the second reaches no receiver
// and the user is told, and an edit made then goes to the third.
TEST_F(Connected, AReceiverAfterOneFoundByItsSerialIsShownAndEditedAsItself) {
    Connect();
    using Swap = sim::Device::Swap;
    struct Case {
        const char* what;
        std::function<void(const sim::Unit&, uint64_t)> swap;
    };
    const Case cases[] = {
        {"told at once", [&](const sim::Unit& u, uint64_t ident) { device.SwapUnit(false, u, ident, Swap::AtOnce); }},
        {"after a gap", [&](const sim::Unit& u, uint64_t ident) { device.SwapUnit(false, u, ident, Swap::AfterAGap); }},
        {"told late", [&](const sim::Unit& u, uint64_t ident) {
             device.ReplaceUnit(false, u, ident, false);
             PumpUntil([] { return false; }, 300);
             device.SendSystemInfo();
         }},
    };
    uint64_t ident = 0x7100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t before = app.m_RxDeviceEpoch;
        const sim::Unit second = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
        ASSERT_TRUE(device.SwapUnit(false, second, 0, Swap::UnderTheOldIdent));
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != before; }));
        ASSERT_EQ(+app.m_RxProductionData.Serial, +second.Production.Serial);
        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));

        // An edit of the second receiver whose writes are lost on the way, then the third.
        WaitPastSwapReport();
        device.AddFault({CMD_WRITE_TOKENS, 0, 1000, sim::Fault::Drop});
        const size_t writes = RxRequests(CMD_WRITE_TOKENS);
        app.m_RxSetupData.FailSafeTimeout = 1234;
        app.OnRxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] { return RxRequests(CMD_WRITE_TOKENS) > writes; }));
        shell.notices.clear();
        const uint32_t second_epoch = app.m_RxDeviceEpoch;
        const sim::Unit third = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
        c.swap(third, ident);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != second_epoch; }));
        device.ClearFaults();
        EXPECT_EQ(+app.m_RxProductionData.Serial, +third.Production.Serial);
        EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, +third.Setup.FailSafeTimeout);
        // Sent, its reply never came: it may not have been written.
        EXPECT_EQ(shell.notices, std::vector<StatusText>{{11215}});

        app.m_RxSetupData.WarningAccu = 4444;
        app.OnRxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] { return device.With([](sim::State& s) { return s.Rx.Setup.WarningAccu == 4444; }); }));
        EXPECT_EQ(device.With([](sim::State& s) { return +s.Rx.Setup.FailSafeTimeout; }), +third.Setup.FailSafeTimeout);
    }
}

// Another receiver takes the place of the one being written to, and the interface tells so
// late: the notice says that some of the changes may have reached the new receiver, which is
// read whole, so that the program shows what it holds.
TEST_F(Connected, AReceiverReplacedDuringAWriteIsNoticed) {
    Connect();
    device.AddFault({CMD_WRITE_TOKENS, 0, 1000, sim::Fault::Delay, 40});
    const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
    device.SwapDuringWrite(false, other, 0x7777, 1, 300);
    const uint32_t epoch = app.m_RxDeviceEpoch;
    for (auto& curve : app.m_RxSetupData.Curve) curve.Points[5] = static_cast<int16_t>(curve.Points[5] + 3);
    app.OnRxSetupChanged();
    shell.notices.clear();
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch; }));
    // The curves not yet sent are dropped, and that is said with the doubt, once, also when the
    // reply to the request under way comes after the report.
    EXPECT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending() && app.m_Comm.GetLinkState() == LINK_IDLE; }));
    EXPECT_EQ(shell.notices, std::vector<StatusText>{{11211}});
    EXPECT_EQ(app.RxSerialShown(), +other.Production.Serial);
    EXPECT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData); }));
}

// A receiver found to be another by its serial; the interface then tells, late, the ident of
// the one before, and only then the new receiver's own. The window keeps the receiver as it
// was read: it is not read whole again, no notice comes, and the edit made in between is
// written to it once.
TEST_F(Connected, AnIdentToldLateForAReceiverFoundByItsSerialChangesNothing) {
    Connect();
    constexpr uint64_t kIdent = 0x7301;
    const uint32_t before = app.m_RxDeviceEpoch;
    const uint64_t oldIdent = device.With([](sim::State& s) { return s.Info.RxIdent; });
    const sim::Unit second = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, kIdent); });
    ASSERT_TRUE(device.SwapUnit(false, second, 0, sim::Device::Swap::UnderTheOldIdent));
    ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != before; }));
    ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
    const uint32_t epoch = app.m_RxDeviceEpoch;
    shell.notices.clear();
    const size_t hardwareReads = RxReadsTold(BLOCK_HARDWARE), dynamicReads = RxRequests(CMD_GET_DYNAMIC_DATA);
    const size_t written = device.With([](sim::State& s) { return s.WrittenTokens.size(); });

    ASSERT_TRUE(device.SendLateIdent(false, oldIdent));
    app.m_RxSetupData.WarningAccu = 4321;
    app.OnRxSetupChanged();
    ASSERT_TRUE(device.TellIdent(false, kIdent));
    // Its own ident has it show its serial again; the edit reaches it.
    ASSERT_TRUE(PumpUntil([&] {
        return RxRequests(CMD_GET_DYNAMIC_DATA) > dynamicReads && app.m_Comm.IsLoaded(0x7E) && !app.m_Comm.IsRxWritePending() &&
               device.With([](sim::State& s) { return s.Rx.Setup.WarningAccu == 4321; });
    }));
    EXPECT_TRUE(app.m_bRxConnected);
    EXPECT_EQ(app.m_RxDeviceEpoch, epoch);
    EXPECT_EQ(app.m_Comm.DeviceEpoch(false), epoch);
    EXPECT_EQ(RxReadsTold(BLOCK_HARDWARE), hardwareReads);
    EXPECT_TRUE(shell.notices.empty());
    const auto tokens = device.With([](sim::State& s) { return s.WrittenTokens; });
    EXPECT_EQ(std::vector<uint16_t>(tokens.begin() + static_cast<ptrdiff_t>(written), tokens.end()), std::vector<uint16_t>{0x0020});
    EXPECT_EQ(app.RxSerialShown(), +second.Production.Serial);
}

// File > Open, agreed to, and another receiver in the place of the connected one before the
// model's settings were written to it. A model saved from that receiver changed nothing on it,
// so nothing is told as not written; a model of another receiver is. The new receiver is asked
// about either way.
TEST_F(Connected, AModelOpenedAsAnotherReceiverComesIsToldNotWrittenOnlyWhenItChangedSomething) {
    Connect();
    ASSERT_EQ(WriteModelFile(app, ModelPath("a.kst")), ModelFileStatus::Good);
    struct Case {
        const char* what;
        std::vector<StatusText> notices;
    };
    const Case cases[] = {
        {"saved from the receiver", {}},
        // The receiver now connected is the one that came in the case before.
        {"saved from another receiver", {{11207}}},
    };
    uint64_t ident = 0x7400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        WaitPastSwapReport();  // the notice is for edits not written, not for writes in doubt
        const uint32_t epoch = app.m_RxDeviceEpoch;
        const sim::Unit other = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
        shell.notices.clear();
        targets.asked = 0;
        targets.answers = {CONNECTFILE_TAKE_DEVICE};
        // The link's worker waits meanwhile: what the model hands on is not written before the swap.
        app.m_Comm.Lock();
        const bool opened = ReadModelFile(app, ModelPath("a.kst"), true) == ModelFileStatus::Good;
        events.OnModelOpenedOnReceiver();
        app.OnRxDynamicDataChanged();
        app.OnRxSetupChanged();
        const bool swapped = device.SwapUnit(false, other, ident, sim::Device::Swap::AtOnce) &&
                             PumpUntil([&] { return app.m_Comm.DeviceEpoch(false) != epoch; });
        app.m_Comm.Unlock();
        ASSERT_TRUE(opened);
        ASSERT_TRUE(swapped);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch; }));
        EXPECT_EQ(shell.notices, c.notices);
        EXPECT_EQ(targets.asked, 1);
        EXPECT_EQ(app.RxSerialShown(), +other.Production.Serial);
    }
}

// The interface names receivers late, told in every order against the answers to the serial
// reads that check them: a receiver is read whole once each time it comes, never again for an
// ident told late, and the edit made before the last ident is written once, to the receiver
// shown, with no notice that another took its place.
TEST_F(Connected, AnIdentToldLateCountsOnlyForTheReceiverItWasToldFor) {
    Connect();
    struct Receivers {
        sim::Unit b, c;
        uint64_t bIdent, cIdent;
    };
    // Another receiver in place of the one there, the interface naming the one before; then
    // until it is shown and past the time of a late report of the setup check's writes.
    auto come = [&](const sim::Unit& unit) {
        ASSERT_TRUE(device.SwapUnit(false, unit, 0, sim::Device::Swap::UnderTheOldIdent));
        ASSERT_TRUE(PumpUntil([&] {
            return app.m_bRxConnected && app.RxSerialShown() == unit.Production.Serial && app.m_Comm.IsLoaded(0x7E) &&
                   SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending();
        }));
        WaitPastSwapReport();
    };
    // The interface names this ident, and the serial read that checks it is answered.
    auto tell = [&](uint64_t ident) {
        const size_t reads = RxRequests(CMD_GET_DYNAMIC_DATA);
        ASSERT_TRUE(device.TellIdent(false, ident));
        ASSERT_TRUE(PumpUntil([&] {
            const int64_t there = device.With([](sim::State& s) { return +s.Rx.Production.Serial; });
            return RxRequests(CMD_GET_DYNAMIC_DATA) > reads && app.m_Comm.IsLoaded(0x7E) && app.m_bRxConnected &&
                   app.RxSerialShown() == there && !app.m_Comm.IsRxWritePending();
        }));
    };
    // The next read of the receiver's dynamic data finds what this step makes of the devices.
    auto onNextSerialRead = [&](std::function<void(sim::State&)> step) {
        device.SetHandler(sim::kRx, CMD_GET_DYNAMIC_DATA, [step](sim::State& s, const sim::Request&, std::vector<uint8_t>& reply) mutable {
            if (step) std::exchange(step, nullptr)(s);
            if (!s.Rx.Present) return false;
            const auto* bytes = reinterpret_cast<const uint8_t*>(&s.Rx.Dynamic);
            reply.assign(bytes, bytes + sizeof(DynamicData));
            return true;
        });
    };
    struct Case {
        const char* what;
        std::function<void(const Receivers&)> before;  // up to the user's edit
        bool endsWithC;                                // the receiver shown then; its ident is told after the edit
        std::vector<char> readWhole;                   // the receivers read whole, in order
    };
    const Case cases[] = {
        {"B's ident told during the serial read that checks it",
         [&](const Receivers& r) {
             onNextSerialRead([&, ident = r.bIdent](sim::State& s) {
                 s.Info.RxIdent = ident;
                 uint8_t info[sizeof(SystemInfo)];
                 WriteSystemInfo(s.Info, info);
                 device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, info, sizeof info);
             });
             come(r.b);
         },
         false, {'B'}},
        {"B's ident told, C answering the read that checks it",
         [&](const Receivers& r) {
             come(r.b);
             onNextSerialRead([c = r.c](sim::State& s) { s.Rx = c; });
             tell(r.bIdent);
         },
         true, {'B', 'C'}},
        {"A, then B while C is there, then C",
         [&](const Receivers& r) {
             come(r.b);
             come(r.c);
             tell(r.bIdent);
         },
         true, {'B', 'C'}},
        {"B, C, then B back told late",
         [&](const Receivers& r) {
             come(r.b);
             tell(r.bIdent);
             come(r.c);
             come(r.b);
             tell(r.cIdent);
         },
         false, {'B', 'C', 'B'}},
    };
    uint64_t ident = 0x7500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Receivers r;
        r.bIdent = ++ident;
        r.cIdent = ++ident;
        r.b = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, r.bIdent); });
        r.c = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, r.cIdent); });
        m_RxReadWhole.clear();
        shell.notices.clear();
        c.before(r);
        if (HasFatalFailure()) return;
        const sim::Unit& shown = c.endsWithC ? r.c : r.b;
        ASSERT_EQ(app.RxSerialShown(), +shown.Production.Serial);

        const uint32_t epoch = app.m_RxDeviceEpoch;
        device.With([](sim::State& s) {
            s.WrittenTokens.clear();
            s.Rx.WrittenTokens.clear();
        });
        app.m_RxSetupData.WarningAccu = 4321;
        app.OnRxSetupChanged();
        ASSERT_TRUE(device.TellIdent(false, c.endsWithC ? r.cIdent : r.bIdent));
        // Until the edit is written, or the receiver is taken for another.
        ASSERT_TRUE(PumpUntil([&] {
            return device.With([](sim::State& s) { return s.Rx.Setup.WarningAccu == 4321; }) || app.m_RxDeviceEpoch != epoch;
        }));
        ASSERT_TRUE(PumpUntil([&] {
            return app.m_bRxConnected && app.m_Comm.IsLoaded(0x7E) && !app.m_Comm.IsRxWritePending() &&
                   app.m_Comm.GetLinkState() == LINK_IDLE;
        }));

        std::vector<char> readWhole;
        for (const int64_t serial : m_RxReadWhole)
            readWhole.push_back(serial == r.b.Production.Serial ? 'B' : serial == r.c.Production.Serial ? 'C' : '?');
        EXPECT_EQ(readWhole, c.readWhole);
        EXPECT_EQ(app.m_RxDeviceEpoch, epoch);
        EXPECT_EQ(app.RxSerialShown(), +shown.Production.Serial);
        const sim::State now = device.With([](sim::State& s) { return s; });
        EXPECT_EQ(+now.Rx.Production.Serial, +shown.Production.Serial);
        EXPECT_EQ(now.WrittenTokens, std::vector<uint16_t>{0x0020});
        EXPECT_EQ(now.Rx.WrittenTokens, std::vector<uint16_t>{0x0020});
        EXPECT_EQ(+now.Rx.Setup.WarningAccu, 4321);
        EXPECT_TRUE(shell.notices.empty());
    }
}

namespace {

// Only events decide whether a write lies within the time the interface takes to report a swap.
class ConnectedLongReport : public Connected {
protected:
    ConnectedLongReport() : Connected(LongReport()) {}
    static LinkTiming LongReport() {
        LinkTiming timing = FastTiming();
        timing.SwapReportMs = 60000;
        return timing;
    }
};

}  // namespace

// Every curve of the receiver written, and then a gap after which another receiver is there:
// when it took the place of the one written to unseen, during the write, and acknowledged the
// rest of it, the notice says that some changes may have reached it; when the interface named
// the receiver written to after the write, before the gap, nothing is told.
TEST_F(ConnectedLongReport, AReceiverThatAcknowledgedAWriteUnseenIsToldAfterAGap) {
    Connect();
    struct Case {
        const char* what;
        bool unseen;  // else the receiver is named after the write, and the other comes in the gap
        std::vector<StatusText> notices;
    };
    const Case cases[] = {
        {"in its place unseen during the write", true, {{11209}}},
        {"named after the write, another in the gap", false, {}},
    };
    uint64_t ident = 0x7500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        const uint32_t epoch = app.m_RxDeviceEpoch;
        const sim::Unit other = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
        if (c.unseen) device.SwapSilentlyDuringWrite(false, other, 2);
        for (auto& curve : app.m_RxSetupData.Curve) curve.Points[5] = static_cast<int16_t>(curve.Points[5] + 3);
        app.OnRxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending(); }));
        if (c.unseen) {
            EXPECT_GT(device.With([](sim::State& s) { return s.Rx.WrittenTokens.size(); }), 0u);
        } else {
            ASSERT_TRUE(device.SendSystemInfo());
            device.ReplaceUnit(false, other, ident, false);
        }
        EXPECT_EQ(app.m_RxDeviceEpoch, epoch);
        shell.notices.clear();

        // The gap: the interface names the receiver there by its serial when it is back.
        device.SetUnitPresent(false, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        device.SetUnitPresent(false, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.RxSerialShown() == other.Production.Serial; }));
        EXPECT_EQ(shell.notices, c.notices);
    }
}

// A fail-safe setting stored by the receiver, whose replies are lost; the link sends it again.
// Another receiver comes: the setting sent may not have been written. A new value typed while
// the replies were awaited, never sent, is told as not written, and reaches no receiver.
TEST_F(Connected, AnEditWaitingBehindAnUnconfirmedWriteIsToldAsNotWritten) {
    Connect();
    struct Case {
        const char* what;
        uint16_t cmd;                          // the write that carries it
        std::function<void(int16_t)> type;     // the user's edit of the value
        bool typedAgain;                       // a new value typed while the replies are awaited
        int notice;
    };
    auto failSafeTimeout = [&](int16_t value) {
        app.m_RxSetupData.FailSafeTimeout = static_cast<uint16_t>(value);
        app.OnRxSetupChanged();
    };
    auto failSafeValue = [&](int16_t value) {
        app.m_RxDynamicData.FailSafeValues[3] = value;
        app.OnRxDynamicDataChanged();
    };
    const Case cases[] = {
        {"fail-safe time-out", CMD_WRITE_TOKENS, failSafeTimeout, false, 11215},
        {"fail-safe time-out, typed again", CMD_WRITE_TOKENS, failSafeTimeout, true, 11207},
        {"fail-safe value", CMD_SET_DYNAMIC_DATA, failSafeValue, false, 11215},
        {"fail-safe value, typed again", CMD_SET_DYNAMIC_DATA, failSafeValue, true, 11207},
    };
    uint64_t ident = 0x7600;
    int16_t value = 1200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        WaitPastSwapReport();  // no write of just before is in doubt
        const uint32_t epoch = app.m_RxDeviceEpoch;
        const sim::Unit other = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
        const size_t writes = RxRequests(c.cmd);
        device.AddFault({c.cmd, 0, 1000, sim::Fault::Corrupt});
        c.type(++value);
        // Sent, and sent again.
        ASSERT_TRUE(PumpUntil([&] { return RxRequests(c.cmd) >= writes + 2; }));
        shell.notices.clear();
        // The worker waits meanwhile: nothing typed now is sent before the other receiver comes.
        app.m_Comm.Lock();
        const size_t sent = RxRequests(c.cmd);
        if (c.typedAgain) c.type(++value);
        const bool swapped = device.SwapUnit(false, other, ident, sim::Device::Swap::AtOnce) &&
                             PumpUntil([&] { return app.m_Comm.DeviceEpoch(false) != epoch; });
        app.m_Comm.Unlock();
        device.ClearFaults();
        ASSERT_TRUE(swapped);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch && !app.m_Comm.IsRxWritePending(); }));
        EXPECT_EQ(shell.notices, std::vector<StatusText>{{c.notice}});
        EXPECT_EQ(RxRequests(c.cmd), sent);
    }
}

// Another receiver in the place of the one shown, found before an edit made on the data of the
// one shown reaches it: the window shows the receiver there, with its own serial, and the edit
// reaches no receiver. B tells no serial and the interface goes on naming A, whose place it took
// across an unplug; A then comes back without a gap, named as before. Or B takes A's place
// unseen, and after a gap the interface names A.
TEST_F(Connected, AnEditReachesOnlyTheReceiverItWasMadeOn) {
    Connect();
    const uint64_t aIdent = device.With([](sim::State& s) { return s.Info.RxIdent; });
    const sim::Unit a = device.With([](sim::State& s) { return s.Rx; });
    struct Case {
        const char* what;
        std::function<sim::Unit()> swap;  // the receiver there after it
    };
    const Case cases[] = {
        {"B without a serial, then A back without a gap",
         [&] {
             const sim::Unit b = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0); });
             const uint32_t epoch = app.m_RxDeviceEpoch;
             EXPECT_TRUE(device.SwapUnit(false, b, 0, sim::Device::Swap::UnderTheOldIdent));
             EXPECT_TRUE(PumpUntil([&] {
                 return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch && SameAsDevice(app.m_RxSetupData) &&
                        !app.m_Comm.IsRxWritePending();
             }));
             EXPECT_EQ(app.RxSerialShown(), 0);
             const uint64_t told = app.m_Comm.AsyncRecordsQueued();
             device.ReplaceUnit(false, a, aIdent, true);
             EXPECT_TRUE(PumpUntil([&] { return app.m_Comm.AsyncRecordsQueued() > told; }));
             return a;
         }},
        {"B in A's place unseen, a gap, A named",
         [&] {
             const sim::Unit b = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7701); });
             device.ReplaceUnit(false, b, aIdent, false);
             device.SetUnitPresent(false, false);
             EXPECT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
             device.With([&](sim::State& s) {
                 s.Rx.Present = true;
                 s.Info = sim::MakeSystemInfo(true, true, s.Info.TxIdent, aIdent);
             });
             const uint64_t told = app.m_Comm.AsyncRecordsQueued();
             EXPECT_TRUE(device.SendSystemInfo());
             EXPECT_TRUE(PumpUntil([&] { return app.m_Comm.AsyncRecordsQueued() > told; }));
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PumpUntil([&] { return SameAsDevice(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        WaitPastSwapReport();
        const uint16_t before = app.m_RxSetupData.WarningAccu;
        const sim::Unit there = c.swap();
        if (HasFailure()) return;
        // Made on the data of the receiver shown before.
        app.m_RxSetupData.WarningAccu = static_cast<uint16_t>(before + 7);
        app.OnRxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] {
            return app.m_bRxConnected && app.RxSerialShown() == there.Production.Serial && SameAsDevice(app.m_RxSetupData) &&
                   !app.m_Comm.IsRxWritePending();
        }));
        EXPECT_NE(device.With([](sim::State& s) { return +s.Rx.Setup.WarningAccu; }), before + 7);
    }
}
