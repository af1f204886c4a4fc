// The link to up to four MUX telemetry boards: over their own USB serial port, or, when they
// have none, through the transmitter/receiver link to the boards behind the receiver. A
// worker thread connects and reads and writes each board's blocks cycle by cycle; a reader
// thread assembles the frames of the own port and queues the boards' measurement lists.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/asyncnotice.h"
#include "link/asyncrecords.h"
#include "link/circularfifo.h"
#include "link/muxframe.h"
#include "link/replywait.h"
#include "platform/autoresetevent.h"
#include "platform/portlocator.h"
#include "setup/devicerecords.h"
#include "setup/recordedits.h"
#include "setup/setupdata.h"
#include "setup/tokens.h"

class CPCComm;
class MeasValueTable;
class NotifySink;
class SerialPort;

// A board's status: MuxBoardRecord.Status and lParam of WM_COMM_STATE (wParam: the board).
enum MuxBoardStatus : uint32_t {
    BOARD_ABSENT = 0,   // no board at this index, or the link is down
    BOARD_READY = 1,    // present, no transfer running
    BOARD_READING = 2,  // a read pass runs; also posted when a board is first seen
    BOARD_WRITING = 3,
};

// The blocks of a board: MuxBoardRecord.Valid and the request masks.
enum MuxBlockMask : uint32_t {
    MUXBLOCK_VERSION = 1,
    MUXBLOCK_HARDWARE = 2,
    MUXBLOCK_PRODUCTION = 4,
    MUXBLOCK_SETUP = 8,
};

// The worker's state; nothing outside the link reads it.
enum MuxLinkState : uint32_t {
    MUXLINK_SEARCH = 0,
    MUXLINK_COUNTDOWN = 1,
    MUXLINK_CONNECT = 2,
    MUXLINK_CONNECTED = 3,
};

constexpr int MUX_BOARD_COUNT = 4;
constexpr uint32_t MUX_ASYNC_QUEUE_SIZE = 64;
// The measurement value by which a board behind the receiver shows itself: board b's is
// MUX_BOARD_MEASID | b << 4.
constexpr uint16_t MUX_BOARD_MEASID = 0x5003;

// One board's data as the link keeps it.
struct MuxBoardRecord {
    uint32_t Status = BOARD_ABSENT;  // MuxBoardStatus
    uint32_t Valid = 0;              // MuxBlockMask of the blocks read from the board
    uint32_t FW = 0;                 // firmware version: high byte major, low byte minor
    uint32_t BL = 0;                 // bootloader version, the same form
    uint32_t ReadCount = 0;          // read passes that read a block; a copy whose count differs is stale
    MuxHardwareInfo HardwareInfo{};
    MuxProductionData ProductionData{};
    // Only the MUX tokens travel; every other byte is the default image a read lays under them.
    ::SetupData SetupData{};
};

// One board index. Current is written by the worker only, under the block lock; Pending,
// the edits, the masks and Current.Valid and .Status are changed under the block lock by both
// threads.
struct MuxBoardSlot {
    MuxBoardRecord Current;  // what the board holds
    MuxBoardRecord Pending;  // the page's copy handed to SetBoardData: its blocks other than the setup
    // The setup tokens the page changed, as it changed them: a write lays them over what the
    // board holds then, so a read in between is never undone by the page's older copy.
    PendingEdits<::SetupData> SetupEdits;
    // The setup tokens (ascending ids) sent to the board without its acknowledgement. It may
    // hold what was sent or what it held before, so each goes out again with the next write,
    // whatever Current says; a read of its setup or an acknowledgement settles it.
    std::vector<uint16_t> Unacknowledged;
    uint32_t ReadRequest = 0;
    uint32_t WriteRequest = 0;
};

