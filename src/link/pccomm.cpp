// The link object, its request exchange, its reader and its worker.
#include "link/pccomm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <utility>

#include "link/usbids.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/notifysink.h"
#include "platform/serialport.h"
#include "platform/trace.h"
#include "setup/tokentable.h"

namespace {

constexpr uint32_t kPortWriteTimeoutMs = 100;

}  // namespace

class CPCComm::ReaderSink : public FrameSink {
public:
    explicit ReaderSink(CPCComm& link) : m_Link(link) {}
    void OnFrame(const CommFrame& frame) override {
        if (!m_Link.HandleAsyncFrame(frame)) m_Link.OnReplyFrame(frame);
    }
    void OnChunkDropped() override { m_Link.m_pPort->PurgeReceive(); }

private:
    CPCComm& m_Link;
};

CPCComm::CPCComm(const LinkTiming& timing, std::unique_ptr<PortLocator> locator)
    : m_Timing(timing),
      m_pLocator(locator ? std::move(locator) : std::make_unique<UsbPortLocator>(LINK_PORT_ENV)),
      m_pPort(CreateSerialPort()),
      m_Assembler(timing.FrameTimeoutMs, MonotonicMs()),
      m_AsyncFifo(std::make_unique<CircularFifo<T_AsyncDataCollector, ASYNC_QUEUE_SIZE>>()) {
    m_hWorkerThread = std::thread([this] { LinkWorkerThread(); });
}

CPCComm::~CPCComm() { Stop(); }

void CPCComm::SetNotifyWindow(NotifySink* sink) {
    std::lock_guard lock(m_NotifyMutex);
    m_pNotifyWnd.store(sink, std::memory_order_release);
    m_AsyncNotice.Reset(sink, !m_AsyncFifo->IsEmpty());
}

void CPCComm::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard lock(m_NotifyMutex);
    if (NotifySink* sink = m_pNotifyWnd.load(std::memory_order_acquire)) sink->Post(message, wParam, lParam);
}

// A state is posted when it changes: the idle cycles set the same states again and again,
// and each post wakes the window.
void CPCComm::SetConnectState(uint32_t state, bool always) {
    if (m_ConnectState.exchange(state, std::memory_order_acq_rel) != state || always)
        Post(WM_COMM_STATE, state, m_LinkState.load(std::memory_order_acquire));
}

void CPCComm::SetLinkState(uint32_t state) {
    if (m_LinkState.exchange(state, std::memory_order_acq_rel) != state)
        Post(WM_COMM_STATE, m_ConnectState.load(std::memory_order_acquire), state);
}

void CPCComm::SetDeviceIds(uint32_t vendorId, uint32_t pid1, uint32_t pid2, uint32_t pid3) {
    std::lock_guard lock(m_hMutex);
    ClosePort();
    m_bRxPresent.store(false, std::memory_order_release);
    m_bTxPresent.store(false, std::memory_order_release);
    m_bPortFound = false;
    // Marked first: whoever learns of the lost connection finds the versions already stale.
    MarkVersionAndDynamic(true, true);
    SetConnectState(CONNECT_NONE, true);  // a window that has just started listening learns the state
    m_VendorId = vendorId;
    m_ProductIds = {pid1, pid2, pid3};
}

void CPCComm::Lock() { m_hMutex.lock(); }
void CPCComm::Unlock() { m_hMutex.unlock(); }

void CPCComm::Stop() {
    m_bStopWorker.store(true, std::memory_order_release);
    m_bStopReader.store(true, std::memory_order_release);
    m_WakeEvent.Wake();
    m_hReplyEvent.Wake();
    if (m_hWorkerThread.joinable()) m_hWorkerThread.join();
    // The worker has ended: the reader and the port are ours alone now.
    ClosePort();
}

PortSearchResult CPCComm::FindComPort(uint32_t vendorId, uint32_t pid1, uint32_t pid2, uint32_t pid3) {
    return m_pLocator->Find(vendorId, {pid1, pid2, pid3});
}

uint16_t CPCComm::GetTokenSize(uint16_t id) { return ::GetTokenSize(id); }
uint16_t CPCComm::GetTokenWireLength(uint16_t id) { return ::GetTokenWireLength(id); }

// ---- request exchange ----

