// A simulated USB interface with a transmitter and a receiver behind it, on the far side of
// a pseudo-terminal. It answers the link's requests from the records and setup images it
// holds, sends unsolicited records, and can drop, corrupt, delay and truncate its replies or
// vanish in the middle of a transfer. The link finds it through a symlink that Plug points
// at a fresh pseudo-terminal and Unplug removes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/pccomm.h"
#include "setup/devicerecords.h"
#include "setup/setupdata.h"
#include "simterminal.h"

namespace sim {

// The link's time constants shortened for tests against the simulated devices.
inline LinkTiming FastLinkTiming() {
    LinkTiming t;
    t.IdleSleepMs = 10;
    t.ConnectCycles = 2;
    t.WriteHoldMs = 50;
    t.ReplyTimeoutPercent = 50;  // 250 ms for a 500-ms reply, 1.25 s for the first token try
    t.ReaderPollMs = 5;
    t.FrameTimeoutMs = 200;  // a reader held up by a loaded machine must not drop frames
    t.SwapReportMs = 500;    // the simulated interface reports a swap late by 0.3 s at most
    // Only what the device leaves unanswered times out: on a loaded machine a reply may take
    // longer than the shortened time-outs.
    t.LostReplies.Count = &LostReplies();
    return t;
}

// Bus addresses, as the devices use them.
constexpr uint8_t kPc = 1, kRx = 2, kTx = 3, kUsb = 4;

// One device behind the USB interface.
struct Unit {
    bool Present = true;  // an absent device answers nothing
    HardwareInfo Hardware{};
    ProductionData Production{};
    SetupData Setup{};
    DynamicData Dynamic{};  // kept as last written, its serial too, across unplugs
    uint16_t Firmware = 0x0300;
    uint16_t Bootloader = 0x0102;
    TxExtInfo Ext{};
    uint32_t Clock = 0;  // last time set by the PC
    std::vector<uint16_t> WrittenTokens;  // ids of every token record it received, in order

    // Answers of the pages' commands, with what the device keeps of them.
    struct Action {
        uint16_t Code = 0;
        std::vector<uint8_t> Payload;
    };
    uint16_t BatteryTest[2] = {0x8000, 0x8000};  // 0x0380 (receiver): the two results, 0x8000 = none
    uint64_t PartnerSerial = 0;                  // 0x0142 reads it, 0x0143 stores it (transmitter)
    uint16_t ActionResult = 1;                   // 0x0006's reply word; 0 reports a failure
    std::vector<Action> Actions;                 // every 0x0006 received, in order
    int FactoryResets = 0;                       // 0x0101: the setup image is the default again
    std::string ModuleTexts[2] = {"BT 1.04", "SPP"};  // 0x0171 (transmitter): the module's texts