// Time constants of the MUX link. The program keeps these values; tests shorten them.
struct MuxLinkTiming {
    uint32_t CycleSleepMs = 100;       // the worker's pause at the start of every cycle
    uint32_t PortConnectCycles = 20;   // cycles between finding the own port and opening it
    uint32_t TunnelConnectCycles = 5;  // the same for the tunnel
    uint32_t WriteHoldMs = 500;        // between the last SetBoardData and the write
    uint32_t SilenceMs = 5000;         // without a good frame: the boards are gone
    uint32_t FrameTimeoutMs = FRAME_TIMEOUT;
    uint32_t ReplyTimeoutPercent = 100;  // scales every reply time-out of the own port
    uint32_t ReaderPollMs = 50;          // the reader's pause after a failed read of the port
    // Tests: the simulated boards' count of the requests they left unanswered, so that a reply
    // wait of the own port times out only on those.
    LostReplyCount LostReplies;
};

// What decides the tunnel: the receiver is connected, and the measurement value of a board
// is present. Asked on the MUX link's worker thread, so an implementation must be safe to
// call there while the GUI thread changes what it reports.
class MuxTunnelGate {
public:
    virtual ~MuxTunnelGate() = default;
    virtual bool IsRxConnected() const = 0;
    virtual bool IsBoardValuePresent(int board) const = 0;
};

// The gate as the GUI thread last published it. The application's connection flag and
// measurement table belong to the GUI thread; it publishes them here after every change
// (connection change, queue drain), and the worker reads this copy.
class MuxTunnelFlags : public MuxTunnelGate {
public:
    // Takes board b's presence from the row of MUX_BOARD_MEASID | b << 4.
    void Publish(bool rxConnected, const MeasValueTable& table);
    void SetRxConnected(bool connected) { m_bRxConnected.store(connected, std::memory_order_release); }
    void SetBoardValuePresent(int board, bool present);

    bool IsRxConnected() const override { return m_bRxConnected.load(std::memory_order_acquire); }
    bool IsBoardValuePresent(int board) const override;

private:
    std::atomic<bool> m_bRxConnected{false};
    std::atomic<uint32_t> m_PresentBoards{0};  // bit b: board b's value present
};

class CMUXPCComm {
public:
    // Starts the worker at once; it idles until it has device ids. A null locator takes the
    // USB locator with the MUX_PORT_ENV override.
    explicit CMUXPCComm(const MuxLinkTiming& timing = MuxLinkTiming(), std::unique_ptr<PortLocator> locator = nullptr);
    // Stops and joins both threads before anything they use goes.
    virtual ~CMUXPCComm();
    CMUXPCComm(const CMUXPCComm&) = delete;
    CMUXPCComm& operator=(const CMUXPCComm&) = delete;

    // Page operations, GUI thread.
    // Where WM_COMM_STATE and WM_ASYNC_DATA go; null stops them. Once it returns, no message
    // reaches the previous sink.
    void SetNotifyWindow(NotifySink* sink);
    // Closes the own port, marks every board absent and to be read afresh, and searches for
    // these ids from now on; a vendor id or first product id of 0 stops the search.
    void SetDeviceIds(uint32_t vendorId, uint32_t pid1, uint32_t pid2, uint32_t pid3);
    // The transmitter/receiver link that carries the tunnel and what decides it; both must
    // outlive this link or be replaced first. Without them there is no tunnel.
    void SetTunnel(CPCComm* link, const MuxTunnelGate* gate);
    // A snapshot of board 0..3 taken at the call, valid until the next call for the same
    // board on the same thread; null for any other index. Its setup holds the edits still to
    // be written, so that a page refilled meanwhile shows what the board is about to hold.
    const MuxBoardRecord* GetBoardData(int board);
    // Hands the page's edited record over; only MUXBLOCK_SETUP of the mask is taken. What is
    // written are the tokens in which the record differs from base, the copy the page edited
    // (its last GetBoardData or hand-over); a null base means the board's data as GetBoardData
    // gives it now. The write starts once no further record has come for the write hold.
    void SetBoardData(int board, const MuxBoardRecord* record, uint32_t mask, const MuxBoardRecord* base = nullptr);
    void RequestRead(uint8_t board, uint32_t mask);
    // True while edits handed over for the board wait to be written. A board that goes away
    // meanwhile has them dropped when it is seen again.
    bool IsWritePending(int board) const;
    // Board commands; they wait for the worker's cycle in progress. A reset drops the setup
    // edits still waiting for the board, whether or not its reply came: they were made on the
    // settings it replaces, which the user was told are lost.
    bool UpdateBoard(uint8_t board);
    bool RestoreFactoryDefaults(uint8_t board);