void CPCComm::BuildRequestFrame(uint16_t cmd, uint16_t dataLength, uint8_t dest) {
    std::memset(&m_TxFrame, 0, sizeof m_TxFrame);
    m_TxFrame.Start = FRAME_START;
    m_TxFrame.Source = ADDR_PC;
    m_TxFrame.Dest = dest;
    m_TxFrame.Cmd = cmd;
    m_TxFrame.Length = static_cast<uint16_t>(std::min<size_t>(dataLength + FRAME_OVERHEAD, MAX_FRAME_LENGTH));
}

uint32_t CPCComm::ReplyTimeout(uint32_t ms) const {
    if (ms == 0) return 0;
    return std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{ms} * m_Timing.ReplyTimeoutPercent / 100));
}

bool CPCComm::TxRxFrame(uint32_t timeoutMs) {
    Post(WM_COMM_STATE, FRAME_SENT, 0);
    SealFrame(m_TxFrame);
    // A reply that came late for an earlier request must not answer this one.
    m_hReplyEvent.Reset();
    const size_t length = m_TxFrame.Length;
    bool sent = false;
    m_LostRepliesAtSend = LostRepliesNow(m_Timing.LostReplies);
    if (!Stopping() && m_pPort->IsOpen()) {
        sent = m_pPort->Write(FrameBytes(m_TxFrame), length, kPortWriteTimeoutMs) == length;
    }
    if (timeoutMs == 0) return true;
    if (sent && WaitForReply(timeoutMs)) return true;
    if (TraceEnabled()) {
        char text[256];
        int pos = std::snprintf(text, sizeof text, "TxRxFrame() Error! TX-Frame: S:%u D:%u C:0x%04X L:%3u CRC:0x%04X Data: ",
                                unsigned{m_TxFrame.Source}, unsigned{m_TxFrame.Dest}, unsigned{m_TxFrame.Cmd},
                                unsigned{m_TxFrame.Length}, unsigned{m_TxFrame.Checksum});
        const size_t n = FrameDataLength(m_TxFrame);
        auto add = [&](size_t i) {
            if (pos > 0 && static_cast<size_t>(pos) < sizeof text)
                pos += std::snprintf(text + pos, sizeof text - pos, "%02X ", unsigned{m_TxFrame.Data[i]});
        };
        for (size_t i = 0; i < std::min<size_t>(n, 16); ++i) add(i);
        if (n > 16) {
            if (pos > 0 && static_cast<size_t>(pos) < sizeof text) pos += std::snprintf(text + pos, sizeof text - pos, " ... ");
            for (size_t i = n - 16; i < n; ++i) add(i);
        }
        Trace("%s\n", text);
    }
    Post(WM_COMM_STATE, FRAME_FAILED, 0);
    return false;
}

bool CPCComm::WaitForReply(uint32_t timeoutMs) {
    const uint32_t timeout = ReplyTimeout(timeoutMs);
    if (!WaitForReplyEvent(m_hReplyEvent, timeout, &m_bStopWorker, m_Timing.LostReplies, m_LostRepliesAtSend)) return false;
    {
        std::lock_guard lock(m_ReplyMutex);
        m_ReplyFrame = m_IncomingReply;
    }
    if (m_ReplyFrame.Dest != ADDR_PC) return false;
    Post(WM_COMM_STATE, FRAME_REPLIED, 0);
    return true;
}

// ---- reader ----

uint32_t CPCComm::LinkReaderThread() {
    ReadPortUntilStopped(
        *m_pPort, m_bStopReader, m_Timing.ReaderPollMs, [this](const uint8_t* chunk, int count) { OnEvent(chunk, count); },
        [this] {
            // Unplugged: the worker, asleep or not, lets the port go in its next cycle.
            if (!m_bPortFailed.exchange(true, std::memory_order_acq_rel)) WakeWorker();
        });
    return 0;
}

void CPCComm::OnEvent(const uint8_t* chunk, int count) {
    if (count <= 0) return;
    ReaderSink sink(*this);
    m_Assembler.Feed(chunk, static_cast<size_t>(count), MonotonicMs(), sink);
}

void CPCComm::OnReplyFrame(const CommFrame& frame) {
    {
        std::lock_guard lock(m_ReplyMutex);
        m_IncomingReply = frame;
    }
    m_hReplyEvent.Set();
}