    // Servo synchronisation (receiver): 0x0390 starts a run of the type it carries, 0x0391
    // ends it. While it lasts, live status reports bit 23 and the progress; at its end the
    // members' curves are changed, the status reports ErrorBits, and system info follows.
    struct SyncRun {
        bool Accept = true;        // false: 0x0390 is left unanswered
        bool Running = false;
        uint32_t Type = 0;         // of the last 0x0390
        uint32_t DurationMs = 600;
        uint32_t ErrorBits = 0;    // status bits 27 and 28 reported after the run
        int Starts = 0, Aborts = 0, Completed = 0;
        std::chrono::steady_clock::time_point Started, LastReport;
        int InfoToSend = 0;        // system info records still to send after a run
        bool ReportIdle = false;   // an aborted run's last status is still to send
    } Sync;
    uint8_t ScanMode = 0;   // 0x0160 (transmitter) keeps the mode asked for and echoes it
    // The transmitter's live values as it sends them on its own: every StatusEveryMs (0: never)
    // a fixed record with this status word.
    uint32_t StatusWord = 0;
    uint32_t StatusEveryMs = 0;
    // With it, a value list with the status's low byte (0xF101) follows each status, its bit 0
    // the scan mode the transmitter keeps.
    bool SendsStatusByte = false;
    std::chrono::steady_clock::time_point LastStatus;
    int MinMaxClears = 0;   // 0x0161 (transmitter): maximum spectra cleared
};

struct Request {
    uint8_t Dest = 0;
    uint16_t Cmd = 0;
    std::vector<uint8_t> Data;
    bool Answered = false;
};

struct State {
    Unit Tx;
    Unit Rx;
    SystemInfo Info{};
    std::vector<Request> Requests;
    std::vector<uint16_t> WrittenTokens;  // ids of every token record received, in order
    // Live records (code, payload) that the USB interface sends on its own, all of them every
    // LiveEveryMs (0: never), as devices in use do.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Live;
    uint32_t LiveEveryMs = 0;
    std::chrono::steady_clock::time_point LastLive;
};

// Live records of a transmitter and receiver in use whose values give their longest texts:
// a module present with an 8-character version, a GPS position with three-digit longitude,
// four-digit altitude and three-digit speed, the weakest signals and the coldest readings.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> LongestLiveRecords();

enum class Fault {
    Drop,      // the request is lost on its way: not carried out, no reply
    Corrupt,   // reply with a wrong checksum
    Delay,     // reply after DelayMs
    Truncate,  // only the first half of the reply
    Vanish,    // unplug at once, before carrying out the request
    WrongCommand,  // the reply carries the request's code + 1
    Late,      // reply after DelayMs, meant to come after the link has given up
};

struct FaultRule {
    uint16_t Cmd = 0;    // 0: any request
    uint32_t Skip = 0;   // matching requests let through first
    uint32_t Times = 1;  // matching requests hit after that
    Fault Kind = Fault::Drop;
    uint32_t DelayMs = 0;
    uint16_t UntilCmd = 0;  // non-zero: the rule ends as a request of this code arrives
};

// A reply of our own for a request; return false to send none.
using Handler = std::function<bool(State&, const Request&, std::vector<uint8_t>& reply)>;

// A receiver of the 0xCxxx family with 30 servos, 256 curves and five gyros, a transmitter of
// the 0xDxxx family; both images the default with a few settings of their own.
State DefaultState();

// Devices of types that the shipped "Layout.xml" lists (a receiver with 128 curves and a
// transmitter), holding the settings of fresh devices with a fail-safe time-out of their own.
State FreshKnownDevices();
SystemInfo MakeSystemInfo(bool tx, bool rx, uint64_t txIdent = 0x1111, uint64_t rxIdent = 0x2222);
// Another device of the same type as unit: a serial and ident of its own (the ident is also
// the serial in its dynamic data), another name and other settings. Ident 0 gives a device
// that tells no serial at all.
Unit OtherUnit(const Unit& unit, bool tx, uint64_t ident);
// The transmitter or receiver tells no serial of its own: 0 as its ident in the system info,
// in its production data and in its dynamic data.
void TellNoSerial(State& state, bool tx);

// Builds a whole frame with its checksum.
std::vector<uint8_t> BuildFrame(uint8_t source, uint8_t dest, uint16_t cmd, const uint8_t* data, size_t length);

// A token read (count, then ids) answered from the image: a zero word, then the records that
// fit in a reply; false when the request is too short.
bool ReplyTokenRecords(const SetupData& image, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply);
// The token records of a write placed in the image; the ids of those taken, in order.
std::vector<uint16_t> PlaceTokenRecords(SetupData& image, size_t count, const uint8_t* records, size_t length);
// The fault leaves the link without a good reply in time (a reply with another code included).
bool LosesReply(Fault kind);
// The first rule for this code, counted down (and removed when used up); false when none hits.
bool TakeFault(std::vector<FaultRule>& rules, uint16_t cmd, FaultRule& hit);

class Device : public Terminal {
public:
    explicit Device(std::string linkPath, State state = DefaultState());
    ~Device();

    template <typename F>
    auto With(F&& f) {
        std::lock_guard lock(m_StateMutex);
        return f(m_State);
    }

    void AddFault(const FaultRule& rule);
    void ClearFaults();
    // Answers requests of this code to this address (0: any address) in place of the built-in
    // answer: further commands, or boards behind the receiver.
    void SetHandler(uint8_t dest, uint16_t cmd, Handler handler);

