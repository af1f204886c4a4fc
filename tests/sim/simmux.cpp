/*
 * Simulated MUX boards, reachable two ways, both sharing one MuxBus state. On their own
 * pseudo-terminal, MuxDevice::HandleFrame takes a whole frame and unpacks it into a MuxRequest. It
 * then runs any due user actions, takes the first matching fault rule and passes the request to
 * MuxBus::Answer, which logs it and answers under the bus mutex. The reply is then wrapped by
 * BuildMuxFrame and perhaps damaged. Tick sends the board count unasked after Started, and
 * AttachMuxBoards routes the same commands through the simulated receiver's handlers.
 */
#include "simmux.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>

#include "setup/crc16.h"
#include "setup/defaultsetup.h"
#include "setup/tokens.h"
#include "setup/tokentable.h"
#include "requestactions.h"

namespace sim {

namespace {

// The data starts at byte 9, behind the command (bytes 3–4) and the two board index bytes (7 and
// 8).
constexpr size_t kMuxHeader = 9;
// The 9 header bytes plus the 2 checksum bytes at the end, which HandleFrame leaves out of the
// data.
constexpr size_t kMuxOverhead = 11;
constexpr size_t kMaxMuxFrame = 281;

// The token ids the boards hold; both DefaultMuxState and RestoreFactorySetup touch only these in
// a board's setup.
constexpr uint16_t kMuxTokens[] = {0x0003, 0x0010, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                   0x2005, 0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015};
constexpr uint16_t kMuxCommands[] = {0x0100, 0x0101, 0x0102, 0x0110, 0x0111, 0x0120, 0x0121, 0x0130, 0x0131, 0x0150};

// The factory sensor lists of the boards other than the sensor board (0x300A), port by port.
struct FactorySensor {
    uint16_t MeasId;
    uint8_t Rate;
};
constexpr FactorySensor kCellMonitorSensors[] = {{0x5003, 0x03}, {0x7909, 0x03}, {0x7A09, 0x03}, {0x7B09, 0x03}};
constexpr FactorySensor kBasicBoardSensors[] = {{0x5003, 0x03}, {0x5103, 0x03}, {0x5203, 0x03}, {0x5303, 0x05},
                                                {0x5403, 0x03}, {0x5C03, 0x03}, {0x7C01, 0x03}, {0xEB0C, 0x06}};

template <size_t N>
void SetSensorList(SetupData& setup, const FactorySensor (&sensors)[N]) {
    setup.MuxSensorList.Count = static_cast<uint16_t>(N);
    // Entries past N are reset to 0xFFFF / 0xFF, so no entry of an earlier, longer list remains.
    for (size_t k = 0; k < std::size(setup.MuxSensorList.Entry); ++k) {
        setup.MuxSensorList.Entry[k].MeasId = k < N ? sensors[k].MeasId : 0xFFFF;
        setup.MuxSensorList.Entry[k].Option = k < N ? sensors[k].Rate : 0xFF;  // 0xFF: not in use
    }
}

// Little-endian, as the frames carry their words.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace

MuxState DefaultMuxState(uint8_t boardCount) {
    MuxState s;
    s.BoardCount = boardCount;
    for (size_t b = 0; b < s.Boards.size(); ++b) {
        MuxBoard& board = s.Boards[b];
        // Each board's firmware, hardware head byte and serial differ by its index. All four
        // boards are filled whatever boardCount says, so a later larger count finds boards ready.
        board.Firmware = static_cast<uint16_t>(0x0104 + b);
        board.Hardware.Head[0] = static_cast<uint8_t>(0xA0 + b);
        board.Hardware.DeviceType = 0x3014;
        board.Hardware.DigitalOutputs = 3;
        // The CRC is appended only after the fields are set, so it covers them.
        AppendCrc16(reinterpret_cast<uint8_t*>(&board.Hardware), sizeof board.Hardware);
        board.Production.Serial = 0x4D55580000000000ull + b;
        AppendCrc16(reinterpret_cast<uint8_t*>(&board.Production), sizeof board.Production);
        board.Setup = DefSetupdata();
        for (uint16_t id : kMuxTokens) {
            uint8_t bytes[128];
            // The byte pattern depends on the board index, so boards differ: for id 0x0003 and i 0
            // this gives 22 on board 0 and 27 on board 1.
            for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(id * 7 + i * 13 + b * 5 + 1);
            PutTokenData(board.Setup, id, bytes);
        }
        // A cell monitor's ports, at a rate of each board's own.
        FactorySensor sensors[std::size(kCellMonitorSensors)];
        std::copy(std::begin(kCellMonitorSensors), std::end(kCellMonitorSensors), sensors);
        // Board 0 gets rate 2, board 1 rate 3, and so on.
        for (FactorySensor& sensor : sensors) sensor.Rate = static_cast<uint8_t>(0x02 + b);
        SetSensorList(board.Setup, sensors);
        char16_t name[64] = {};
        const std::string text = "MUX board " + std::to_string(b);
        // The rest of name stays zero, so the text ends with zero characters in DevName.
        for (size_t i = 0; i < text.size(); ++i) name[i] = static_cast<char16_t>(text[i]);
        std::memcpy(board.Setup.DevName, name, sizeof name);
    }
    return s;
}

void RestoreFactorySetup(MuxBoard& board) {
    auto factory = std::make_unique<SetupData>(DefSetupdata());
    // Type 0x300A keeps the default image's own list; every other type except 0x3014 gets the
    // basic board's list.
    if (board.Hardware.DeviceType == 0x3014) SetSensorList(*factory, kCellMonitorSensors);
    else if (board.Hardware.DeviceType != 0x300A) SetSensorList(*factory, kBasicBoardSensors);
    // Only the MUX tokens are copied into the board. Its other setup fields are left as they were,
    // and the sensor list reaches the board only through these tokens.
    for (uint16_t id : kMuxTokens) {
        uint8_t bytes[128];
        TakeTokenData(*factory, id, bytes);
        PutTokenData(board.Setup, id, bytes);
    }
}

bool MuxBus::Answer(const MuxRequest& request, std::vector<uint8_t>& reply) {
    std::lock_guard lock(m_Mutex);
    // Every request is logged, even ones that get no answer.
    m_State.Requests.push_back(request);
    // The board count query is answered before the board index is checked, since it names no
    // board.
    if (request.Cmd == 0x0100) {
        reply.push_back(m_State.BoardCount);
        return true;
    }
    // An index past the reported count gets no answer even if the array holds that board: with
    // BoardCount 2, board 3 is unanswered.
    if (request.Board >= m_State.BoardCount || request.Board >= m_State.Boards.size()) return false;
    MuxBoard& board = m_State.Boards[request.Board];
    const std::vector<uint8_t>& data = request.Data;
    switch (request.Cmd) {
        // A restore and an update are acknowledged with an empty reply.
        case 0x0101:
            ++board.Restores;
            RestoreFactorySetup(board);
            return true;
        case 0x0102:
            ++board.Updates;
            return true;
        case 0x0120: {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&board.Hardware);
            reply.assign(bytes, bytes + sizeof board.Hardware);
            return true;
        }
        case 0x0121:
            // The write's success decides whether the empty acknowledgement is sent.
            return ReadMuxHardwareInfo(data.data(), data.size(), board.Hardware);
        case 0x0130: {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&board.Production);
            reply.assign(bytes, bytes + sizeof board.Production);
            return true;
        }
        case 0x0131:
            return ReadMuxProductionData(data.data(), data.size(), board.Production);
        case 0x0150:
            Put16(reply, board.Firmware);
            Put16(reply, board.Bootloader);
            return true;
        case 0x0110:
            return ReplyTokenRecords(board.Setup, data, reply);
        case 0x0111:
            // The data must hold at least the leading record count word. Every id taken is logged
            // with its board.
            if (data.size() < 2) return false;
            for (uint16_t id : PlaceTokenRecords(board.Setup, Get16(data.data()), data.data() + 2, data.size() - 2))
                m_State.WrittenTokens.emplace_back(request.Board, id);
            return true;
        default:
            return false;
    }
}