bool CPCComm::HandleAsyncFrame(const CommFrame& frame) {
    const uint16_t code = frame.Cmd;
    if (code == ASYNC_DEBUG_TEXT) {
        TraceDebugText(frame);
        return true;
    }
    if (!m_pNotifyWnd.load(std::memory_order_acquire)) return true;
    switch (m_Decoder.Decode(frame, m_AsyncRecord)) {
        case AsyncRecordDecoder::Outcome::Reply:
            return false;
        case AsyncRecordDecoder::Outcome::Consumed:
            return true;
        case AsyncRecordDecoder::Outcome::Record:
            break;
    }
    if (code == ASYNC_SYSTEM_INFO) {
        SystemInfo info{};
        ReadSystemInfo(m_AsyncRecord.Data, kSystemInfoSize, info);
        OnSystemInfo(info);
    }
    // A full queue drops the record. A notice is pending then, as it is whenever records
    // wait: a flood posts no more than one.
    if (m_AsyncFifo->Push(&m_AsyncRecord))
        m_AsyncQueued.fetch_add(1, std::memory_order_relaxed);
    else
        m_AsyncDropped.fetch_add(1, std::memory_order_relaxed);
    PostAsyncNotice(code);
    return true;
}

void CPCComm::PostAsyncNotice(uintptr_t code) {
    std::lock_guard lock(m_NotifyMutex);
    m_AsyncNotice.Post(m_pNotifyWnd.load(std::memory_order_acquire), code);
}

void CPCComm::OnSystemInfo(const SystemInfo& info) {
    const bool rx = ::IsRxPresent(info), tx = ::IsTxPresent(info);
    m_bRxPresent.store(rx, std::memory_order_release);
    m_bTxPresent.store(tx, std::memory_order_release);
    // The idents first: the marks wake the worker at the end, and a worker woken before the
    // idents marked what they ask for could find nothing to do and rest until woken again.
    ObserveSystemIdents(info);
    MarkVersionAndDynamic(!tx, !rx);
}

// ---- worker ----

uint32_t CPCComm::LinkWorkerThread() {
    m_hMutex.lock();
    for (;;) {
        if (Stopping()) {
            m_hMutex.unlock();
            m_bStopReader.store(true, std::memory_order_release);
            return 1;
        }
        // After a transfer the next cycle starts at once, still holding the mutex.
        if (RunCycle() != Step::Transferred) IdleSleep();
    }
}

CPCComm::PendingWork CPCComm::WorkPending() const {
    const auto read = [](const auto& block) {
        return block.bReadRequest.load(std::memory_order_acquire) && !block.bLoaded.load(std::memory_order_acquire);
    };
    // A write waits for its block to be read.
    const auto write = [](const auto& block) {
        return block.bWriteRequest.load(std::memory_order_acquire) && block.bLoaded.load(std::memory_order_acquire);
    };
    PendingWork pending;
    const auto device = [&](auto& version, auto& hardware, auto& production, auto& setup, auto& dynamic) {
        pending.Now = pending.Now || read(version) || read(hardware) || read(production) || read(setup) || read(dynamic);
        pending.Writes = pending.Writes || write(hardware) || write(production) || write(setup) || write(dynamic);
    };
    std::lock_guard lock(m_BlockMutex);
    if (m_bTxPresent.load(std::memory_order_acquire)) {
        pending.Now = m_bSetTimeRequest.load(std::memory_order_acquire);
        // A cycle ends at a transmitter told too old.
        if (TxTooOld()) return pending;
        device(m_TxVersion, m_TxHardware, m_TxProduction, m_TxSetup, m_TxDynamic);
    }
    if (m_bRxPresent.load(std::memory_order_acquire))
        device(m_RxVersion, m_RxHardware, m_RxProduction, m_RxSetup, m_RxDynamic);
    return pending;
}

