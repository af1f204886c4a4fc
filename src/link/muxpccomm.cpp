// The MUX link object, its request exchange, its reader and its worker.
#include "link/muxpccomm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/pccomm.h"
#include "link/usbids.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/notifysink.h"
#include "platform/serialport.h"
#include "platform/trace.h"
#include "setup/measvalues.h"

namespace {

// Passed to each port write of a request frame; a write that returns fewer than Length bytes
// leaves the request unsent, and TxRxFrame fails.
constexpr uint32_t kPortWriteTimeoutMs = 100;
// Read mask with all 32 block bits set; ReadPass visits each bit, and ReadBlock counts a bit that
// names no block as read at once.
constexpr uint32_t kAllBlocks = 0xFFFFFFFFu;

}  // namespace

// ---- tunnel gate ----

void MuxTunnelFlags::Publish(bool rxConnected, const MeasValueTable& table) {
    // Builds the present-board mask from each board's row in the measurement table. The row id is
    // MUX_BOARD_MEASID with the board index shifted into bits 4 and up, so board 2 looks up
    // MUX_BOARD_MEASID | 0x20 and sets mask bit 2.
    uint32_t present = 0;
    for (int b = 0; b < MUX_BOARD_COUNT; ++b) {
        if (table.Row(static_cast<uint16_t>(MUX_BOARD_MEASID | b << 4))->Present) present |= 1u << b;
    }
    // Mask and connection flag are two separate atomics, not one snapshot: a reader can briefly
    // see the new mask beside the old flag.
    m_PresentBoards.store(present, std::memory_order_release);
    m_bRxConnected.store(rxConnected, std::memory_order_release);
}

// Out-of-range boards are ignored. fetch_or and fetch_and change only this board's bit, so
// concurrent updates to other boards are not lost.
void MuxTunnelFlags::SetBoardValuePresent(int board, bool present) {
    if (board < 0 || board >= MUX_BOARD_COUNT) return;
    if (present) m_PresentBoards.fetch_or(1u << board, std::memory_order_acq_rel);
    else m_PresentBoards.fetch_and(~(1u << board), std::memory_order_acq_rel);
}

// An index outside the board range reads as absent.
bool MuxTunnelFlags::IsBoardValuePresent(int board) const {
    if (board < 0 || board >= MUX_BOARD_COUNT) return false;
    return (m_PresentBoards.load(std::memory_order_acquire) >> board) & 1u;
}

// ---- object ----

class CMUXPCComm::ReaderSink : public MuxFrameSink {
public:
    explicit ReaderSink(CMUXPCComm& link) : m_Link(link) {}
    // Runs on the reader thread for each frame whose checksum matched.
    void OnFrame(const MuxFrame& frame) override {
        // Any good frame, reply or unsolicited, shows that the boards are there.
        m_Link.m_LastFrameTime.store(MonotonicMs(), std::memory_order_release);
        // An unsolicited frame never answers a request.
        if (!m_Link.HandleAsyncFrame(frame)) m_Link.OnReplyFrame(frame);
    }
    // A stray chunk means the driver's receive buffer holds the rest of a lost frame, so it is
    // purged rather than fed to the assembler.
    void OnChunkDropped() override { m_Link.m_pPort->PurgeReceive(); }

private:
    CMUXPCComm& m_Link;
};

// Uses the given port locator or, when none is given, a UsbPortLocator built from MUX_PORT_ENV.
// The assembler's first deadline is the current time.
CMUXPCComm::CMUXPCComm(const MuxLinkTiming& timing, std::unique_ptr<PortLocator> locator)
    : m_Timing(timing),
      m_pLocator(locator ? std::move(locator) : std::make_unique<UsbPortLocator>(MUX_PORT_ENV)),
      m_pPort(CreateSerialPort()),
      m_AsyncFifo(std::make_unique<CircularFifo<T_AsyncDataCollector, MUX_ASYNC_QUEUE_SIZE>>()),
      m_Boards(std::make_unique<std::array<MuxBoardSlot, MUX_BOARD_COUNT>>()),
      m_View(std::make_unique<std::array<MuxBoardRecord, MUX_BOARD_COUNT>>()),
      m_WorkImage(std::make_unique<::SetupData>()),
      m_Assembler(timing.FrameTimeoutMs, MonotonicMs()),
      m_AsyncRecord(std::make_unique<T_AsyncDataCollector>()) {
    // Started in the body, after every member has been constructed, because the worker uses them
    // from its first cycle.
    m_hWorkerThread = std::thread([this] { LinkWorkerThread(); });
}

