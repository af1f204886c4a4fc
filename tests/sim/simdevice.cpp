/*
 * Simulates a device behind a serial link for tests. Device takes a frame and splits it into
 * destination, command and data. It then runs the actions a test hung on that request, applies any
 * armed fault rule, and answers from a State that holds two Units, Rx and Tx, plus the SystemInfo.
 * Replies are framed by BuildFrame. Tick sends periodic asynchronous records: system info after
 * gaps and late swaps, live values, status and sync progress. State, faults, handlers and armed
 * swaps are guarded by m_StateMutex. Answer, SwapOnWrite, GapOnWrite, SetPresentLocked and
 * ArmLateSwap expect the caller to hold it, and frames are always sent after it is released.
 */
#include "simdevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "link/asyncrecords.h"
#include "setup/defaultsetup.h"
#include "setup/tokens.h"
#include "setup/tokentable.h"
#include "requestactions.h"
#include "simrecords.h"

namespace sim {

namespace {

// A frame has 7 header bytes (0xEF, source, destination, a 16-bit command and a 16-bit length)
// followed by a 16-bit sum, 9 bytes in all.
constexpr size_t kOverhead = 9;  // header and sum
// The frame limit is the data limit plus the overhead: 270 + 9 = 279.
constexpr size_t kMaxFrame = 279;
constexpr size_t kMaxData = 270;

// Multi-byte values on the wire are little-endian: the bytes 0x34 0x12 read as 0x1234.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, static_cast<uint16_t>(x));
    Put16(v, static_cast<uint16_t>(x >> 16));
}

// Grows the vector by size and lets write serialize the record in place at the old end, so size
// must cover everything write stores.
template <typename T>
void PutRecord(std::vector<uint8_t>& v, const T& record, void (*write)(const T&, uint8_t*), size_t size) {
    const size_t at = v.size();
    v.resize(at + size);
    write(record, v.data() + at);
}

// Widens at most 63 ASCII characters into a zeroed 64-unit buffer, so the name always ends in a
// zero unit. All 64 units are copied, which clears whatever name was there before.
void SetName(SetupData& image, const char* name) {
    char16_t text[64] = {};
    for (size_t i = 0; name[i] && i < 63; ++i) text[i] = static_cast<char16_t>(name[i]);
    std::memcpy(image.DevName, text, sizeof text);
}

}  // namespace

// UsbDevice names the transmitter when it is present, otherwise the receiver, otherwise nothing.
// RadioLink is set only when both units are present, and the ident of a missing unit is zeroed.
SystemInfo MakeSystemInfo(bool tx, bool rx, uint64_t txIdent, uint64_t rxIdent) {
    SystemInfo info{};
    info.UsbDevice = tx ? kTx : rx ? kRx : 0;
    info.RadioLink = tx && rx ? 5 : 0;
    info.TxIdent = tx ? txIdent : 0;
    info.RxIdent = rx ? rxIdent : 0;
    info.Country = 1;
    return info;
}

// Starts from DefaultState, then resets both setups to their defaults, which discards the distinct
// per-token bytes DefaultState writes, and changes the device types.
State FreshKnownDevices() {
    State s = DefaultState();
    s.Rx.Hardware.DeviceType = 0xC012;
    s.Rx.Hardware.ServoCurves = 128;
    s.Tx.Hardware.DeviceType = 0xD013;
    for (Unit* unit : {&s.Rx, &s.Tx}) {
        unit->Setup = DefSetupdata();
        FillAllCurves(unit->Setup, DefServoCurve);
        unit->Setup.FailSafeTimeout = 650;
    }
    return s;
}

// Copies the unit but changes its serials, name, WarningAccu and FailSafeTimeout, so a test can
// tell the two units apart. The production serial is ident * 0x10001, so ident 3 gives 0x30003.
Unit OtherUnit(const Unit& unit, bool tx, uint64_t ident) {
    Unit other = unit;
    other.WrittenTokens.clear();  // it has received nothing yet
    other.Production.Serial = static_cast<int64_t>(ident * 0x10001);
    if (tx)
        other.Dynamic.TxSerial = static_cast<int64_t>(ident);
    else
        other.Dynamic.RxSerial = static_cast<int64_t>(ident);
    SetName(other.Setup, tx ? "Other transmitter" : "Other receiver");
    other.Setup.WarningAccu = static_cast<uint16_t>(other.Setup.WarningAccu + 200);
    other.Setup.FailSafeTimeout = static_cast<uint16_t>(other.Setup.FailSafeTimeout + 100);
    return other;
}

