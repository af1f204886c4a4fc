// The link to the transmitter, the receiver and the USB interface over one USB serial port:
// port discovery, a worker thread that reads and writes the devices' data blocks, a reader
// thread that assembles frames, and the queue of unsolicited records for the GUI thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/asyncnotice.h"
#include "link/asyncrecords.h"
#include "link/circularfifo.h"
#include "link/commframe.h"
#include "link/replywait.h"
#include "platform/autoresetevent.h"
#include "platform/portlocator.h"
#include "setup/devicerecords.h"
#include "setup/recordedits.h"
#include "setup/setupdata.h"
#include "setup/tokens.h"

class NotifySink;
class SerialPort;

// wParam of WM_COMM_STATE from the worker.
enum ConnectState : uint32_t {
    CONNECT_NONE = 0,       // no matching device, the port cannot be opened, or it went away
    CONNECT_OK = 1,         // port open and the USB interface's system info read
    CONNECT_AMBIGUOUS = 2,  // more than one matching device
    CONNECT_PENDING = 3,    // device found, waiting to open it
};

// lParam of WM_COMM_STATE from the worker.
enum LinkState : uint32_t {
    LINK_IDLE = 1,
    LINK_WRITING = 2,
    LINK_READING = 3,
};

// wParam of WM_COMM_STATE from a request exchange (lParam 0).
enum FrameTraffic : uint32_t {
    FRAME_SENT = 1,
    FRAME_REPLIED = 2,
    FRAME_FAILED = 3,
};

// A device bit and block bits; a mask may name several blocks of both devices.
enum BlockMask : uint32_t {
    BLOCK_TX = 1,
    BLOCK_RX = 2,
    BLOCK_HARDWARE = 4,
    BLOCK_PRODUCTION = 8,
    BLOCK_SETUP = 16,
    BLOCK_DYNAMIC = 32,
    BLOCK_VERSION = 64,
};

// What happened when another device took the place of one (CPCComm::TakeReplacementNews).
enum ReplacementNews : uint32_t {
    NEWS_EDITS_DROPPED = 1,    // edits that waited for the device before are not written
    NEWS_WRITES_IN_DOUBT = 2,  // writes acknowledged just before may have reached the new one
    NEWS_UNRECOGNISED = 4,     // the device that came back could not be recognised
    NEWS_EDITS_UNCONFIRMED = 8,  // edits sent to the device before it never acknowledged
};

// wParam of WM_COMM_EVENT.
enum CommEvent : uint32_t {
    COMMEVENT_BLOCK_READ = 1,  // lParam: the BlockMask of the block read
    COMMEVENT_FW_TOO_OLD = 2,  // lParam: MIN_TX_FIRMWARE
};

constexpr uint32_t MIN_TX_FIRMWARE = 262;       // 1.06
constexpr uint32_t TX_EXT_INFO_FIRMWARE = 542;  // 2.30
constexpr uint32_t WRITE_HOLD = 500;            // ms between the last write request and the write
constexpr uint32_t STOP_POLLS = 11;             // Stop's bound: 11 polls of 200 ms per thread
constexpr uint32_t ASYNC_QUEUE_SIZE = 128;
// A reply that comes within this time is taken without putting the requesting thread to sleep.
constexpr uint32_t kReplySpinMicros = 50;

// Time constants of the link. The program keeps these values; tests shorten them.
struct LinkTiming {
    // The worker's pause between cycles while it looks for the port, counts down to opening it,
    // or tries again what failed. Connected with nothing to do it sleeps until a request, or the
    // port hanging up, wakes it.
    uint32_t IdleSleepMs = 100;
    uint32_t ConnectCycles = 20;           // idle cycles between finding the port and opening it
    uint32_t WriteHoldMs = WRITE_HOLD;
    uint32_t FrameTimeoutMs = FRAME_TIMEOUT;
    uint32_t ReplyTimeoutPercent = 100;    // scales every reply time-out and retry wait
    uint32_t ReaderPollMs = 10;            // the reader's pause after a failed read of the port
    // The interface tells of another device in place of one at most this long after the swap:
    // a write acknowledged within this time before may have been the other one's.
    uint32_t SwapReportMs = 2000;
    // Tests: the simulated device's count of the requests it left unanswered, so that a reply
    // wait times out only on those.
    LostReplyCount LostReplies;
};