CMUXPCComm::~CMUXPCComm() { Stop(); }

// Both stop flags are set and both waits woken before the join, so a worker asleep in its cycle
// pause or waiting for a reply returns promptly.
void CMUXPCComm::Stop() {
    m_bStopWorker.store(true, std::memory_order_release);
    m_bStopReader.store(true, std::memory_order_release);
    m_WakeEvent.Wake();
    m_hReplyEvent.Wake();
    if (m_hWorkerThread.joinable()) m_hWorkerThread.join();
    // The worker has ended: the reader and the port are ours alone now.
    ClosePort();
}

// Runs under m_NotifyMutex, so no notice is posted to a sink while it is being replaced. The
// notice state is reset for the new sink and told whether records already wait in the queue.
void CMUXPCComm::SetNotifyWindow(NotifySink* sink) {
    std::lock_guard lock(m_NotifyMutex);
    m_pNotifyWnd.store(sink, std::memory_order_release);
    m_AsyncNotice.Reset(sink, !m_AsyncFifo->IsEmpty());
}

// Takes the same mutex as SetNotifyWindow, so the sink handed to m_AsyncNotice cannot change
// during the post.
void CMUXPCComm::PostAsyncNotice() {
    std::lock_guard lock(m_NotifyMutex);
    m_AsyncNotice.Post(m_pNotifyWnd.load(std::memory_order_acquire), ASYNC_MEASVALUES);
}

// Messages are dropped while no sink is set.
void CMUXPCComm::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard lock(m_NotifyMutex);
    if (NotifySink* sink = m_pNotifyWnd.load(std::memory_order_acquire)) sink->Post(message, wParam, lParam);
}

// The status is stored for GetBoardData before the message goes out, so a page that reads the
// boards on the message sees it. m_BlockMutex is released before posting.
void CMUXPCComm::PostBoardStatus(int board, uint32_t status) {
    {
        std::lock_guard lock(m_BlockMutex);
        (*m_Boards)[board].Current.Status = status;
    }
    Post(WM_COMM_STATE, static_cast<uintptr_t>(board), static_cast<intptr_t>(status));
}

// Lock and Unlock hold m_hMutex, which the worker holds for each cycle's work apart from its
// pause. Code between them therefore runs while no worker cycle is in progress.
void CMUXPCComm::Lock() { m_hMutex.lock(); }
void CMUXPCComm::Unlock() { m_hMutex.unlock(); }

// Under m_hMutex, so no cycle runs meanwhile. The port is closed, and every board is marked absent
// with its blocks invalid, its writes dropped and a full read requested, before the new ids are
// stored.
void CMUXPCComm::SetDeviceIds(uint32_t vendorId, uint32_t pid1, uint32_t pid2, uint32_t pid3) {
    std::lock_guard lock(m_hMutex);
    ClosePort();
    for (int b = 0; b < MUX_BOARD_COUNT; ++b) {
        PostBoardStatus(b, BOARD_ABSENT);
        std::lock_guard blocks(m_BlockMutex);
        MuxBoardSlot& slot = (*m_Boards)[b];
        slot.Current.Valid = 0;
        DropWrites(slot);
        slot.ReadRequest = kAllBlocks;
    }
    m_VendorId = vendorId;
    m_ProductIds = {pid1, pid2, pid3};
}

// Stored under m_hMutex, so the worker sees both pointers change only between cycles. A null link
// or gate keeps the tunnel out of use.
void CMUXPCComm::SetTunnel(CPCComm* link, const MuxTunnelGate* gate) {
    std::lock_guard lock(m_hMutex);
    m_pTunnelLink = link;
    m_pTunnelGate = gate;
}