// Clears all three places a serial can be read from: production data, dynamic data and the ident
// in SystemInfo.
void TellNoSerial(State& state, bool tx) {
    Unit& unit = tx ? state.Tx : state.Rx;
    unit.Production.Serial = 0;
    if (tx) {
        unit.Dynamic.TxSerial = 0;
        state.Info.TxIdent = 0;
    } else {
        unit.Dynamic.RxSerial = 0;
        state.Info.RxIdent = 0;
    }
}

// Returns two asynchronous records keyed by command: a fixed-values record and a live status
// record with both its A and B parts filled.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> LongestLiveRecords() {
    FixedValues fixed;
    fixed.Time = 1767225599;  // 31.12.2025 23:59:59 UTC
    fixed.TxStatus = 0x100000 | 0x20;  // module present, modulation known
    fixed.Temperature = -20;
    fixed.Battery = 12600;
    fixed.Usb = 5120;
    fixed.Lqi[0] = fixed.Lqi[1] = 100;
    fixed.Rssi[0] = fixed.Rssi[1] = -76;  // -110 dBm
    LiveStatusValues live;
    live.HasA = live.HasB = true;
    live.A.Clock = 1767225599;
    live.A.Where = {2888227, -7054519, true, 666, 25234, 27000};  // 48.13712 N, 117.57532 W, 2523.4 m, 123.6 km/h
    live.A.Rssi[0] = live.A.Rssi[1] = -76;
    live.B.TotalCurrent = 12345;
    live.B.Battery[0] = live.B.Battery[1] = 12600;
    live.B.Usb = 5120;
    live.B.Lqi[0] = live.B.Lqi[1] = 100;
    live.B.Temperature = -20;
    return {{ASYNC_MEASVALUES_FIXED, BuildFixedRecord(fixed)}, {ASYNC_LIVE_STATUS, BuildLiveStatus(live)}};
}

State DefaultState() {
    State s;
    HardwareInfo rx{};
    rx.DeviceType = 0xC010;
    rx.Channels = 16;
    rx.Servos = 30;
    rx.ChannelsPerServo = 4;
    rx.GyrosPerServo = 2;
    rx.ServoCurves = 256;
    for (uint8_t& g : rx.GyroTypes) g = 1;
    rx.Has_GPS = 1;
    for (size_t i = 0; i < sizeof rx.Servomapping; ++i) rx.Servomapping[i] = static_cast<uint8_t>(i);
    s.Rx.Hardware = rx;

    HardwareInfo tx{};
    tx.DeviceType = 0xD002;
    tx.Channels = 16;
    tx.Servos = 16;
    tx.ChannelsPerServo = 1;
    s.Tx.Hardware = tx;

    s.Rx.Production.Serial = 0x0102030405060708;
    s.Tx.Production.Serial = 0x1112131415161718;
    s.Rx.Production.TxPowerDelta = -2;

    // Each unit starts from the default setup, default curves and default dynamic data before the
    // per-token bytes below overwrite it.
    for (Unit* u : {&s.Rx, &s.Tx}) {
        u->Setup = DefSetupdata();
        FillAllCurves(u->Setup, DefServoCurve);
        u->Dynamic = DefaultDynamicData();
    }
    // Every token of the device's list differs from the default, so that a token lost on the
    // way shows.
    for (auto [unit, ids] : {std::pair{&s.Rx, BuildRxTokenList(s.Rx.Hardware)}, std::pair{&s.Tx, BuildTxTokenList(s.Tx.Hardware)}}) {
        for (uint16_t id : ids) {
            uint8_t bytes[128];
            // Byte i of token id is id*7 + i*13 + 1, kept to 8 bits: for id 0x10 the first bytes
            // are 113, 126 and 139. The 128 bytes cover token 0x0003, whose size is 128.
            for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(id * 7 + i * 13 + 1);
            PutTokenData(unit->Setup, id, bytes);
        }
    }
    // These named fields are set after the token fill, so they override what the fill wrote into
    // them.
    SetName(s.Rx.Setup, "Sim receiver");
    SetName(s.Tx.Setup, "Sim transmitter");
    s.Rx.Setup.WarningAccu = 4800;
    s.Rx.Setup.ServoConfig[3].Failsafe = 1234;
    s.Rx.Setup.Curve[200].Mask = 0x00FF;
    s.Tx.Setup.WarningAccu = 3700;
    s.Rx.Dynamic.RxSerial = 0x2222;
    s.Tx.Dynamic.TxSerial = 0x1111;

    s.Rx.Firmware = 0x0210;
    s.Tx.Firmware = 0x0300;
    s.Tx.Ext = TxExtInfo{1, 0xABCDEF01, 0x1234, 7, 0x55667788, 0x0105};
    s.Info = MakeSystemInfo(true, true);
    return s;
}