std::vector<uint8_t> BuildMuxFrame(uint8_t source, uint8_t dest, uint16_t cmd, uint8_t board, const uint8_t* data,
                                   size_t length) {
    // The link's frame with the board index twice in front of the data.
    std::vector<uint8_t> payload{board, board};
    payload.insert(payload.end(), data, data + length);
    return BuildFrame(source, dest, cmd, payload.data(), payload.size());
}

// Terminal is given the MUX frame's overhead and largest size, so it can split the byte stream
// into frames.
MuxDevice::MuxDevice(std::string linkPath, std::shared_ptr<MuxBus> bus)
    : Terminal(std::move(linkPath), kMuxOverhead, kMaxMuxFrame), m_Bus(std::move(bus)) {}

MuxDevice::~MuxDevice() { Unplug(); }

void MuxDevice::AddFault(const FaultRule& rule) {
    std::lock_guard lock(m_FaultMutex);
    m_Faults.push_back(rule);
}

void MuxDevice::ClearFaults() {
    std::lock_guard lock(m_FaultMutex);
    m_Faults.clear();
}

void MuxDevice::OnRequest(uint16_t cmd, uint8_t board, uint32_t skip, std::function<void(const MuxRequest&)> action) {
    std::lock_guard lock(m_FaultMutex);
    m_RequestActions.push_back({cmd, board, skip, std::move(action)});
}