// Returns a pointer into m_View: a copy of the board's current record with the page's unwritten
// setup edits laid over it, so the page keeps seeing its edits until they are written. The next
// call for the same board overwrites the view; an index outside the board range returns nullptr.
const MuxBoardRecord* CMUXPCComm::GetBoardData(int board) {
    if (board < 0 || board >= MUX_BOARD_COUNT) return nullptr;
    std::lock_guard lock(m_BlockMutex);
    const MuxBoardSlot& slot = (*m_Boards)[board];
    MuxBoardRecord& view = (*m_View)[board];
    view = slot.Current;
    slot.SetupEdits.ApplyTo(view.SetupData);
    return &view;
}

// Records a page write for the worker. The whole record becomes Pending, setup edits are taken
// against base (or against the board's current setup when base is null), and the mask bits join
// WriteRequest. Every call moves m_WriteHoldUntil, so the write passes of all boards wait until
// WriteHoldMs after the latest call.
void CMUXPCComm::SetBoardData(int board, const MuxBoardRecord* record, uint32_t mask, const MuxBoardRecord* base) {
    if (board < 0 || board >= MUX_BOARD_COUNT || !record) return;
    std::lock_guard lock(m_BlockMutex);
    m_WriteHoldUntil.store(MonotonicMs() + m_Timing.WriteHoldMs, std::memory_order_release);
    MuxBoardSlot& slot = (*m_Boards)[board];
    // Hardware and production blocks are never written from the page.
    mask &= ~uint32_t{MUXBLOCK_VERSION | MUXBLOCK_HARDWARE | MUXBLOCK_PRODUCTION};
    slot.Pending = *record;
    if (mask & MUXBLOCK_SETUP) {
        if (base) slot.SetupEdits.Take(base->SetupData, record->SetupData);
        else slot.SetupEdits.TakeOver(slot.Current.SetupData, record->SetupData);
    }
    slot.WriteRequest |= mask;
}

// Forgets everything waiting to be written to a board; every caller holds m_BlockMutex.
void CMUXPCComm::DropWrites(MuxBoardSlot& slot) {
    slot.WriteRequest = 0;
    slot.SetupEdits.Clear();
    // Its setup is read before anything is written to it again.
    slot.Unacknowledged.clear();
}

// The blocks are marked invalid at once, so a caller of GetBoardData can tell they are stale; the
// board's next ReadPass reads them. Boards outside the range are ignored.
void CMUXPCComm::RequestRead(uint8_t board, uint32_t mask) {
    if (board >= MUX_BOARD_COUNT) return;
    std::lock_guard lock(m_BlockMutex);
    MuxBoardSlot& slot = (*m_Boards)[board];
    slot.Current.Valid &= ~mask;
    slot.ReadRequest |= mask;
}

// True while any write bit is set; a bit stays set while its write fails or while edits keep
// arriving during the writes.
bool CMUXPCComm::IsWritePending(int board) const {
    if (board < 0 || board >= MUX_BOARD_COUNT) return false;
    std::lock_guard lock(m_BlockMutex);
    return (*m_Boards)[board].WriteRequest != 0;
}

PortSearchResult CMUXPCComm::FindComPort(uint32_t vendorId, uint32_t pid1, uint32_t pid2, uint32_t pid3) {
    return m_pLocator->Find(vendorId, {pid1, pid2, pid3});
}

// ---- request exchange ----

void CMUXPCComm::BuildRequestFrame(uint16_t cmd, uint16_t dataLength, uint8_t dest, uint8_t board) {
    // The whole transmit frame is cleared first, so unused data bytes go out as zero. Length is
    // the data plus the 11 overhead bytes, capped at 281; for example, 20 data bytes give Length
    // 31. Both index bytes carry the board.
    std::memset(&m_TxFrame, 0, sizeof m_TxFrame);
    m_TxFrame.Start = FRAME_START;
    m_TxFrame.Source = ADDR_PC;
    m_TxFrame.Dest = dest;
    m_TxFrame.Cmd = cmd;
    m_TxFrame.Length = static_cast<uint16_t>(std::min<size_t>(dataLength + MUX_FRAME_OVERHEAD, MAX_MUX_FRAME_LENGTH));
    m_TxFrame.BoardIndex[0] = board;
    m_TxFrame.BoardIndex[1] = board;
}