// The length field counts the whole frame, so 4 data bytes give 13. The sum adds every byte before
// it and keeps the low 16 bits.
std::vector<uint8_t> BuildFrame(uint8_t source, uint8_t dest, uint16_t cmd, const uint8_t* data, size_t length) {
    std::vector<uint8_t> frame;
    frame.push_back(0xEF);
    frame.push_back(source);
    frame.push_back(dest);
    Put16(frame, cmd);
    Put16(frame, static_cast<uint16_t>(length + kOverhead));
    frame.insert(frame.end(), data, data + length);
    uint32_t sum = 0;
    for (uint8_t b : frame) sum += b;
    Put16(frame, static_cast<uint16_t>(sum));
    return frame;
}

// Terminal is given the frame overhead and the maximum frame size it should accept.
Device::Device(std::string linkPath, State state) : Terminal(std::move(linkPath), kOverhead, kMaxFrame), m_State(std::move(state)) {}

// The destructor unplugs the link.
Device::~Device() { Unplug(); }

// The request is a 16-bit count followed by 16-bit ids, and the count is clamped to the ids
// actually present: a count of 5 with 6 bytes yields 2 ids. The reply starts with a 16-bit zero. A
// record that is unknown (length 0) or would pass kMaxData is skipped, and a later, smaller record
// can still fit. The function returns false only when the request is shorter than 2 bytes.
bool ReplyTokenRecords(const SetupData& image, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply) {
    if (request.size() < 2) return false;
    const size_t count = std::min<size_t>(Get16(request.data()), (request.size() - 2) / 2);
    Put16(reply, 0);
    for (size_t i = 0; i < count; ++i) {
        uint8_t record[160];
        const size_t n = BuildWireTokenRecord(image, Get16(&request[2 + 2 * i]), record, sizeof record);
        if (n == 0 || reply.size() + n > kMaxData) continue;
        reply.insert(reply.end(), record, record + n);
    }
    return true;
}

// SplitWireTokenRecords fills at most count slots. Each slot that was taken is placed into the
// image, and its id is returned in order.
std::vector<uint16_t> PlaceTokenRecords(SetupData& image, size_t count, const uint8_t* records, size_t length) {
    std::vector<SetupToken> slots(count);
    const size_t taken = SplitWireTokenRecords(records, length, slots.data(), count);
    std::vector<uint16_t> ids;
    for (size_t i = 0; i < taken; ++i) {
        PlaceTokenSlot(slots[i], image);
        ids.push_back(slots[i].ID);
    }
    return ids;
}

// Only Delay still counts as a delivered reply. Late sleeps too, but it is counted as lost.
bool LosesReply(Fault kind) { return kind != Fault::Delay; }

// Rules whose UntilCmd equals this command expire first, whether they match or not. Cmd 0 matches
// any command. Each matching rule passed over with skips left loses one skip, and the search goes
// on to later rules. The first matching rule with no skips left is copied into hit, and it is
// removed once its Times count reaches zero.
bool TakeFault(std::vector<FaultRule>& rules, uint16_t cmd, FaultRule& hit) {
    std::erase_if(rules, [cmd](const FaultRule& rule) { return rule.UntilCmd != 0 && rule.UntilCmd == cmd; });
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        if (it->Cmd != 0 && it->Cmd != cmd) continue;
        if (it->Skip > 0) {
            --it->Skip;
            continue;
        }
        hit = *it;
        if (--it->Times == 0) rules.erase(it);
        return true;
    }
    return false;
}

void Device::AddFault(const FaultRule& rule) {
    std::lock_guard lock(m_StateMutex);
    m_Faults.push_back(rule);
}

void Device::ClearFaults() {
    std::lock_guard lock(m_StateMutex);
    m_Faults.clear();
}

void Device::SetHandler(uint8_t dest, uint16_t cmd, Handler handler) {
    std::lock_guard lock(m_StateMutex);
    // Handlers are keyed by destination and command. Answer tries the exact destination first and
    // then destination 0, which acts as a wildcard.
    m_Handlers[{dest, cmd}] = std::move(handler);
}

bool Device::SendFrame(uint8_t source, uint16_t cmd, const uint8_t* data, size_t length) {
    const std::vector<uint8_t> frame = BuildFrame(source, kPc, cmd, data, length);
    return SendRaw(frame.data(), frame.size());
}