void CPCComm::IdleSleep() {
    using namespace std::chrono;
    SetLinkState(LINK_IDLE);
    // Searching, counting down, or what failed in this cycle: the next cycle after a pause.
    // Connected with nothing to do: no time-out at all, and nothing is looked at until a
    // request, or the reader finding the port hung up, wakes the worker.
    const PendingWork pending = m_bPortOpen ? WorkPending() : PendingWork{};
    const auto now = steady_clock::now();
    std::optional<steady_clock::time_point> wake;
    if (!m_bPortOpen || pending.Now) wake = now + milliseconds(m_Timing.IdleSleepMs);
    if (pending.Writes) {
        // A write waiting for its hold is due when the hold has passed, not up to a pause later.
        // The monotonic clock counts from the steady clock's epoch.
        const steady_clock::time_point holdPassed(microseconds(m_WriteHoldUntil.load(std::memory_order_acquire) + 1));
        const steady_clock::time_point due = holdPassed > now ? holdPassed : now + milliseconds(m_Timing.IdleSleepMs);
        wake = wake ? std::min(*wake, due) : due;
    }
    m_hMutex.unlock();
    if (wake) m_WakeEvent.WaitUntil(*wake, &m_bStopWorker);
    else m_WakeEvent.Wait(AutoResetEvent::kWaitForever, &m_bStopWorker);
    m_hMutex.lock();
}

CPCComm::Step CPCComm::RunCycle() {
    if (!m_bPortFound && m_VendorId != 0 && m_ProductIds[0] != 0) {
        const PortSearchResult found = FindComPort(m_VendorId, m_ProductIds[0], m_ProductIds[1], m_ProductIds[2]);
        if (found.Status == PortSearch::Found) {
            m_bPortFound = true;
            m_bPortOpen = false;
            m_PortPath = found.Path;
            m_ConnectCountdown = m_Timing.ConnectCycles;
            SetConnectState(CONNECT_PENDING);
        } else {
            SetConnectState(found.Status == PortSearch::Ambiguous ? CONNECT_AMBIGUOUS : CONNECT_NONE);
        }
    }

    if (m_bPortFound && !m_bPortOpen) {
        if (m_ConnectCountdown > 0) {
            --m_ConnectCountdown;
            return Step::Idle;
        }
        if (!OpenPort()) {
            m_bPortFound = false;
            SetConnectState(CONNECT_NONE);
            return Step::Idle;
        }
        SetLinkState(LINK_READING);
        SystemInfo info{};
        if (!GetSystemInfo(&info)) {
            // Opened again in the next cycle, without a countdown, while the device stays found.
            ClosePort();
            return Step::Idle;
        }
        m_bRxPresent.store(::IsRxPresent(info), std::memory_order_release);
        m_bTxPresent.store(::IsTxPresent(info), std::memory_order_release);
        ObserveSystemIdents(info);
        SetConnectState(CONNECT_OK);
        SetLinkState(LINK_IDLE);
    } else if (m_bPortFound && m_bPortOpen) {
        const PortSearchResult found = FindComPort(m_VendorId, m_ProductIds[0], m_ProductIds[1], m_ProductIds[2]);
        // A port that hung up never works again, even while it is still listed for a moment.
        if (m_bPortFailed.load(std::memory_order_acquire) || found.Status != PortSearch::Found ||
            PortIdentity(found.Path) != m_OpenedPortIdentity) {
            DropConnection(found.Status);
            return Step::Transferred;
        }
    }
    if (!m_bPortOpen) return Step::Idle;

    if (m_bTxPresent.load(std::memory_order_acquire)) {
        const Step step = RunDeviceSteps(true);
        if (step != Step::Continue) return step;
    }
    if (m_bRxPresent.load(std::memory_order_acquire)) {
        const Step step = RunDeviceSteps(false);
        if (step != Step::Continue) return step;
    }
    return Step::Idle;
}

bool CPCComm::OpenPort() {
    StopReader();
    if (!m_pPort->Open(m_PortPath)) return false;
    m_OpenedPortIdentity = PortIdentity(m_PortPath);
    m_bPortOpen = true;
    // Purged before the reader starts, never by it: a reply to the first request may already
    // be on its way by the time a new thread runs.
    m_pPort->PurgeAll();
    m_bPortFailed.store(false, std::memory_order_release);
    m_bStopReader.store(false, std::memory_order_release);
    m_hReaderThread = std::thread([this] { LinkReaderThread(); });
    return true;
}

void CPCComm::StopReader() {
    m_bStopReader.store(true, std::memory_order_release);
    m_pPort->WakeReader();
    if (m_hReaderThread.joinable()) m_hReaderThread.join();
}