// Scales a reply time by ReplyTimeoutPercent: 200 ms at 150 percent gives 300 ms. A nonzero time
// never drops below 1 ms, because 0 means send without waiting. The 64-bit product keeps large
// values from overflowing.
uint32_t CMUXPCComm::ReplyTimeout(uint32_t ms) const {
    if (ms == 0) return 0;
    return std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{ms} * m_Timing.ReplyTimeoutPercent / 100));
}

// Seals m_TxFrame, sends it through the tunnel or the port and, on success, leaves the reply in
// m_ReplyFrame. Over the port a timeout of 0 returns true once the frame is written, and a reply
// counts only when addressed to the PC. Any failure traces the request's header and data bytes.
bool CMUXPCComm::TxRxFrame(uint32_t timeoutMs) {
    SealFrame(m_TxFrame);
    // A reply that came late for an earlier request must not answer this one.
    m_hReplyEvent.Reset();
    bool ok = false;
    if (m_bTunnel) {
        // The tunnel carries at most the transmitter/receiver link's longest frame and waits
        // its own time for the reply.
        ok = !Stopping() && m_pTunnelLink && m_TxFrame.Length <= MAX_FRAME_LENGTH &&
             m_pTunnelLink->TunnelFrame(FrameBytes(m_TxFrame), FrameBytes(m_ReplyFrame));
    } else {
        const size_t length = m_TxFrame.Length;
        const uint32_t lostAtSend = LostRepliesNow(m_Timing.LostReplies);
        const bool sent = !Stopping() && m_pPort->IsOpen() &&
                          m_pPort->Write(FrameBytes(m_TxFrame), length, kPortWriteTimeoutMs) == length;
        if (sent && timeoutMs == 0) return true;
        if (sent &&
            WaitForReplyEvent(m_hReplyEvent, ReplyTimeout(timeoutMs), &m_bStopWorker, m_Timing.LostReplies, lostAtSend)) {
            {
                // The reader may overwrite m_IncomingReply with a later frame at any time, so it
                // is copied under m_ReplyMutex.
                std::lock_guard lock(m_ReplyMutex);
                m_ReplyFrame = m_IncomingReply;
            }
            ok = m_ReplyFrame.Dest == ADDR_PC;
        }
    }
    if (ok) return true;
    if (TraceEnabled()) {
        char text[256];
        int pos = std::snprintf(text, sizeof text, "TxRxFrame() Error! TX-Frame: S:%u D:%u C:0x%04X L:%3u CRC:0x%04X Data: ",
                                unsigned{m_TxFrame.Source}, unsigned{m_TxFrame.Dest}, unsigned{m_TxFrame.Cmd},
                                unsigned{m_TxFrame.Length}, unsigned{m_TxFrame.Checksum});
        const size_t n = FrameDataLength(m_TxFrame);
        // snprintf returns the length it would have written, so pos can pass the buffer's end;
        // each append checks pos first and adds nothing once the text is full.
        auto add = [&](size_t i) {
            if (pos > 0 && static_cast<size_t>(pos) < sizeof text)
                pos += std::snprintf(text + pos, sizeof text - pos, "%02X ", unsigned{m_TxFrame.Data[i]});
        };
        for (size_t i = 0; i < std::min<size_t>(n, 16); ++i) add(i);
        // Longer data shows its first 16 and last 16 bytes around " ... ": 40 data bytes print
        // bytes 0..15, then 24..39.
        if (n > 16) {
            if (pos > 0 && static_cast<size_t>(pos) < sizeof text) pos += std::snprintf(text + pos, sizeof text - pos, " ... ");
            for (size_t i = n - 16; i < n; ++i) add(i);
        }
        Trace("%s\n", text);
    }
    return false;
}

// ---- reader ----

uint32_t CMUXPCComm::LinkReaderThread() {
    // Runs until m_bStopReader is set, passing each chunk read from the port to OnEvent on this
    // thread.
    ReadPortUntilStopped(*m_pPort, m_bStopReader, m_Timing.ReaderPollMs,
                         [this](const uint8_t* chunk, int count) { OnEvent(chunk, count); });
    return 0;
}