// The data lies between the 7-byte header and the 2-byte sum.
void Device::HandleFrame(int master, const uint8_t* frame, size_t length) {
    Request request;
    request.Dest = frame[2];
    request.Cmd = Get16(frame + 3);
    request.Data.assign(frame + 7, frame + length - 2);

    std::vector<std::function<void(const Request&)>> actions;
    {
        std::lock_guard lock(m_StateMutex);
        // Actions are taken out under the lock but run after it is released, so an action may
        // itself call the Device methods that lock.
        actions = TakeDueActions(m_RequestActions,
                                 [&](const RequestAction& a) { return a.Dest == request.Dest && a.Cmd == request.Cmd; });
    }
    for (const auto& action : actions) action(request);

    std::vector<uint8_t> reply;
    uint16_t replyCmd = request.Cmd;
    bool faulted = false;
    FaultRule fault;
    bool answer;
    std::vector<SystemInfo> tellFirst;
    {
        std::lock_guard lock(m_StateMutex);
        // An armed swap happens before the request is answered, so the write lands on the new
        // unit. If the swap asks for it, its SystemInfo is sent ahead of the reply.
        if (SwapOnWrite(request)) tellFirst.push_back(m_State.Info);
        faulted = TakeFault(m_Faults, request.Cmd, fault);
        // A dropped request, or one the device vanished with, never reaches the device.
        const bool lost = faulted && (fault.Kind == Fault::Drop || fault.Kind == Fault::Vanish);
        // Drop and Vanish skip Answer entirely, so the state does not change. The other faults
        // only spoil a reply that has already been computed.
        answer = !lost && Answer(request, reply, replyCmd);
        request.Answered = answer;
        // Every request is recorded, lost ones included, with Answered telling whether a reply was
        // built.
        m_State.Requests.push_back(request);
        // This must run after the push: GapOnWrite takes the request count minus one as the count
        // before this write.
        GapOnWrite(request, tellFirst);
    }
    // Vanish returns before any system info or reply is sent.
    if (faulted && fault.Kind == Fault::Vanish) {
        Vanish();
        return;
    }
    for (const SystemInfo& told : tellFirst) {
        uint8_t info[sizeof(SystemInfo)];
        WriteSystemInfo(told, info);
        SendFrame(kUsb, ASYNC_SYSTEM_INFO, info, sizeof info);
    }
    // LostReplies counts requests with no answer and every fault kind except Delay.
    if (!answer || (faulted && LosesReply(fault.Kind))) LostReplies().fetch_add(1, std::memory_order_release);
    if (!answer) return;
    if (faulted && (fault.Kind == Fault::Delay || fault.Kind == Fault::Late))
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.DelayMs));
    if (faulted && fault.Kind == Fault::WrongCommand) ++replyCmd;
    std::vector<uint8_t> bytes = BuildFrame(request.Dest, kPc, replyCmd, reply.data(), reply.size());
    // Flipping bits in the last byte, the high byte of the sum, spoils the checksum.
    if (faulted && fault.Kind == Fault::Corrupt) bytes.back() ^= 0x5A;
    if (faulted && fault.Kind == Fault::Truncate) bytes.resize(bytes.size() / 2);
    Reply(master, bytes);
}