// DeviceBlock::Unacknowledged of a record written whole: no token has this id.
constexpr uint16_t kWholeRecord = 0xFFFF;

// One data block of a device: the device's contents and the application's copy. Flags are
// changed under the link's block lock and may be read without it.
template <typename T>
struct DeviceBlock {
    std::atomic<bool> bLoaded{false};       // Current holds what was last read from or written to the device
    std::atomic<bool> bWriteRequest{false};
    std::atomic<bool> bReadRequest{false};
    T Current{};  // written by the worker only
    T Work{};     // the GUI thread's copy; handed over by RequestWrite
    T Shown{};    // Work as last handed over or reverted: a hand-over takes what differs from it
    // The fields the GUI thread changed, as it changed them: the worker writes them over
    // Current, so that a read while they wait (or while a failed write waits) stays.
    PendingEdits<T> Edits;
    // What was sent to the device without its acknowledgement: setup images, the tokens
    // (ascending ids); dynamic data, written whole, kWholeRecord. It may hold what was sent or
    // what it held before, so each goes out again with the next write, whatever Current says;
    // a read of the block or an acknowledgement settles it.
    std::vector<uint16_t> Unacknowledged;
    // What last went out of the fields in Unacknowledged: what the device holds if it took them.
    // An edit made since, never sent, differs from it.
    T Sent{};
    uint32_t ReadGeneration = 0;  // counts re-markings, so that a read that raced one does not count
};

// Who the device is whose blocks the link holds: what it has told of itself so far (empty: not
// yet told; 0: told none). A device that tells another value of any of these, 0 where it told
// a serial or a serial where it told 0, is another device.
struct DeviceIdentity {
    std::optional<uint64_t> Ident;             // the system info's
    std::optional<uint64_t> ProductionSerial;  // its production data's
    std::optional<uint64_t> DynamicSerial;     // its own serial in its dynamic data
    // Set when the device came back (or the link reconnected) while blocks of it were kept:
    // until its dynamic data is read again, the kept blocks may be another device's.
    bool Unverified = false;
    bool IdentMatched = false;  // since then, the system info told the known ident
    // The last write acknowledged since it last showed who it is (0: none). A gap keeps it: the
    // device that acknowledged it may have been another that had taken its place unseen.
    uint64_t LastWriteUs = 0;
    // The device was last heard of as gone (or the port closed) in the middle of a write, part
    // of it acknowledged within the report time before: no write follows until it has shown who
    // it is, so this stands for the writes that another device found in its place may have taken.
    bool WriteInDoubt = false;
    // Every block of it has been asked for again since it last came: a whole read asked for
    // the same change would read it twice.
    bool ReadWhole = false;
    // Found to be another device by its serial, while the interface may still tell the ident
    // of the one before. The interface tells the idents of devices found so late, in the order
    // they came: IdentsOwed counts those of them (this one last) whose idents it has not told
    // yet, so that only an ident told when this one's turn came (ToldForIt) can be its own. It
    // counts as its own once a read of its serial, asked for after it was told, shows this
    // device still there; a serial read that shows another hands its turn on to that one.
    bool IdentToConfirm = false;
    uint32_t IdentsOwed = 0;
    std::optional<uint64_t> ToldForIt;
    // Its ident was confirmed so, late: the interface may still tell one of the devices before,
    // so another ident told for it is weighed by its serial, read again, not taken at its word.
    bool IdentToldLate = false;
    // An ident told that is not its own has its serial read (IdentChecked: the one told when the
    // read was asked for). A read that shows it still there settles that ident: told again, it
    // asks for no read until another ident is told or a gap comes.
    std::optional<uint64_t> IdentChecked;
    std::optional<uint64_t> IdentSettled;
    // Unverified for an ident told, not for a gap: its serial told again shows it still there,
    // also 0 from a device that tells none.
    bool UnverifiedForIdent = false;
};