// A fresh sink per chunk is enough, since the state that spans chunks lives in m_Assembler. The
// current time lets the assembler abandon a frame older than its time-out.
void CMUXPCComm::OnEvent(const uint8_t* chunk, int count) {
    if (count <= 0) return;
    ReaderSink sink(*this);
    m_Assembler.Feed(chunk, static_cast<size_t>(count), MonotonicMs(), sink);
}

// The reply is stored before the event is set, so the woken worker copies this frame.
void CMUXPCComm::OnReplyFrame(const MuxFrame& frame) {
    {
        std::lock_guard lock(m_ReplyMutex);
        m_IncomingReply = frame;
    }
    m_hReplyEvent.Set();
}

// Returns true for every unsolicited frame, so OnFrame does not hand it on as a reply. Measurement
// records are decoded into one reused buffer, and Push copies each into the queue.
bool CMUXPCComm::HandleAsyncFrame(const MuxFrame& frame) {
    uint8_t count = 0;
    switch (DecodeMuxAsyncFrame(frame, *m_AsyncRecord, count)) {
        case MuxAsync::Reply:
            return false;
        case MuxAsync::BoardCount:
            m_BoardCount.store(count, std::memory_order_release);
            return true;
        case MuxAsync::MeasValues:
            // A full queue drops the record; a notice is pending then, and one is all a
            // flood posts.
            if (m_AsyncFifo->Push(m_AsyncRecord.get()))
                m_AsyncQueued.fetch_add(1, std::memory_order_relaxed);
            else
                m_AsyncDropped.fetch_add(1, std::memory_order_relaxed);
            // Posted whether the record was queued or dropped.
            PostAsyncNotice();
            return true;
        case MuxAsync::DebugText:
        case MuxAsync::Dropped:
            return true;
    }
    return true;
}

// ---- worker ----

uint32_t CMUXPCComm::LinkWorkerThread() {
    // Holds m_hMutex for each cycle's work and releases it only for the pause. On stop it sets the
    // reader's flag and returns; Stop then joins it, and ClosePort joins the reader.
    std::unique_lock lock(m_hMutex);
    for (;;) {
        if (Stopping()) {
            lock.unlock();
            m_bStopReader.store(true, std::memory_order_release);
            return 0;
        }
        // Every cycle starts with a pause in which page commands get the mutex.
        lock.unlock();
        m_WakeEvent.Wait(m_Timing.CycleSleepMs, &m_bStopWorker);
        lock.lock();
        if (Stopping()) continue;
        // One step per cycle: SEARCH finds a port or else the tunnel, COUNTDOWN waits, CONNECT
        // asks for system info, and CONNECTED serves the boards.
        switch (m_State) {
            case MUXLINK_SEARCH:
                Search();
                break;
            case MUXLINK_COUNTDOWN:
                // With a countdown of 2 the value goes 2, 1, 0, the next cycle switches to
                // CONNECT, and Connect runs in the fourth cycle after Search.
                if (m_ConnectCountdown == 0) m_State = MUXLINK_CONNECT;
                else --m_ConnectCountdown;
                break;
            case MUXLINK_CONNECT:
                Connect();
                break;
            case MUXLINK_CONNECTED:
                ConnectedCycle();
                break;
        }
    }
}

// Without a tunnel gate, every board reads as absent.
bool CMUXPCComm::BoardValuePresent(int board) const {
    return m_pTunnelGate && m_pTunnelGate->IsBoardValuePresent(board);
}

// The tunnel needs a link and a gate, a connected receiver, and board 0's measurement value.
bool CMUXPCComm::TunnelAllowed() const {
    return m_pTunnelLink && m_pTunnelGate && m_pTunnelGate->IsRxConnected() && m_pTunnelGate->IsBoardValuePresent(0);
}

// Does nothing until device ids are set. A found port is preferred to the tunnel, and each route
// sets its own countdown. When neither is there, the state stays SEARCH.
void CMUXPCComm::Search() {
    if (m_VendorId == 0 || m_ProductIds[0] == 0) return;
    const PortSearchResult found = FindComPort(m_VendorId, m_ProductIds[0], m_ProductIds[1], m_ProductIds[2]);
    if (found.Status == PortSearch::Found) {
        m_bTunnel = 0;
        m_PortPath = found.Path;
        m_ConnectCountdown = m_Timing.PortConnectCycles;
        m_State = MUXLINK_COUNTDOWN;
    } else if (TunnelAllowed()) {
        m_bTunnel = 1;
        m_ConnectCountdown = m_Timing.TunnelConnectCycles;
        m_State = MUXLINK_COUNTDOWN;
    }
}