bool Device::Answer(const Request& request, std::vector<uint8_t>& reply, uint16_t& replyCmd) {
    // An exact-destination handler wins over a wildcard one, and the handler's result decides
    // whether the device answers at all.
    for (uint8_t dest : {request.Dest, uint8_t{0}}) {
        if (auto it = m_Handlers.find({dest, request.Cmd}); it != m_Handlers.end())
            return it->second(m_State, request, reply);
    }
    const std::vector<uint8_t>& data = request.Data;
    if (request.Cmd == 0x0100) {
        // System info is answered only at the USB address.
        if (request.Dest != kUsb) return false;
        PutRecord(reply, m_State.Info, WriteSystemInfo, sizeof(SystemInfo));
        return true;
    }
    Unit* unit = request.Dest == kTx ? &m_State.Tx : request.Dest == kRx ? &m_State.Rx : nullptr;
    // A request to an address other than Tx or Rx, or to an absent unit, gets no answer.
    if (!unit || !unit->Present) return false;
    switch (request.Cmd) {
        case 0x0120:
            PutRecord(reply, unit->Hardware, WriteHardwareInfo, sizeof(HardwareInfo));
            return true;
        case 0x0121:
            return ReadHardwareInfo(data.data(), data.size(), unit->Hardware);
        case 0x0130:
            PutRecord(reply, unit->Production, WriteProductionData, sizeof(ProductionData));
            return true;
        case 0x0131:
            return ReadProductionData(data.data(), data.size(), unit->Production);
        case 0x0140: {
            // The dynamic data is sent and received as raw host-layout bytes, not through a record
            // writer.
            const auto* bytes = reinterpret_cast<const uint8_t*>(&unit->Dynamic);
            reply.assign(bytes, bytes + sizeof(DynamicData));
            return true;
        }
        case 0x0141:
            if (data.size() < sizeof(DynamicData)) return false;
            std::memcpy(&unit->Dynamic, data.data(), sizeof(DynamicData));
            return true;
        case 0x0150:
            Put16(reply, unit->Firmware);
            Put16(reply, unit->Bootloader);
            return true;
        case 0x0170:
            if (unit != &m_State.Tx) return false;
            PutRecord(reply, unit->Ext, WriteTxExtInfo, kTxExtInfoWireSize);
            return true;
        case 0x0350:
            if (data.size() < 4) return false;
            unit->Clock = Get32(data.data());
            // The clock write is answered under command 0x0351, echoing the stored clock.
            replyCmd = 0x0351;
            Put32(reply, unit->Clock);
            return true;
        case 0x0110:
            return ReplyTokenRecords(unit->Setup, data, reply);
        case 0x0111:
            if (data.size() < 4) return false;
            // The first 16 bits are the record count. Bytes 2 and 3 are skipped, and the records
            // start at byte 4. Placed ids are logged both on the state and on the unit.
            for (uint16_t id : PlaceTokenRecords(unit->Setup, Get16(data.data()), data.data() + 4, data.size() - 4)) {
                m_State.WrittenTokens.push_back(id);
                unit->WrittenTokens.push_back(id);
            }
            return true;
        case 0x0380:
            if (unit != &m_State.Rx) return false;
            Put16(reply, unit->BatteryTest[0]);
            Put16(reply, unit->BatteryTest[1]);
            return true;
        case 0x0101:
            unit->Setup = DefSetupdata();
            FillAllCurves(unit->Setup, DefServoCurve);
            // A factory reset restores the default setup and curves and counts the reset.
            ++unit->FactoryResets;
            return true;
        case 0x0142:
            if (unit != &m_State.Tx) return false;
            // The 64-bit partner serial goes out as its low 32 bits, then its high 32 bits.
            Put32(reply, static_cast<uint32_t>(unit->PartnerSerial));
            Put32(reply, static_cast<uint32_t>(unit->PartnerSerial >> 32));
            return true;
        case 0x0143:
            if (unit != &m_State.Tx || data.size() < 8) return false;
            unit->PartnerSerial = Get32(data.data()) | (static_cast<uint64_t>(Get32(data.data() + 4)) << 32);
            return true;
        case 0x0006:
            if (data.size() < 2) return false;
            // The first 16 bits are an action code and the rest is its payload. The reply is
            // always the unit's ActionResult.
            unit->Actions.push_back({Get16(data.data()), std::vector<uint8_t>(data.begin() + 2, data.end())});
            Put16(reply, unit->ActionResult);
            return true;
        case 0x0390:
            // A sync start is refused unless the test set Sync.Accept.
            if (unit != &m_State.Rx || data.size() < 4 || !unit->Sync.Accept) return false;
            unit->Sync.Type = Get32(data.data());
            unit->Sync.Running = true;
            ++unit->Sync.Starts;
            unit->Sync.Started = std::chrono::steady_clock::now();
            // Clearing LastReport makes the next Tick report progress at once.
            unit->Sync.LastReport = {};
            return true;
        case 0x0391:
            if (unit != &m_State.Rx) return false;
            if (unit->Sync.Running) {
                // Only an abort of a running sync is counted, and only that case asks Tick to send
                // the idle status.
                ++unit->Sync.Aborts;
                unit->Sync.ReportIdle = true;
            }
            unit->Sync.Running = false;
            return true;
        case 0x0160:
            if (unit != &m_State.Tx || data.empty()) return false;
            unit->ScanMode = data[0];
            reply.push_back(unit->ScanMode);
            return true;
        case 0x0161:
            if (unit != &m_State.Tx) return false;
            ++unit->MinMaxClears;
            return true;
        case 0x0171: {
            if (unit != &m_State.Tx) return false;
            // The first text in a field of 9 bytes, the second after it, each zero-terminated.
            reply.assign(9, 0);
            // The first text is cut to 8 characters inside a zeroed 9-byte field, so it always
            // ends in a zero. The second follows in full plus a zero: "ABC" and "XY" give 12
            // bytes.
            std::memcpy(reply.data(), unit->ModuleTexts[0].data(), std::min<size_t>(unit->ModuleTexts[0].size(), 8));
            reply.insert(reply.end(), unit->ModuleTexts[1].begin(), unit->ModuleTexts[1].end());
            reply.push_back(0);
            return true;
        }
        default:
            return false;
    }
}

bool Device::SendSystemInfo() {
    uint8_t info[sizeof(SystemInfo)];
    With([&](State& s) { WriteSystemInfo(s.Info, info); });
    return SendFrame(kUsb, ASYNC_SYSTEM_INFO, info, sizeof info);
}

bool Device::SendLateIdent(bool tx, uint64_t ident) {
    // The ident goes into the frame only and is never stored in the state.
    SystemInfo late = With([](State& s) { return s.Info; });
    (tx ? late.TxIdent : late.RxIdent) = ident;
    uint8_t info[sizeof(SystemInfo)];
    WriteSystemInfo(late, info);
    return SendFrame(kUsb, ASYNC_SYSTEM_INFO, info, sizeof info);
}