    // Unsolicited traffic, from any thread.
    bool SendFrame(uint8_t source, uint16_t cmd, const uint8_t* data, size_t length);
    // The USB interface tells which devices are there, as it does when one comes or goes.
    bool SendSystemInfo();
    // The interface tells late: a system info naming this ident for the transmitter or
    // receiver (the one of the device there before), while what it holds stays as it is.
    bool SendLateIdent(bool tx, uint64_t ident);
    // The interface learns the ident of the transmitter or receiver behind it, and tells so.
    bool TellIdent(bool tx, uint64_t ident);
    // Puts unit behind the USB interface in place of the transmitter or receiver, under its
    // own ident in the system info; announce: the interface tells so at once.
    void ReplaceUnit(bool tx, const Unit& unit, uint64_t ident, bool announce);
    // The transmitter or receiver is switched off (or on again), and the interface tells so.
    void SetUnitPresent(bool tx, bool present);
    // How another device takes the place of one: the interface telling its new ident at once;
    // the old one leaving the radio link first; the USB interface unplugged meanwhile; or, across
    // an unplug, an interface that goes on telling the old ident while the device's own serial
    // differs.
    enum class Swap { AtOnce, AfterAGap, AcrossAnUnplug, UnderTheOldIdent };
    bool SwapUnit(bool tx, const Unit& unit, uint64_t ident, Swap way);
    // Another device takes the place of one as the write request to it that follows
    // writesBefore others arrives: that request and the ones after reach the new device. The
    // interface tells of it under the new ident only reportAfterMs later.
    void SwapDuringWrite(bool tx, const Unit& unit, uint64_t ident, uint32_t writesBefore, uint32_t reportAfterMs);
    // The same, but the interface does not notice: it tells nothing and goes on naming the
    // device before.
    void SwapSilentlyDuringWrite(bool tx, const Unit& unit, uint32_t writesBefore);
    // The interface names ident for the transmitter or receiver as the write request to it that
    // follows writesBefore others arrives, and tells so before it answers that request; with a
    // unit, that unit has taken the device's place then, and answers it.
    void NameDuringWrite(bool tx, uint64_t ident, uint32_t writesBefore, const Unit* unit = nullptr);
    // The transmitter or receiver leaves the radio link as the write request to it that follows
    // writesBefore others is carried out, and the interface tells so before it answers; gapMs
    // later (0: at once, also before that answer) it is back, and told so. With a fault, the
    // first read of dynamic data (the device's serial) after it is back meets it.
    void GapDuringWrite(bool tx, uint32_t writesBefore, uint32_t gapMs, std::optional<Fault> serialRead = std::nullopt);
    // Runs action once, as the request of this code to this address that follows skip others
    // arrives, before that request is carried out: what the user does at that moment. It runs
    // on the simulator's thread, while the link waits for the reply.
    void OnRequest(uint8_t dest, uint16_t cmd, uint32_t skip, std::function<void(const Request&)> action);
    // The requests received when the interface told of that swap; 0 until it has.
    size_t RequestsAtLateReport();
    // The requests received before the one that the swap, naming or gap during a write waited
    // for; 0 until it has come.
    size_t RequestsBeforeWriteEvent();

private:
    void HandleFrame(int master, const uint8_t* frame, size_t length) override;
    bool Answer(const Request& request, std::vector<uint8_t>& reply, uint16_t& replyCmd);
    // The running synchronisation's unsolicited records, and the late report of a swap.
    void Tick() override;
    // State lock held: arms the swap during a write.
    void ArmLateSwap(bool tx, const Unit& unit, uint64_t ident, uint32_t writesBefore, uint32_t reportAfterMs,
                     bool silent);
    // State lock held: the swap during a write, when this request is the one it waits for;
    // true when the interface is to tell of it before the reply.
    bool SwapOnWrite(const Request& request);
    // State lock held: the gap during a write, when this request is the one it waits for; what
    // the interface tells before the reply goes to told.
    void GapOnWrite(const Request& request, std::vector<SystemInfo>& told);
    // State lock held: the unit comes or goes, and the system info says so (the caller tells it).
    void SetPresentLocked(bool tx, bool present);

    std::mutex m_StateMutex;
    State m_State;
    std::vector<FaultRule> m_Faults;
    std::map<std::pair<uint8_t, uint16_t>, Handler> m_Handlers;
    struct LateSwap {
        bool Armed = false, Reported = true;
        bool Tx = false;
        bool TellAtOnce = false;  // before the reply to the request it waited for
        bool Silent = false;      // never told
        std::optional<Unit> Next;
        uint64_t Ident = 0;
        uint32_t WritesBefore = 0, ReportAfterMs = 0;
        std::chrono::steady_clock::time_point SwappedAt;
        size_t RequestsBefore = 0, RequestsAtReport = 0;
    } m_LateSwap;
    struct WriteGap {
        bool Armed = false, Away = false;
        bool Tx = false;
        uint32_t WritesBefore = 0, GapMs = 0;
        std::optional<Fault> SerialRead;
        std::chrono::steady_clock::time_point BackAt;
    } m_Gap;
    struct RequestAction {
        uint8_t Dest = 0;
        uint16_t Cmd = 0;
        uint32_t Skip = 0;
        std::function<void(const Request&)> Action;
    };
    std::vector<RequestAction> m_RequestActions;
};

}  // namespace sim