// The silence timer restarts here, so ConnectedCycle measures SilenceMs from the connection. A
// direct port is opened first. The link counts as connected only once GetSystemInfo answers, and
// its board count becomes the starting count. On failure the port closes and the search starts
// over.
void CMUXPCComm::Connect() {
    m_LastFrameTime.store(MonotonicMs(), std::memory_order_release);
    if (!m_bTunnel && !OpenPort()) {
        m_State = MUXLINK_SEARCH;
        return;
    }
    uint8_t count = 0;
    if (GetSystemInfo(&count)) {
        m_BoardCount.store(count, std::memory_order_release);
        m_State = MUXLINK_CONNECTED;
        return;
    }
    ClosePort();
    m_State = MUXLINK_SEARCH;
}

// Stops any earlier reader first, so two readers never share the port. The opened path's identity
// is kept so that ConnectedCycle notices when the device the ids find is no longer this one.
bool CMUXPCComm::OpenPort() {
    StopReader();
    if (!m_pPort->Open(m_PortPath)) return false;
    m_OpenedPortIdentity = PortIdentity(m_PortPath);
    // Purged before the reader starts, never by it: a reply to the first request may already
    // be on its way by the time a new thread runs.
    m_pPort->PurgeAll();
    m_bStopReader.store(false, std::memory_order_release);
    m_hReaderThread = std::thread([this] { LinkReaderThread(); });
    return true;
}

// Wakes the reader out of its port wait and joins it. When no reader thread is joinable, only the
// flag is set.
void CMUXPCComm::StopReader() {
    m_bStopReader.store(true, std::memory_order_release);
    m_pPort->WakeReader();
    if (m_hReaderThread.joinable()) m_hReaderThread.join();
}

void CMUXPCComm::ClosePort() {
    // The reader is joined before its port goes: a reused descriptor must never reach it.
    StopReader();
    m_pPort->Close();
}

// m_LastMuxBoardCount of -1 makes every board count as newly seen after the next connection, so
// each is read in full.
void CMUXPCComm::Disconnect() {
    m_LastMuxBoardCount = -1;
    ClosePort();
    m_State = MUXLINK_SEARCH;
    // The page reads all four statuses on any status message: the others are set before it.
    {
        std::lock_guard lock(m_BlockMutex);
        for (int b = 1; b < MUX_BOARD_COUNT; ++b) (*m_Boards)[b].Current.Status = BOARD_ABSENT;
    }
    PostBoardStatus(0, BOARD_ABSENT);
}

// Ends the connection when the route is gone or when no frame has come for more than SilenceMs.
// Behind the tunnel the route is gone when board 0's value is absent; otherwise, when the port is
// no longer found or is a different device. The now > last test keeps a timestamp newer than now
// from underflowing.
void CMUXPCComm::ConnectedCycle() {
    const uint64_t now = MonotonicMs();
    bool lost;
    if (m_bTunnel) {
        lost = !BoardValuePresent(0);
    } else {
        const PortSearchResult found = FindComPort(m_VendorId, m_ProductIds[0], m_ProductIds[1], m_ProductIds[2]);
        lost = found.Status != PortSearch::Found || PortIdentity(found.Path) != m_OpenedPortIdentity;
    }
    const uint64_t last = m_LastFrameTime.load(std::memory_order_acquire);
    if (lost || (now > last && now - last > m_Timing.SilenceMs)) {
        Disconnect();
        return;
    }
    if (m_bTunnel) {
        // Behind the receiver the boards show themselves by their measurement values: the
        // boards from 0 on whose value is present, up to the first gap.
        uint8_t count = 0;
        // Example: values present for boards 0, 1 and 3 give a count of 2, since board 2 is the
        // gap. Each present board also counts as a received frame for the silence check.
        while (count < MUX_BOARD_COUNT && BoardValuePresent(count)) {
            ++count;
            m_LastFrameTime.store(now, std::memory_order_release);
        }
        m_BoardCount.store(count, std::memory_order_release);
    }
    // Boards below the count are read and written. A board that has just dropped below the count
    // is posted absent once; the others have their status set to absent with no message.
    const int count = m_BoardCount.load(std::memory_order_acquire);
    for (int b = 0; b < MUX_BOARD_COUNT && !Stopping(); ++b) {
        if (b < count) {
            if (b >= m_LastMuxBoardCount) {
                // Newly seen: read everything; edits waiting for a board that went away are dropped.
                PostBoardStatus(b, BOARD_READING);
                std::lock_guard lock(m_BlockMutex);
                MuxBoardSlot& slot = (*m_Boards)[b];
                slot.Current.Valid = 0;
                DropWrites(slot);
                slot.ReadRequest = kAllBlocks;
            }
            ReadPass(b);
            WritePass(b);
        } else if (b < m_LastMuxBoardCount) {
            PostBoardStatus(b, BOARD_ABSENT);
        } else {
            std::lock_guard lock(m_BlockMutex);
            (*m_Boards)[b].Current.Status = BOARD_ABSENT;
        }
    }
    // Kept so that the next cycle can tell newly seen boards from newly gone ones.
    m_LastMuxBoardCount = count;
}