    // The queue of measurement lists, consumer side (GUI thread), noticed as the other link's
    // (CPCComm): one WM_ASYNC_DATA at most is pending.
    bool PopAsyncRecord(T_AsyncDataCollector* out) { return m_AsyncFifo->Pop(out); }
    bool IsAsyncQueueEmpty() const { return m_AsyncFifo->IsEmpty(); }
    void TakeAsyncNotice() { m_AsyncNotice.Take(); }
    void RenewAsyncNotice() { PostAsyncNotice(); }
    // Unsolicited records queued, and dropped because the queue was full, since the start.
    uint64_t AsyncRecordsQueued() const { return m_AsyncQueued.load(std::memory_order_relaxed); }
    uint64_t AsyncRecordsDropped() const { return m_AsyncDropped.load(std::memory_order_relaxed); }

    // The ids of a board's tokens, ascending; the same for every board.
    static std::vector<uint16_t> BuildTokenList(const MuxHardwareInfo* hw);
    static uint16_t GetTokenSize(uint16_t id);
    static uint16_t GetTokenWireLength(uint16_t id);
    static uint16_t FrameChecksum(MuxFrame* frame) { return ::FrameChecksum(frame); }

    // Ends both threads (every wait of theirs ends at once) and closes the port.
    void Stop();

    // The link mutex: the worker holds it through each cycle but for its pause.
    void Lock();
    void Unlock();

    PortSearchResult FindComPort(uint32_t vendorId, uint32_t pid1, uint32_t pid2, uint32_t pid3);

protected:
    // The request exchange, link mutex held. Every request goes to ADDR_MUX.
    void BuildRequestFrame(uint16_t cmd, uint16_t dataLength, uint8_t dest, uint8_t board);
    // Sends m_TxFrame over the own port or the tunnel and waits for the reply in m_ReplyFrame.
    bool TxRxFrame(uint32_t timeoutMs);

    // Board commands of the worker, link mutex held.
    bool GetSystemInfo(uint8_t* count);
    bool GetVersion(uint8_t board, uint32_t* firmware, uint32_t* bootloader);
    bool GetHardwareInfo(uint8_t board, MuxHardwareInfo* out);
    bool SetHardwareInfo(uint8_t board, MuxHardwareInfo* block);
    bool GetProductionData(uint8_t board, MuxProductionData* out);
    bool SetProductionData(uint8_t board, MuxProductionData* block);
    bool ReadSetupData(uint8_t board, const MuxHardwareInfo* hw, ::SetupData* out);
    // Writes the tokens that differ from oldImage, and those in resend (ascending ids).
    bool WriteSetupData(uint8_t board, const MuxHardwareInfo* hw, const ::SetupData* newImage,
                        const ::SetupData* oldImage, std::span<const uint16_t> resend = {});
    bool ReadTokens(uint8_t board, uint32_t count, uint16_t* ids, SetupToken* slots);
    // Each batch the board acknowledges is laid over its Current setup at once.
    bool WriteTokens(uint8_t board, uint32_t count, SetupToken* records);
    void PostTransferProgress(uint32_t) {}  // this link reports no progress

    MuxFrame m_TxFrame{};
    MuxFrame m_ReplyFrame{};

private:
    class ReaderSink;