bool MuxDevice::SendFrame(uint16_t cmd, uint8_t board, const uint8_t* data, size_t length) {
    const std::vector<uint8_t> frame = BuildMuxFrame(kMux, kPc, cmd, board, data, length);
    return SendRaw(frame.data(), frame.size());
}

// Resets the keep-alive timer as each plug starts, so the first Tick sends the board count at
// once.
void MuxDevice::Started() { m_NextKeepAlive = std::chrono::steady_clock::now(); }

void MuxDevice::Tick() {
    // The atomic is read once, so a concurrent SetKeepAlive cannot mix two values within one tick;
    // 0 turns the keep-alive off.
    const uint32_t keepAlive = m_KeepAliveMs;
    if (keepAlive == 0 || std::chrono::steady_clock::now() < m_NextKeepAlive) return;
    const uint8_t count = m_Bus->With([](MuxState& s) { return s.BoardCount; });
    SendFrame(0x1011, 0, &count, 1);
    // The next send is timed from after this one.
    m_NextKeepAlive = std::chrono::steady_clock::now() + std::chrono::milliseconds(keepAlive);
}

void MuxDevice::HandleFrame(int master, const uint8_t* frame, size_t length) {
    MuxRequest request;
    request.Cmd = Get16(frame + 3);
    request.Board = frame[7];
    // The data excludes the header and the two trailing checksum bytes.
    request.Data.assign(frame + kMuxHeader, frame + length - 2);
    request.FrameLength = length;

    std::vector<std::function<void(const MuxRequest&)>> actions;
    {
        std::lock_guard lock(m_FaultMutex);
        // Due actions are taken under the lock but run after it is released, since an action that
        // calls AddFault or OnRequest locks m_FaultMutex again. They run before any fault, so they
        // run even when the request then vanishes.
        actions = TakeDueActions(m_RequestActions,
                                 [&](const RequestAction& a) { return a.Cmd == request.Cmd && a.Board == request.Board; });
    }
    for (const auto& action : actions) action(request);

    FaultRule fault;
    bool faulted;
    {
        std::lock_guard lock(m_FaultMutex);
        faulted = TakeFault(m_Faults, request.Cmd, fault);
    }
    // Vanish leaves the request unlogged and unanswered.
    if (faulted && fault.Kind == Fault::Vanish) {
        Vanish();
        return;
    }
    std::vector<uint8_t> reply;
    if (faulted && fault.Kind == Fault::Drop) {
        // A dropped request is logged but never reaches Answer, so the boards' state is unchanged.
        m_Bus->With([&](MuxState& s) { s.Requests.push_back(request); });
        LostReplies().fetch_add(1, std::memory_order_release);
        return;
    }
    const bool answer = m_Bus->Answer(request, reply);
    // The lost reply is counted before any delay, so the count is already up while the link still
    // waits.
    if (!answer || (faulted && LosesReply(fault.Kind))) LostReplies().fetch_add(1, std::memory_order_release);
    if (!answer) return;
    // The sleep runs on the serving thread, so frames after this one wait too.
    if (faulted && (fault.Kind == Fault::Delay || fault.Kind == Fault::Late))
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.DelayMs));
    // WrongCommand answers 0x0150 with 0x0151.
    const uint16_t replyCmd = static_cast<uint16_t>(request.Cmd + (faulted && fault.Kind == Fault::WrongCommand ? 1 : 0));
    std::vector<uint8_t> bytes = BuildMuxFrame(kMux, kPc, replyCmd, request.Board, reply.data(), reply.size());
    if (faulted && fault.Kind == Fault::Corrupt) bytes.back() ^= 0x5A;
    // A 15-byte frame is cut to 7 bytes.
    if (faulted && fault.Kind == Fault::Truncate) bytes.resize(bytes.size() / 2);
    Reply(master, bytes);
}

void AttachMuxBoards(Device& device, std::shared_ptr<MuxBus> bus) {
    for (uint16_t cmd : kMuxCommands) {
        device.SetHandler(kMux, cmd, [bus](State& s, const Request& r, std::vector<uint8_t>& reply) {
            // Requests are answered only while the receiver is present. The data must hold the two
            // board bytes, even for the board count query.
            if (!s.Rx.Present || r.Data.size() < 2) return false;
            MuxRequest request;
            request.Cmd = r.Cmd;
            request.Board = r.Data[0];
            request.Data.assign(r.Data.begin() + 2, r.Data.end());
            // The length the same request would have as a MUX frame: with 4 data bytes (two board
            // bytes and 2 more), 4 + 9 gives 13, which is 11 overhead plus 2.
            request.FrameLength = r.Data.size() + 9;
            std::vector<uint8_t> data;
            if (!bus->Answer(request, data)) return false;
            reply = {request.Board, request.Board};
            reply.insert(reply.end(), data.begin(), data.end());
            return true;
        });
    }
}

}  // namespace sim