// Reads each requested block in bit order, 0 to 31, between the READING and READY statuses. A
// failed read puts its bit back for a later cycle. A block at or below MUXBLOCK_SETUP is marked
// valid only if no new request for it came during the read. ReadCount rises once per pass that
// read at least one such block.
void CMUXPCComm::ReadPass(int board) {
    MuxBoardSlot& slot = (*m_Boards)[board];
    {
        std::lock_guard lock(m_BlockMutex);
        if (slot.ReadRequest == 0) return;
    }
    PostBoardStatus(board, BOARD_READING);
    bool read = false;
    for (int i = 0; i < 32 && !Stopping(); ++i) {
        const uint32_t bit = 1u << i;
        {
            // The bit is taken out while its read runs: a request made meanwhile puts it back,
            // and the block is read again.
            std::lock_guard lock(m_BlockMutex);
            if (!(slot.ReadRequest & bit)) continue;
            slot.ReadRequest &= ~bit;
            slot.Current.Valid &= ~bit;
        }
        const bool ok = ReadBlock(board, bit);
        std::lock_guard lock(m_BlockMutex);
        if (!ok) slot.ReadRequest |= bit;
        else if (bit <= MUXBLOCK_SETUP && !(slot.ReadRequest & bit)) slot.Current.Valid |= bit;
        read = read || (ok && bit <= MUXBLOCK_SETUP);
    }
    if (read) {
        std::lock_guard lock(m_BlockMutex);
        ++slot.Current.ReadCount;
    }
    PostBoardStatus(board, BOARD_READY);
}

// Each request runs with m_BlockMutex released, and its result is stored under the mutex, so the
// page never waits out a round trip. Returns false only when the request failed.
bool CMUXPCComm::ReadBlock(int board, uint32_t bit) {
    MuxBoardSlot& slot = (*m_Boards)[board];
    const auto b = static_cast<uint8_t>(board);
    switch (bit) {
        case MUXBLOCK_VERSION: {
            uint32_t fw = 0, bl = 0;
            if (!GetVersion(b, &fw, &bl)) return false;
            std::lock_guard lock(m_BlockMutex);
            slot.Current.FW = fw;
            slot.Current.BL = bl;
            return true;
        }
        case MUXBLOCK_HARDWARE: {
            MuxHardwareInfo hw{};
            if (!GetHardwareInfo(b, &hw)) return false;
            std::lock_guard lock(m_BlockMutex);
            slot.Current.HardwareInfo = hw;
            return true;
        }
        case MUXBLOCK_PRODUCTION: {
            MuxProductionData pd{};
            if (!GetProductionData(b, &pd)) return false;
            std::lock_guard lock(m_BlockMutex);
            slot.Current.ProductionData = pd;
            return true;
        }
        case MUXBLOCK_SETUP: {
            // Current is written by this thread only, so reading it here needs no lock.
            if (!ReadSetupData(b, &slot.Current.HardwareInfo, m_WorkImage.get())) return false;
            std::lock_guard lock(m_BlockMutex);
            slot.Current.SetupData = *m_WorkImage;
            // What it holds now, whatever reached it.
            slot.Unacknowledged.clear();
            return true;
        }
        default:
            return true;  // names no block
    }
}