struct VersionBlock {
    std::atomic<bool> bLoaded{false};
    std::atomic<bool> bReadRequest{false};
    VersionInfo Version{};
    uint32_t ReadGeneration = 0;
};

// The transmitter's version as GetTxVersion hands it out: eight u32, the version then the
// extension module's record.
struct TxVersionRecord {
    VersionInfo Version;
    TxExtInfo Ext;
};
static_assert(sizeof(TxVersionRecord) == 8 * sizeof(uint32_t));

class CPCComm {
public:
    // Starts the worker at once; it idles until it has device ids. A null locator takes the
    // USB locator with the LINK_PORT_ENV override.
    explicit CPCComm(const LinkTiming& timing = LinkTiming(), std::unique_ptr<PortLocator> locator = nullptr);
    virtual ~CPCComm();
    CPCComm(const CPCComm&) = delete;
    CPCComm& operator=(const CPCComm&) = delete;

    // Where the link's messages go; null stops them. Once it returns, no message reaches the
    // previous sink. Without a sink every reply and record but the debug text is thrown away.
    void SetNotifyWindow(NotifySink* sink);
    // Closes any open port and searches for these ids from now on; a vendor id or first
    // product id of 0 stops the search.
    void SetDeviceIds(uint32_t vendorId, uint32_t pid1, uint32_t pid2, uint32_t pid3);
    // Ends both threads (every wait of theirs ends at once) and closes the port.
    void Stop();

    // The link mutex: the worker holds it through each busy cycle.
    void Lock();
    void Unlock();

    // Block requests, GUI thread.
    bool IsLoaded(uint32_t mask) const;
    void RequestRead(bool tx, bool rx);
    // Hands the named blocks' work copies over: what changed in them since the last hand-over
    // or revert is written after the write hold. The device's own serial (in its production
    // and dynamic data) is not: the work copy takes back the one the device told.
    void RequestWrite(uint32_t mask);
    // The same for one device's blocks, only while that device is still the one of the given
    // epoch: an edit made on another device's data never reaches this one.
    void RequestWrite(uint32_t mask, uint32_t deviceEpoch);
    // Sets the work copies to what the devices hold with the edits still to be written.
    void RevertEdits(bool tx, bool rx);
    void InvalidateBlocks(bool tx, bool rx);
    // Reads every block of the device again; edits still to be written are laid over what is
    // read, unless it turns out to be another device. False, asking for nothing, when every
    // block of it has been asked for since it last came (another device found in its place).
    bool RereadBlocks(bool tx);
    // True while a write to the receiver's (transmitter's) blocks waits or runs.
    bool IsRxWritePending() const;
    bool IsTxWritePending() const;
    // Counts the times another device took the place of the one whose blocks the link held
    // (another identity in its system info, production or dynamic data, or one that could not
    // be confirmed after it came back). Each time, its blocks are dropped and read whole again.
    uint32_t DeviceEpoch(bool tx) const { return (tx ? m_TxEpoch : m_RxEpoch).load(std::memory_order_acquire); }
    // What the user is to be told of a device replaced, taken at once so that no part of it is
    // told without the rest (ReplacementNews bits; each is returned once).
    uint32_t TakeReplacementNews(bool tx) { return News(tx).exchange(0, std::memory_order_acq_rel); }
    // True once after edits that waited for a device were dropped because another took its place.
    bool TakeEditsDropped(bool tx) { return TakeNews(tx, NEWS_EDITS_DROPPED); }
    // True once after another device took the place of one that writes had just been sent to,
    // before it had told again who it is: some of them may have reached the new device.
    bool TakeWritesInDoubt(bool tx) { return TakeNews(tx, NEWS_WRITES_IN_DOUBT); }
    // True once after a device's blocks were dropped because the device that came back could
    // not be recognised (it told nothing to compare), not because it told another identity.
    bool TakeUnrecognised(bool tx) { return TakeNews(tx, NEWS_UNRECOGNISED); }
    void RequestSetTime() {
        m_bSetTimeRequest.store(true, std::memory_order_release);
        WakeWorker();
    }