bool Device::TellIdent(bool tx, uint64_t ident) {
    // The ident is stored first, so this and later system info frames carry it.
    With([&](State& s) { (tx ? s.Info.TxIdent : s.Info.RxIdent) = ident; });
    return SendSystemInfo();
}

void Device::ReplaceUnit(bool tx, const Unit& unit, uint64_t ident, bool announce) {
    With([&](State& s) {
        (tx ? s.Tx : s.Rx) = unit;
        (tx ? s.Info.TxIdent : s.Info.RxIdent) = unit.Present ? ident : 0;
    });
    if (announce) SendSystemInfo();
}

// The caller holds the lock. Info is rebuilt from presence. A nonzero ident already in Info is
// kept, and otherwise the dynamic serial is used, so after TellNoSerial the ident stays 0.
void Device::SetPresentLocked(bool tx, bool present) {
    State& s = m_State;
    Unit& unit = tx ? s.Tx : s.Rx;
    unit.Present = present;
    // Behind the USB interface: the radio link carries both or the one on USB alone.
    const bool txThere = s.Tx.Present, rxThere = s.Rx.Present;
    const uint64_t txIdent = s.Info.TxIdent ? s.Info.TxIdent : static_cast<uint64_t>(s.Tx.Dynamic.TxSerial);
    const uint64_t rxIdent = s.Info.RxIdent ? s.Info.RxIdent : static_cast<uint64_t>(s.Rx.Dynamic.RxSerial);
    s.Info = MakeSystemInfo(txThere, rxThere, txIdent, rxIdent);
}

void Device::SetUnitPresent(bool tx, bool present) {
    {
        std::lock_guard lock(m_StateMutex);
        SetPresentLocked(tx, present);
    }
    SendSystemInfo();
}

bool Device::SwapUnit(bool tx, const Unit& unit, uint64_t ident, Swap way) {
    using namespace std::chrono_literals;
    switch (way) {
        case Swap::AtOnce:
            // AtOnce replaces the unit and announces it in one frame.
            ReplaceUnit(tx, unit, ident, true);
            return true;
        case Swap::AfterAGap:
            // AfterAGap announces the unit as gone, waits, swaps it in silently, then announces it
            // present. SetPresentLocked keeps the nonzero ident ReplaceUnit stored.
            SetUnitPresent(tx, false);
            std::this_thread::sleep_for(100ms);
            ReplaceUnit(tx, unit, ident, false);
            SetUnitPresent(tx, true);
            return true;
        case Swap::AcrossAnUnplug:
            // The replacement happens while unplugged, so the first frames after Plug already show
            // the new unit.
            Unplug();
            std::this_thread::sleep_for(100ms);
            ReplaceUnit(tx, unit, ident, false);
            return Plug();
        case Swap::UnderTheOldIdent: {
            // The new unit keeps the ident of the one it replaces, with no wait between unplug and
            // plug.
            const uint64_t old = With([&](State& s) { return tx ? s.Info.TxIdent : s.Info.RxIdent; });
            Unplug();
            ReplaceUnit(tx, unit, old, false);
            return Plug();
        }
    }
    return false;
}

// The caller holds the lock. All earlier swap state is reset before the new swap is armed.
void Device::ArmLateSwap(bool tx, const Unit& unit, uint64_t ident, uint32_t writesBefore, uint32_t reportAfterMs,
                         bool silent) {
    m_LateSwap = LateSwap{};
    m_LateSwap.Armed = true;
    m_LateSwap.Silent = silent;
    m_LateSwap.Tx = tx;
    m_LateSwap.Next = unit;
    m_LateSwap.Ident = ident;
    m_LateSwap.WritesBefore = writesBefore;
    m_LateSwap.ReportAfterMs = reportAfterMs;
}

void Device::SwapDuringWrite(bool tx, const Unit& unit, uint64_t ident, uint32_t writesBefore, uint32_t reportAfterMs) {
    std::lock_guard lock(m_StateMutex);
    ArmLateSwap(tx, unit, ident, writesBefore, reportAfterMs, false);
}

void Device::SwapSilentlyDuringWrite(bool tx, const Unit& unit, uint32_t writesBefore) {
    std::lock_guard lock(m_StateMutex);
    // A silent swap keeps the current ident, so nothing in the system info changes.
    ArmLateSwap(tx, unit, tx ? m_State.Info.TxIdent : m_State.Info.RxIdent, writesBefore, 0, true);
}