// Nothing is written until WriteHoldMs after the page's latest SetBoardData, nor when no write is
// requested. Bits are tried in order, 0 to 31.
void CMUXPCComm::WritePass(int board) {
    MuxBoardSlot& slot = (*m_Boards)[board];
    if (MonotonicMs() <= m_WriteHoldUntil.load(std::memory_order_acquire)) return;
    {
        std::lock_guard lock(m_BlockMutex);
        if (slot.WriteRequest == 0) return;
    }
    PostBoardStatus(board, BOARD_WRITING);
    for (int i = 0; i < 32 && !Stopping(); ++i) {
        const uint32_t bit = 1u << i;
        {
            std::lock_guard lock(m_BlockMutex);
            if (!(slot.WriteRequest & bit)) continue;
        }
        // A failed write keeps its bit and is tried again in a later cycle.
        WriteBlock(board, bit);
    }
    PostBoardStatus(board, BOARD_READY);
}

bool CMUXPCComm::WriteBlock(int board, uint32_t bit) {
    MuxBoardSlot& slot = (*m_Boards)[board];
    const auto b = static_cast<uint8_t>(board);
    // The bit is cleared only when what was sent is all that was handed over: an edit handed
    // over while the write ran is written in a later pass.
    switch (bit) {
        case MUXBLOCK_SETUP: {
            std::vector<uint16_t> resend;
            {
                // The page's edits over what the board holds now, whatever was read since they
                // were made or a failed write had acknowledged; what that write sent without an
                // acknowledgement goes out again.
                std::lock_guard lock(m_BlockMutex);
                *m_WorkImage = slot.Current.SetupData;
                // The image sent is the board's current setup with the pending edits applied.
                // WriteSetupData also gets the current setup and the earlier unacknowledged items
                // to resend.
                slot.SetupEdits.ApplyTo(*m_WorkImage);
                resend = slot.Unacknowledged;
            }
            if (!WriteSetupData(b, &slot.Current.HardwareInfo, m_WorkImage.get(), &slot.Current.SetupData, resend))
                return false;
            std::lock_guard lock(m_BlockMutex);
            // On success the image becomes the board's setup and the edits it carried are
            // forgotten. Edits made during the write remain and keep the bit set.
            slot.Current.SetupData = *m_WorkImage;
            slot.SetupEdits.ForgetSent(*m_WorkImage);
            if (slot.SetupEdits.Empty()) slot.WriteRequest &= ~bit;
            return true;
        }
        case MUXBLOCK_HARDWARE: {
            MuxHardwareInfo sent;
            {
                std::lock_guard lock(m_BlockMutex);
                // Pending is copied out under the lock and sent unlocked; whatever SetHardwareInfo
                // leaves in block becomes the current value. If the page changed Pending
                // meanwhile, the bit stays set and the new value goes out in a later pass.
                sent = slot.Pending.HardwareInfo;
            }
            MuxHardwareInfo block = sent;
            if (!SetHardwareInfo(b, &block)) return false;
            std::lock_guard lock(m_BlockMutex);
            slot.Current.HardwareInfo = block;
            if (std::memcmp(&slot.Pending.HardwareInfo, &sent, sizeof sent) == 0) slot.WriteRequest &= ~bit;
            return true;
        }
        case MUXBLOCK_PRODUCTION: {
            MuxProductionData sent;
            {
                std::lock_guard lock(m_BlockMutex);
                sent = slot.Pending.ProductionData;
            }
            MuxProductionData block = sent;
            if (!SetProductionData(b, &block)) return false;
            std::lock_guard lock(m_BlockMutex);
            slot.Current.ProductionData = block;
            if (std::memcmp(&slot.Pending.ProductionData, &sent, sizeof sent) == 0) slot.WriteRequest &= ~bit;
            return true;
        }
        default: {
            // A bit that names no block is cleared without sending anything.
            std::lock_guard lock(m_BlockMutex);
            slot.WriteRequest &= ~bit;
            return true;
        }
    }
}