    uint32_t LinkWorkerThread();
    uint32_t LinkReaderThread();
    void OnEvent(const uint8_t* chunk, int count);
    bool HandleAsyncFrame(const MuxFrame& frame);
    void PostAsyncNotice();
    void OnReplyFrame(const MuxFrame& frame);

    void Search();
    void Connect();
    void ConnectedCycle();
    void Disconnect();
    void ReadPass(int board);
    // Block lock held: nothing is left to write to the slot's board.
    static void DropWrites(MuxBoardSlot& slot);
    void WritePass(int board);
    bool ReadBlock(int board, uint32_t bit);
    bool WriteBlock(int board, uint32_t bit);
    bool TunnelAllowed() const;
    bool BoardValuePresent(int board) const;
    bool OpenPort();
    void ClosePort();
    void StopReader();
    void PostBoardStatus(int board, uint32_t status);
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool Exchange(uint16_t cmd, uint8_t board, const uint8_t* data, size_t length, uint32_t timeoutMs, int tries,
                  size_t replyBytes);
    uint32_t ReplyTimeout(uint32_t ms) const;
    bool Stopping() const { return m_bStopWorker.load(std::memory_order_acquire); }

    const MuxLinkTiming m_Timing;
    std::unique_ptr<PortLocator> m_pLocator;
    std::unique_ptr<SerialPort> m_pPort;
    std::unique_ptr<CircularFifo<T_AsyncDataCollector, MUX_ASYNC_QUEUE_SIZE>> m_AsyncFifo;
    std::atomic<uint64_t> m_AsyncQueued{0}, m_AsyncDropped{0};

    // The board slots, under the block lock (a short lock, taken inside the link mutex).
    mutable std::mutex m_BlockMutex;
    std::unique_ptr<std::array<MuxBoardSlot, MUX_BOARD_COUNT>> m_Boards;
    std::unique_ptr<std::array<MuxBoardRecord, MUX_BOARD_COUNT>> m_View;  // GetBoardData's snapshots
    std::unique_ptr<::SetupData> m_WorkImage;                             // worker's transfer image
    std::atomic<uint8_t> m_BoardCount{0};
    std::atomic<uint64_t> m_WriteHoldUntil{0};  // monotonic ms: no write starts before

    std::atomic<NotifySink*> m_pNotifyWnd{nullptr};
    std::mutex m_NotifyMutex;  // held while posting, so that clearing the sink waits for posts in flight
    AsyncNotice m_AsyncNotice;  // under m_NotifyMutex, but for the consumer's Take

    // Link mutex held.
    uint32_t m_VendorId = 0;
    std::array<uint32_t, 3> m_ProductIds{};
    CPCComm* m_pTunnelLink = nullptr;
    const MuxTunnelGate* m_pTunnelGate = nullptr;
    uint8_t m_bTunnel = 0;
    std::string m_PortPath;
    std::string m_OpenedPortIdentity;
    // The worker's alone.
    MuxLinkState m_State = MUXLINK_SEARCH;
    uint32_t m_ConnectCountdown = 0;
    int m_LastMuxBoardCount = -1;  // boards of the previous connected cycle; -1 after a disconnect

    std::atomic<bool> m_bStopReader{false};
    std::atomic<bool> m_bStopWorker{false};
    std::atomic<uint64_t> m_LastFrameTime{0};  // monotonic ms of the last frame with a good checksum

    // Reader thread only.
    MuxFrameAssembler m_Assembler;
    std::unique_ptr<T_AsyncDataCollector> m_AsyncRecord;

    // Hand-over of a reply from the reader to the requesting thread.
    std::mutex m_ReplyMutex;
    MuxFrame m_IncomingReply{};
    AutoResetEvent m_hReplyEvent;

    AutoResetEvent m_WakeEvent;  // ends the worker's pause early on Stop
    std::mutex m_hMutex;
    std::thread m_hReaderThread;
    std::thread m_hWorkerThread;
};