    // The work copies, for the GUI thread only; an edit reaches the device through RequestWrite.
    SetupData* GetRxSetupData() { return &m_RxSetup.Work; }
    SetupData* GetTxSetupData() { return &m_TxSetup.Work; }
    DynamicData* GetRxDynamicData() { return &m_RxDynamic.Work; }
    DynamicData* GetTxDynamicData() { return &m_TxDynamic.Work; }
    HardwareInfo* GetRxHardwareInfo() { return &m_RxHardware.Work; }
    HardwareInfo* GetTxHardwareInfo() { return &m_TxHardware.Work; }
    ProductionData* GetRxProductionData() { return &m_RxProduction.Work; }
    ProductionData* GetTxProductionData() { return &m_TxProduction.Work; }
    // A snapshot taken at the call, valid until the next call on the same thread. The
    // transmitter's is followed by its extension record (TxVersionRecord).
    const VersionInfo* GetRxVersion();
    const VersionInfo* GetTxVersion();

    bool IsRxPresent() const { return m_bRxPresent.load(std::memory_order_acquire); }
    bool IsTxPresent() const { return m_bTxPresent.load(std::memory_order_acquire); }
    uint32_t GetLinkState() const { return m_LinkState.load(std::memory_order_acquire); }
    uint32_t GetConnectState() const { return m_ConnectState.load(std::memory_order_acquire); }

    // The queue of unsolicited records, consumer side (GUI thread). One WM_ASYNC_DATA at most
    // is pending: its receiver takes it before it pops (DrainAsyncQueue), and renews it when
    // it leaves records in the queue.
    bool PopAsyncRecord(T_AsyncDataCollector* out) { return m_AsyncFifo->Pop(out); }
    bool IsAsyncQueueEmpty() const { return m_AsyncFifo->IsEmpty(); }
    void TakeAsyncNotice() { m_AsyncNotice.Take(); }
    void RenewAsyncNotice() { PostAsyncNotice(0); }
    // Unsolicited records queued, and dropped because the queue was full, since the start.
    uint64_t AsyncRecordsQueued() const { return m_AsyncQueued.load(std::memory_order_relaxed); }
    uint64_t AsyncRecordsDropped() const { return m_AsyncDropped.load(std::memory_order_relaxed); }

    PortSearchResult FindComPort(uint32_t vendorId, uint32_t pid1, uint32_t pid2, uint32_t pid3);

    // One-shot commands of the pages, GUI thread. Each waits for the link mutex (the worker's
    // busy cycle), runs one exchange and returns true only on a reply with the request's
    // code that carries the values taken; out arguments are written on success only.
    bool RunBatteryTest(uint16_t* first, uint16_t* second);
    // The two texts of the Bluetooth module, converted to UTF-8.
    bool GetBtmInfo(std::string& first, std::string& second);
    // Fails, sending nothing, when count exceeds what a frame carries after the action code.
    // A null payload sends count zero bytes. True only when the reply's word is not 0.
    bool SendAction(uint8_t dest, uint16_t actionCode, uint32_t count, const uint8_t* payload, uint16_t timeoutMs);
    bool GetRemoteTxSerial(uint32_t serial[2]);
    bool SetRemoteTxSerial(uint32_t low, uint32_t high);
    bool ClearMinMax();
    // Asks for *mode and writes back the mode the transmitter took.
    bool SetScanMode(uint8_t* mode);
    bool StartServoSync(uint32_t type);
    bool AbortServoSync();
    bool RestoreFactoryDefaults(uint8_t dest);
    // Commands that no page of this program sends.
    bool Command0008(uint8_t dest, uint32_t* first, uint32_t* second, uint16_t* third, uint32_t values[4]);
    bool GetTime(uint8_t dest, uint32_t* seconds);
    bool Command0360(uint8_t dest, uint32_t values[4]);
    bool Command0370(uint8_t dest, uint32_t* first, uint16_t* second);
    bool Command0381(uint32_t* value);
    bool Command03A0(uint32_t first, uint32_t second, uint32_t third);
    bool Command03A1(uint8_t dest, uint8_t first, uint32_t second);