void Device::NameDuringWrite(bool tx, uint64_t ident, uint32_t writesBefore, const Unit* unit) {
    std::lock_guard lock(m_StateMutex);
    m_LateSwap = LateSwap{};
    m_LateSwap.Armed = true;
    m_LateSwap.TellAtOnce = true;
    m_LateSwap.Tx = tx;
    // Without a unit, only the ident changes on the triggering write.
    if (unit) m_LateSwap.Next = *unit;
    m_LateSwap.Ident = ident;
    m_LateSwap.WritesBefore = writesBefore;
}

void Device::GapDuringWrite(bool tx, uint32_t writesBefore, uint32_t gapMs, std::optional<Fault> serialRead) {
    std::lock_guard lock(m_StateMutex);
    m_Gap = WriteGap{};
    m_Gap.Armed = true;
    m_Gap.Tx = tx;
    m_Gap.WritesBefore = writesBefore;
    m_Gap.GapMs = gapMs;
    m_Gap.SerialRead = serialRead;
}

// The action runs on the matching request after skip earlier matches have passed.
void Device::OnRequest(uint8_t dest, uint16_t cmd, uint32_t skip, std::function<void(const Request&)> action) {
    std::lock_guard lock(m_StateMutex);
    m_RequestActions.push_back({dest, cmd, skip, std::move(action)});
}

size_t Device::RequestsAtLateReport() {
    std::lock_guard lock(m_StateMutex);
    return m_LateSwap.RequestsAtReport;
}

size_t Device::RequestsBeforeWriteEvent() {
    std::lock_guard lock(m_StateMutex);
    return m_LateSwap.RequestsBefore;
}

bool Device::SwapOnWrite(const Request& request) {
    LateSwap& swap = m_LateSwap;
    // A write is any of these four commands, and only writes to the armed unit count. WritesBefore
    // matching writes pass first, and the swap happens on the next one.
    const bool write = request.Cmd == 0x0111 || request.Cmd == 0x0141 || request.Cmd == 0x0121 || request.Cmd == 0x0131;
    if (!swap.Armed || !write || request.Dest != (swap.Tx ? kTx : kRx)) return false;
    if (swap.WritesBefore > 0) {
        --swap.WritesBefore;
        return false;
    }
    if (swap.Next) (swap.Tx ? m_State.Tx : m_State.Rx) = *swap.Next;
    (swap.Tx ? m_State.Info.TxIdent : m_State.Info.RxIdent) = swap.Ident;
    swap.Armed = false;
    // The current request is not yet logged, so this is the number of requests before it.
    swap.RequestsBefore = m_State.Requests.size();
    // TellAtOnce returns true so that HandleFrame sends system info before the reply. Silent swaps
    // send none. Otherwise Tick reports once ReportAfterMs has passed since SwappedAt.
    if (swap.TellAtOnce) return true;
    if (swap.Silent) return false;
    swap.Reported = false;
    swap.SwappedAt = std::chrono::steady_clock::now();
    return false;
}

void Device::GapOnWrite(const Request& request, std::vector<SystemInfo>& told) {
    WriteGap& gap = m_Gap;
    // Only token writes, 0x0111, to the armed unit can trigger the gap.
    if (!gap.Armed || request.Cmd != 0x0111 || request.Dest != (gap.Tx ? kTx : kRx)) return;
    if (gap.WritesBefore > 0) {
        --gap.WritesBefore;
        return;
    }
    gap.Armed = false;
    m_LateSwap.RequestsBefore = m_State.Requests.size() - 1;
    SetPresentLocked(gap.Tx, false);
    // The absence is queued for HandleFrame to send before the reply. When the gap has a length,
    // Tick brings the unit back at BackAt.
    told.push_back(m_State.Info);
    gap.Away = true;
    gap.BackAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(gap.GapMs);
    if (gap.GapMs > 0) return;
    gap.Away = false;
    SetPresentLocked(gap.Tx, true);
    told.push_back(m_State.Info);
    // A zero-length gap brings the unit back at once. When SerialRead is given, it also adds a
    // rule of that fault kind for the serial read, 0x0140.
    if (gap.SerialRead) m_Faults.push_back({0x0140, 0, 1, *gap.SerialRead});
}