void CPCComm::ClosePort() {
    // The reader is joined before its port goes: a reused descriptor must never reach it.
    StopReader();
    m_pPort->Close();
    m_bPortOpen = false;
}

void CPCComm::DropConnection(PortSearch reason) {
    ClosePort();
    m_bRxPresent.store(false, std::memory_order_release);
    m_bTxPresent.store(false, std::memory_order_release);
    m_bPortFound = false;
    MarkVersionAndDynamic(true, true);
    SetConnectState(reason == PortSearch::Ambiguous ? CONNECT_AMBIGUOUS : CONNECT_NONE);
}

template <typename T, typename Get>
CPCComm::Step CPCComm::ReadStep(DeviceBlock<T>& block, uint32_t mask, const char* trace, Get get) {
    if (!block.bReadRequest.load(std::memory_order_acquire) || block.bLoaded.load(std::memory_order_acquire))
        return Step::Continue;
    SetLinkState(LINK_READING);
    Trace("%s", trace);
    uint32_t generation;
    {
        std::lock_guard lock(m_BlockMutex);
        generation = block.ReadGeneration;
    }
    auto record = std::make_unique<T>();
    if (!get(record.get())) return Step::Continue;
    bool counted;
    {
        std::lock_guard lock(m_BlockMutex);
        block.Current = *record;
        // What it holds now, whatever reached it.
        block.Unacknowledged.clear();
        // Re-marked while the read ran: what came may be stale, so the block is read again,
        // and it confirms nothing.
        CheckIdentity((mask & BLOCK_TX) != 0, *record, generation == block.ReadGeneration);
        // Dropped as another device's by the check: read again too.
        counted = generation == block.ReadGeneration;
        if (counted) {
            block.bLoaded.store(true, std::memory_order_release);
            block.bReadRequest.store(false, std::memory_order_release);
        }
    }
    if (counted) Post(WM_COMM_EVENT, COMMEVENT_BLOCK_READ, mask);
    return Step::Transferred;
}

template <typename T>
void CPCComm::CheckIdentity(bool tx, const T& record, bool counted) {
    if constexpr (std::is_same_v<T, ProductionData>) {
        ObserveIdentity(tx, IdentityField::Production, static_cast<uint64_t>(record.Serial));
    } else if constexpr (std::is_same_v<T, DynamicData>) {
        const uint64_t serial = static_cast<uint64_t>(tx ? record.TxSerial : record.RxSerial);
        const IdentityMatch match = ObserveIdentity(tx, IdentityField::Dynamic, serial);
        DeviceIdentity& identity = tx ? m_TxIdentity : m_RxIdentity;
        if (match == IdentityMatch::Other || !counted) return;
        if (match == IdentityMatch::Same) ConfirmToldIdent(tx);
        // Still there after the ident told before the read was asked for.
        if (identity.IdentChecked) identity.IdentSettled = std::exchange(identity.IdentChecked, std::nullopt);
        if (!identity.Unverified) return;
        // Back after a gap: its own serial decides, else the ident the interface told; without
        // either, what is kept of the device before is not taken for its own. Checked for an
        // ident told, with no gap, a device that tells no serial told none again.
        const bool noneAgain = match == IdentityMatch::Unknown && serial == 0;
        if (match == IdentityMatch::Same || (noneAgain && (identity.IdentMatched || identity.UnverifiedForIdent))) {
            identity.Unverified = false;
            identity.UnverifiedForIdent = false;
            return;
        }
        ReplaceDevice(tx, false);
        identity.DynamicSerial = serial;
    }
}

bool CPCComm::WriteMayGoOn() {
    const bool tx = m_WritingTx;
    if (WriteAbandoned()) return false;
    if (!IsUnverified(tx)) return true;
    // Gone from the radio link meanwhile: nothing to ask until it is back.
    if (!(tx ? IsTxPresent() : IsRxPresent())) return false;
    const CommFrame request = m_TxFrame;
    ReadStep(tx ? m_TxDynamic : m_RxDynamic, (tx ? BLOCK_TX : BLOCK_RX) | BLOCK_DYNAMIC, tx ? "dd-tx\n" : "dd-rx\n",
             [&](DynamicData* out) { return GetDynamicData(tx ? ADDR_TX : ADDR_RX, out); });
    m_TxFrame = request;
    // Another device, or none that could show it is the same: the rest waits or is dropped.
    if (WriteAbandoned() || IsUnverified(tx)) return false;
    SetLinkState(LINK_WRITING);
    return true;
}