    // Carries a complete frame of the MUX boards (header and data filled by the caller, at
    // most MAX_FRAME_LENGTH bytes) and copies MAX_FRAME_LENGTH bytes of the boards' reply to
    // reply. False, reply untouched, when no reply comes from ADDR_MUX. Called by the MUX
    // link's worker while it holds its own mutex: this link never takes the MUX link's.
    bool TunnelFrame(const uint8_t* frame, uint8_t* reply);

    // Frames.
    static uint16_t FrameChecksum(CommFrame* frame) { return ::FrameChecksum(frame); }

    // Token tables and lists.
    static uint16_t GetTokenSize(uint16_t id);
    static uint16_t GetTokenWireLength(uint16_t id);
    static std::vector<uint16_t> BuildRxTokenList(const HardwareInfo& hw) { return ::BuildRxTokenList(hw); }
    static std::vector<uint16_t> BuildTxTokenList(const HardwareInfo& hw) { return ::BuildTxTokenList(hw); }
    static bool CompareSetupImages(const HardwareInfo& hw, const SetupData& a, const SetupData& b, SetupRole role) {
        return ::CompareSetupImages(hw, a, b, role);
    }

protected:
    // The request exchange. Callers hold the link mutex (the worker does through its cycle).
    void BuildRequestFrame(uint16_t cmd, uint16_t dataLength, uint8_t dest);
    // Sends m_TxFrame and waits for a reply in m_ReplyFrame; 0 sends without waiting.
    bool TxRxFrame(uint32_t timeoutMs);
    // Waits for a further reply to the request already sent, for one that came late for an
    // earlier request.
    bool WaitForReply(uint32_t timeoutMs);

    // Record commands of the worker.
    bool GetSystemInfo(SystemInfo* info);
    bool GetHardwareInfo(uint8_t dest, HardwareInfo* info);
    bool SetHardwareInfo(uint8_t dest, const HardwareInfo* info);
    bool GetProductionData(uint8_t dest, ProductionData* data);
    bool SetProductionData(uint8_t dest, const ProductionData* data);
    bool GetDynamicData(uint8_t dest, DynamicData* data);
    bool SetDynamicData(uint8_t dest, const DynamicData* data);
    bool GetVersion(uint8_t dest, uint32_t* fw, uint32_t* bl, uint32_t* sw);
    bool GetTxExtInfo(TxExtInfo* info);
    bool SetTime(uint8_t dest, uint32_t* seconds);

    // Setup token transfer.
    bool ReadSetupData(uint8_t dest, const HardwareInfo* hw, SetupData* out);
    // Writes the tokens that differ from oldImage, and those in resend (ascending ids).
    bool WriteSetupData(uint8_t dest, const HardwareInfo* hw, bool flag, const SetupData* newImage,
                        SetupData* oldImage, std::span<const uint16_t> resend = {});
    bool ReadTokens(uint8_t dest, uint32_t count, uint16_t* ids, SetupToken* slots);
    bool WriteTokens(uint8_t dest, uint32_t count, SetupToken* records, bool flag);
    void PostTransferProgress(uint16_t percent);

    void SetConnectState(uint32_t state, bool always = false);
    void SetLinkState(uint32_t state);
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    uint32_t ReplyTimeout(uint32_t ms) const;
    bool Stopping() const { return m_bStopWorker.load(std::memory_order_acquire); }
    // The device being written to was found to be another one: the rest of what was meant for
    // the one before is not sent.
    bool WriteAbandoned() const { return DeviceEpoch(m_WritingTx) != m_WritingEpoch; }
    // Before each request of a write of several: false when it is not to go on. Once the device
    // may be another (the interface named another ident for one found by its serial, or it
    // left the radio link), its serial is read first and decides; m_TxFrame is kept.
    bool WriteMayGoOn();
    // A write to the device of this cycle's steps was acknowledged.
    void NoteWritten();
    // Setup tokens of the device of this cycle's steps, as one request carries them: going out,
    // they are unacknowledged; acknowledged, what the device holds.
    void NoteTokensSent(const SetupToken* slots, size_t count);
    void NoteTokensAcknowledged(const SetupToken* slots, size_t count);
    // Dynamic data going out whole: unacknowledged until the write of it succeeds.
    void NoteRecordSent(DeviceBlock<DynamicData>& block, const DynamicData& record);