// Tick collects every due record under the lock and sends them only after releasing it.
void Device::Tick() {
    using namespace std::chrono;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
    {
        std::lock_guard lock(m_StateMutex);
        if (m_Gap.Away && steady_clock::now() >= m_Gap.BackAt) {
            m_Gap.Away = false;
            SetPresentLocked(m_Gap.Tx, true);
            // The unit returns after the gap with the same serial-read fault as in GapOnWrite, and
            // one system info frame is sent.
            if (m_Gap.SerialRead) m_Faults.push_back({0x0140, 0, 1, *m_Gap.SerialRead});
            std::vector<uint8_t> info(sizeof(SystemInfo));
            WriteSystemInfo(m_State.Info, info.data());
            out.push_back({ASYNC_SYSTEM_INFO, std::move(info)});
        }
        // A late swap is reported once, and the request count is noted at that moment for
        // RequestsAtLateReport.
        if (!m_LateSwap.Reported && steady_clock::now() - m_LateSwap.SwappedAt >= milliseconds(m_LateSwap.ReportAfterMs)) {
            m_LateSwap.Reported = true;
            m_LateSwap.RequestsAtReport = m_State.Requests.size();
            std::vector<uint8_t> info(sizeof(SystemInfo));
            WriteSystemInfo(m_State.Info, info.data());
            out.push_back({ASYNC_SYSTEM_INFO, std::move(info)});
        }
        Unit& rx = m_State.Rx;
        Unit::SyncRun& run = rx.Sync;
        const auto now = steady_clock::now();
        if (m_State.LiveEveryMs && now - m_State.LastLive >= milliseconds(m_State.LiveEveryMs)) {
            m_State.LastLive = now;
            // The Live records the test stored are resent as a block every LiveEveryMs.
            out.insert(out.end(), m_State.Live.begin(), m_State.Live.end());
        }
        Unit& tx = m_State.Tx;
        if (tx.StatusEveryMs && tx.Present && now - tx.LastStatus >= milliseconds(tx.StatusEveryMs)) {
            tx.LastStatus = now;
            FixedValues values;
            values.TxStatus = tx.StatusWord;
            out.push_back({ASYNC_MEASVALUES_FIXED, BuildFixedRecord(values)});
            if (tx.SendsStatusByte)
                out.push_back({ASYNC_MEASVALUES, BuildValueList({Value(0xF101, (tx.StatusWord & 0xFE) | (tx.ScanMode & 1))})});
        }
        if (run.Running) {
            const auto elapsed = duration_cast<milliseconds>(now - run.Started).count();
            LiveStatusValues status;
            status.HasA = status.HasC = status.HasE = true;
            // A DurationMs of 0 finishes the run on the first Tick after the start.
            if (elapsed >= run.DurationMs) {
                run.Running = false;
                ++run.Completed;
                // The members of the group get curves of their own.
                for (int s = 0; s < 30; ++s) {
                    const ServoConfig& config = rx.Setup.ServoConfig[s];
                    // A servo takes part only when its top two flag bits are 01 and its low nibble
                    // equals the run type. Its curve comes from its first input and must be in the
                    // range 0 to 255.
                    if ((config.Flags & 0xC0) != 0x40 || (config.Flags & 0x0F) != run.Type) continue;
                    const int16_t curve = config.Input[0].Curve;
                    if (curve < 0 || curve >= 256) continue;
                    // The points run from -1017 at i = 0, through 7 at i = 16, to 1031 at i = 32.
                    for (int i = 0; i < 33; ++i) rx.Setup.Curve[curve].Points[i] = int16_t((128 * i - 2048) / 2 + 7);
                    rx.Setup.Curve[curve].Mask = 0x01010101;
                }
                status.A.Status = run.ErrorBits;
                status.E.SyncProgress = 100;
                out.push_back({ASYNC_LIVE_STATUS, BuildLiveStatus(status)});
                // After a run completes, 10 system info frames follow, at least 300 ms apart.
                run.InfoToSend = 10;
                run.LastReport = now;
            } else if (now - run.LastReport >= milliseconds(100)) {
                status.A.Status = 0x800000;
                // Progress is elapsed time as a percentage of the duration, with a zero duration
                // guarded: 250 ms of 1000 gives 25. It is reported at most every 100 ms.
                status.E.SyncProgress = uint8_t(elapsed * 100 / std::max<uint32_t>(run.DurationMs, 1));
                out.push_back({ASYNC_LIVE_STATUS, BuildLiveStatus(status)});
                run.LastReport = now;
            }
        } else if (run.ReportIdle) {
            // An aborted run: the status no longer reports it.
            run.ReportIdle = false;
            LiveStatusValues status;
            status.HasA = status.HasC = true;
            out.push_back({ASYNC_LIVE_STATUS, BuildLiveStatus(status)});
        } else if (run.InfoToSend > 0 && now - run.LastReport >= milliseconds(300)) {
            --run.InfoToSend;
            run.LastReport = now;
            std::vector<uint8_t> info(sizeof(SystemInfo));
            WriteSystemInfo(m_State.Info, info.data());
            out.push_back({ASYNC_SYSTEM_INFO, std::move(info)});
        }
    }
    // Records go out in the order they were collected, all from the USB address.
    for (const auto& [cmd, bytes] : out) SendFrame(kUsb, cmd, bytes.data(), bytes.size());
}

}  // namespace sim