bool CPCComm::IsUnverified(bool tx) const {
    std::lock_guard lock(m_BlockMutex);
    return (tx ? m_TxIdentity : m_RxIdentity).Unverified;
}

template <typename T, typename Set>
CPCComm::Step CPCComm::WriteStep(DeviceBlock<T>& block, bool compareFirst, Set set) {
    if (m_bWritesHeld) return Step::Continue;
    if (!block.bWriteRequest.load(std::memory_order_acquire) || !block.bLoaded.load(std::memory_order_acquire))
        return Step::Continue;
    if (MonotonicUs() <= m_WriteHoldUntil.load(std::memory_order_acquire)) return Step::Continue;
    auto copy = std::make_unique<T>();
    {
        // The edits over what the device holds now: a read since they were handed over, or
        // since a write of them failed, keeps every value they do not change.
        std::lock_guard lock(m_BlockMutex);
        *copy = block.Current;
        block.Edits.ApplyTo(*copy);
        if (compareFirst && block.Unacknowledged.empty() && std::memcmp(copy.get(), &block.Current, sizeof(T)) == 0) {
            block.bWriteRequest.store(false, std::memory_order_release);
            block.Edits.Clear();
            return Step::Continue;
        }
    }
    SetLinkState(LINK_WRITING);
    // The commands note each write the device acknowledged: an empty token list sends nothing.
    if (!set(*copy)) return Step::Continue;
    {
        std::lock_guard lock(m_BlockMutex);
        block.Current = *copy;
        // Acknowledged whole: it holds what was sent.
        block.Unacknowledged.clear();
        // An edit handed over while the write ran is still to be sent.
        block.Edits.ForgetSent(*copy);
        if (block.Edits.Empty()) block.bWriteRequest.store(false, std::memory_order_release);
    }
    return Step::Transferred;
}

CPCComm::Step CPCComm::SetupStep(bool tx) {
    DeviceBlock<SetupData>& setup = tx ? m_TxSetup : m_RxSetup;
    DeviceBlock<HardwareInfo>& hardware = tx ? m_TxHardware : m_RxHardware;
    const uint8_t dest = tx ? ADDR_TX : ADDR_RX;
    const bool wantsRead = setup.bReadRequest && !setup.bLoaded;
    const bool wantsWrite = !m_bWritesHeld && setup.bWriteRequest && setup.bLoaded && MonotonicUs() > m_WriteHoldUntil;
    if (!wantsRead && !wantsWrite) return Step::Continue;
    // The token list follows the device's hardware info.
    if (!hardware.bLoaded) {
        bool alreadyRequested;
        {
            std::lock_guard lock(m_BlockMutex);
            alreadyRequested = hardware.bReadRequest.exchange(true);
        }
        // When it was requested, its read has just failed in this cycle: go on with the others.
        return alreadyRequested ? Step::Continue : Step::Transferred;
    }
    const HardwareInfo hw = hardware.Current;
    Step step = ReadStep(setup, (tx ? BLOCK_TX : BLOCK_RX) | BLOCK_SETUP, tx ? "sd-tx\n" : "sd-rx\n",
                         [&](SetupData* out) { return ReadSetupData(dest, &hw, out); });
    if (step != Step::Continue) return step;
    if (!wantsWrite) return Step::Continue;
    return WriteStep(setup, true, [&](const SetupData& image) {
        Trace("%s", tx ? "sd-tx\n" : "sd-rx\n");
        auto old = std::make_unique<SetupData>(setup.Current);
        std::vector<uint16_t> resend;
        {
            std::lock_guard lock(m_BlockMutex);
            resend = setup.Unacknowledged;
        }
        return WriteSetupData(dest, &hw, true, &image, old.get(), resend);
    });
}