    CommFrame m_TxFrame{};
    CommFrame m_ReplyFrame{};

private:
    class ReaderSink;

    // A page command's exchange, link mutex held: true when the reply has the request's code
    // and at least replyBytes of data.
    bool Exchange(uint16_t cmd, uint8_t dest, const uint8_t* data, size_t length, uint32_t timeoutMs,
                  size_t replyBytes);
    enum class Step { Transferred, Continue, Idle };

    uint32_t LinkWorkerThread();
    uint32_t LinkReaderThread();
    void OnEvent(const uint8_t* chunk, int count);
    bool HandleAsyncFrame(const CommFrame& frame);
    void PostAsyncNotice(uintptr_t code);
    void OnReplyFrame(const CommFrame& frame);

    Step RunCycle();
    Step RunDeviceSteps(bool tx);
    enum class IdentityField { System, Production, Dynamic };
    enum class IdentityMatch { Unknown, Same, Other };
    template <typename T, typename Get>
    Step ReadStep(DeviceBlock<T>& block, uint32_t mask, const char* trace, Get get);
    // Block lock held: a record read that tells who the device is; counted: the read was asked
    // for after the last re-marking of its block.
    template <typename T>
    void CheckIdentity(bool tx, const T& record, bool counted);
    template <typename T, typename Set>
    Step WriteStep(DeviceBlock<T>& block, bool compareFirst, Set set);
    Step SetupStep(bool tx);
    bool IsUnverified(bool tx) const;
    void IdleSleep();
    // Something was asked of the worker, or its port hung up: its idle sleep ends.
    void WakeWorker() { m_WakeEvent.Set(); }
    // What the next cycle would do for the devices present: reads and the clock at once,
    // writes once the hold has passed.
    struct PendingWork {
        bool Now = false;
        bool Writes = false;
    };
    PendingWork WorkPending() const;
    // Block lock held. The transmitter told a firmware too old, and its version has not been
    // asked for again since: the worker asks it nothing until then.
    bool TxTooOld() const { return m_TxTooOldGeneration == m_TxVersion.ReadGeneration; }
    void InvalidateLocked(bool tx, bool rx);
    bool OpenPort();
    void ClosePort();
    void StopReader();
    void DropConnection(PortSearch reason);
    void MarkVersionAndDynamic(bool tx, bool rx);
    void OnSystemInfo(const SystemInfo& info);
    // Block lock held. What a device tells of itself, against the identity of the blocks held,
    // which keeps it; another device's blocks are dropped and asked for again.
    IdentityMatch ObserveIdentity(bool tx, IdentityField field, uint64_t value);
    void ObserveSystemIdents(const SystemInfo& info);
    // Block lock held. Known: the device told another identity; otherwise it could not be
    // recognised.
    void ReplaceDevice(bool tx, bool known = true);
    // Block lock held, or from the worker: blocks of the device are loaded that another device
    // in its place would make stale.
    bool HoldsBlocks(bool tx) const;
    // A write acknowledged at writtenUs lies within the time the interface takes to report a swap.
    bool WrittenWithinReport(uint64_t writtenUs, uint64_t nowUs) const;
    // Block lock held. An ident told that is not its own: holds the device's writes until its
    // dynamic data, read again, shows whether the blocks held are its own.
    void Reverify(bool tx);
    // Block lock held. Its serial, read after the ident told for it, showed the device still there.
    void ConfirmToldIdent(bool tx);
    // Block lock held: whether the edits waiting for the device would change what it holds
    // beyond what was sent to it unacknowledged, or those handed over in work (the copy shown)
    // would change it. Setup images compare over its tokens.
    bool EditsUnsentToDevice(bool tx) const;
    // Block lock held: setup tokens or dynamic data were sent to it without its acknowledgement.
    bool WritesUnacknowledged(bool tx) const;
    bool HandOverChangesDevice(uint32_t mask) const;
    void HandOverLocked(uint32_t mask);

    const LinkTiming m_Timing;
    std::unique_ptr<PortLocator> m_pLocator;
    std::unique_ptr<SerialPort> m_pPort;

    std::atomic<NotifySink*> m_pNotifyWnd{nullptr};
    std::mutex m_NotifyMutex;  // held while posting, so that clearing the sink waits for posts in flight

    uint32_t m_VendorId = 0;
    std::array<uint32_t, 3> m_ProductIds{};
    std::atomic<uint32_t> m_ConnectState{CONNECT_PENDING};
    std::atomic<uint32_t> m_LinkState{LINK_IDLE};
    std::atomic<uint64_t> m_WriteHoldUntil{0};  // monotonic microseconds: no block is written before
    std::atomic<bool> m_bStopReader{false};
    std::atomic<bool> m_bPortFailed{false};  // the reader found the open port hung up or failed
    std::atomic<bool> m_bStopWorker{false};
    std::atomic<bool> m_bRxPresent{false};
    std::atomic<bool> m_bTxPresent{false};
    bool m_bPortFound = false;
    bool m_bPortOpen = false;
    uint32_t m_ConnectCountdown = 0;
    bool m_WritingTx = false;       // worker: the device of this cycle's steps
    uint32_t m_WritingEpoch = 0;    // and its epoch when they began
    // Worker: nothing is written to that device in this cycle, for it came back and has not yet
    // shown that it is the same one (the edits waiting were made on the data of the one before).
    bool m_bWritesHeld = false;
    std::string m_PortPath;
    std::string m_OpenedPortIdentity;
    bool m_bFactoryMode = false;
    std::atomic<bool> m_bSetTimeRequest{false};

    // The block lock: short, for flag changes and copies between the threads' copies.
    mutable std::mutex m_BlockMutex;
    DeviceBlock<HardwareInfo> m_RxHardware, m_TxHardware;
    DeviceBlock<ProductionData> m_RxProduction, m_TxProduction;
    DeviceBlock<SetupData> m_RxSetup, m_TxSetup;
    DeviceBlock<DynamicData> m_RxDynamic, m_TxDynamic;
    VersionBlock m_TxVersion, m_RxVersion;
    DeviceIdentity m_TxIdentity, m_RxIdentity;
    std::atomic<uint32_t> m_TxEpoch{0}, m_RxEpoch{0};
    std::atomic<uint32_t> m_TxNews{0}, m_RxNews{0};  // ReplacementNews bits not yet taken
    std::atomic<uint32_t>& News(bool tx) { return tx ? m_TxNews : m_RxNews; }
    bool TakeNews(bool tx, uint32_t bit) { return (News(tx).fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0; }
    // The transmitter's version read (its ReadGeneration) that told a firmware too old; a read
    // asked for clears it.
    std::optional<uint32_t> m_TxTooOldGeneration;
    // The ident the interface last told of each device while it was there.
    std::optional<uint64_t> m_TxToldIdent, m_RxToldIdent;
    TxExtInfo m_TxExt{};
    TxVersionRecord m_TxVersionView{};
    VersionInfo m_RxVersionView{};

    // Reader thread only.
    T_AsyncDataCollector m_AsyncRecord{};
    AsyncRecordDecoder m_Decoder;
    FrameAssembler m_Assembler;
    std::unique_ptr<CircularFifo<T_AsyncDataCollector, ASYNC_QUEUE_SIZE>> m_AsyncFifo;
    std::atomic<uint64_t> m_AsyncQueued{0}, m_AsyncDropped{0};
    AsyncNotice m_AsyncNotice;  // under m_NotifyMutex, but for the consumer's Take

    // Hand-over of a reply from the reader to the requesting thread.
    std::mutex m_ReplyMutex;
    CommFrame m_IncomingReply{};
    AutoResetEvent m_hReplyEvent{kReplySpinMicros};
    uint32_t m_LostRepliesAtSend = 0;  // the timing's lost-reply count as the request went out

    AutoResetEvent m_WakeEvent;  // ends the worker's idle sleep early: a request, or Stop
    std::mutex m_hMutex;
    std::thread m_hReaderThread;
    std::thread m_hWorkerThread;
};