CPCComm::Step CPCComm::RunDeviceSteps(bool tx) {
    const uint8_t dest = tx ? ADDR_TX : ADDR_RX;
    const uint32_t device = tx ? BLOCK_TX : BLOCK_RX;

    if (tx && m_bSetTimeRequest.load(std::memory_order_acquire)) {
        SetLinkState(LINK_WRITING);
        uint32_t seconds = static_cast<uint32_t>(std::time(nullptr));
        if (SetTime(ADDR_TX, &seconds)) m_bSetTimeRequest.store(false, std::memory_order_release);
    }

    VersionBlock& version = tx ? m_TxVersion : m_RxVersion;
    if (tx) {
        // Nothing is read of a transmitter told too old, nor of the receiver behind it, until
        // its version is asked for again.
        std::lock_guard lock(m_BlockMutex);
        if (TxTooOld()) return Step::Idle;
    }
    if (version.bReadRequest && !version.bLoaded) {
        SetLinkState(LINK_READING);
        Trace("%s", tx ? "version-tx\n" : "version-rx\n");
        uint32_t generation;
        {
            std::lock_guard lock(m_BlockMutex);
            generation = version.ReadGeneration;
        }
        uint32_t fw = 0, bl = 0, sw = 0;
        if (GetVersion(dest, &fw, &bl, &sw)) {
            if (tx && fw < MIN_TX_FIRMWARE) {
                {
                    std::lock_guard lock(m_BlockMutex);
                    // Re-marked while the read ran: asked again after the pause.
                    const bool counted = generation == version.ReadGeneration;
                    InvalidateLocked(true, false);
                    // Else not before the version is re-marked or a read is asked for: the
                    // transmitter answers the same until it goes or another takes its place.
                    if (counted) m_TxTooOldGeneration = version.ReadGeneration;
                }
                Post(WM_COMM_EVENT, COMMEVENT_FW_TOO_OLD, MIN_TX_FIRMWARE);
                return Step::Idle;
            }
            TxExtInfo ext{};
            const bool haveExt = tx && fw >= TX_EXT_INFO_FIRMWARE && GetTxExtInfo(&ext);
            bool counted;
            {
                std::lock_guard lock(m_BlockMutex);
                version.Version = {fw, bl, sw};
                if (tx) {
                    m_TxExt.Present = 0;
                    if (haveExt) m_TxExt = ext;
                }
                counted = generation == version.ReadGeneration;
                if (counted) {
                    version.bLoaded.store(true, std::memory_order_release);
                    version.bReadRequest.store(false, std::memory_order_release);
                }
            }
            if (counted) Post(WM_COMM_EVENT, COMMEVENT_BLOCK_READ, device | BLOCK_VERSION);
            return Step::Transferred;
        }
    }

    DeviceBlock<HardwareInfo>& hardware = tx ? m_TxHardware : m_RxHardware;
    DeviceBlock<ProductionData>& production = tx ? m_TxProduction : m_RxProduction;
    DeviceBlock<DynamicData>& dynamic = tx ? m_TxDynamic : m_RxDynamic;
    m_bWritesHeld = IsUnverified(tx);
    m_WritingTx = tx;
    m_WritingEpoch = DeviceEpoch(tx);
    Step step;
    step = ReadStep(hardware, device | BLOCK_HARDWARE, tx ? "hd-tx\n" : "hd-rx\n",
                    [&](HardwareInfo* out) { return GetHardwareInfo(dest, out); });
    if (step != Step::Continue) return step;
    step = WriteStep(hardware, false, [&](const HardwareInfo& in) { return SetHardwareInfo(dest, &in); });
    if (step != Step::Continue) return step;
    step = ReadStep(production, device | BLOCK_PRODUCTION, tx ? "pd-tx\n" : "pd-rx download\n",
                    [&](ProductionData* out) { return GetProductionData(dest, out); });
    if (step != Step::Continue) return step;
    step = WriteStep(production, false, [&](const ProductionData& in) {
        Trace("%s", tx ? "pd-tx\n" : "pd-rx upload\n");
        return SetProductionData(dest, &in);
    });
    if (step != Step::Continue) return step;
    step = SetupStep(tx);
    if (step != Step::Continue) return step;
    step = ReadStep(dynamic, device | BLOCK_DYNAMIC, tx ? "dd-tx\n" : "dd-rx\n",
                    [&](DynamicData* out) { return GetDynamicData(dest, out); });
    if (step != Step::Continue) return step;
    return WriteStep(dynamic, true, [&](const DynamicData& in) {
        Trace("%s", tx ? "dd-tx\n" : "dd-rx\n");
        NoteRecordSent(dynamic, in);
        return SetDynamicData(dest, &in);
    });
}
