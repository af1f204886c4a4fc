// The device blocks: requests from the GUI thread, accessors and the record commands.
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "link/pccomm.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "setup/tokens.h"

namespace {

// True when the mask names the block: its device bit and its block bit are both in it.
bool Names(uint32_t mask, uint32_t device, uint32_t block) { return (mask & device) && (mask & block); }

template <typename T>
void ClearBlock(DeviceBlock<T>& block) {
    block.bWriteRequest.store(false, std::memory_order_release);
    block.Edits.Clear();
    block.Unacknowledged.clear();
    block.bLoaded.store(false, std::memory_order_release);
    ++block.ReadGeneration;
}

// Asked for again: a read that was under way does not count (its ReadGeneration has passed).
template <typename Block>
void MarkForReading(Block& block) {
    block.bReadRequest.store(true, std::memory_order_release);
    block.bLoaded.store(false, std::memory_order_release);
    ++block.ReadGeneration;
}

// Who a device is, its own serial, is never written to it: a model or another device's data
// handed over keeps the serial the device told.
void KeepOwnSerial(DynamicData& work, const DynamicData& shown, bool tx) {
    if (tx) work.TxSerial = shown.TxSerial;
    else work.RxSerial = shown.RxSerial;
}
void KeepOwnSerial(ProductionData& work, const ProductionData& shown, bool) { work.Serial = shown.Serial; }
void KeepOwnSerial(SetupData&, const SetupData&, bool) {}
void KeepOwnSerial(HardwareInfo&, const HardwareInfo&, bool) {}

template <typename T>
void HandOver(DeviceBlock<T>& block, bool tx) {
    KeepOwnSerial(block.Work, block.Shown, tx);
    block.Edits.Take(block.Shown, block.Work);
    block.Shown = block.Work;
    block.bWriteRequest.store(true, std::memory_order_release);
}

// Whether the edits waiting in a block would change what the device holds, as a write of them
// would find, beyond what was sent to it without an acknowledgement (a record sent whole, as
// it went out: an edit made while it waited for its reply was never sent); with nothing read
// to compare with, they count.
template <typename T>
bool EditsUnsent(const DeviceBlock<T>& block) {
    if (block.Edits.Empty()) return false;
    // Not read, they count, unless a record went out: marked for reading again since, Current
    // still holds what was read before it.
    if (block.Unacknowledged.empty() && !block.bLoaded.load(std::memory_order_acquire)) return true;
    auto image = std::make_unique<T>(block.Current);
    block.Edits.ApplyTo(*image);
    const T& reached = block.Unacknowledged.empty() ? block.Current : block.Sent;
    return std::memcmp(image.get(), &reached, sizeof(T)) != 0;
}

// The same for a setup image, over the tokens the device carries: a slot it has no token for
// (a curve beyond its count) is never sent.
bool SetupEditsUnsent(const DeviceBlock<SetupData>& setup, const DeviceBlock<HardwareInfo>& hardware, SetupRole role) {
    if (setup.Edits.Empty()) return false;
    // Marked for reading again since tokens were sent, it still holds what was read and sent.
    const bool read = setup.bLoaded.load(std::memory_order_acquire) && hardware.bLoaded.load(std::memory_order_acquire);
    if (!read && setup.Unacknowledged.empty()) return true;
    auto image = std::make_unique<SetupData>(setup.Current);
    setup.Edits.ApplyTo(*image);
    // What the device holds had every token sent to it arrived, as it went out: an edit made
    // since was never sent.
    auto reached = std::make_unique<SetupData>(setup.Current);
    for (const SetupToken& slot : BuildChangedWireRecords(setup.Unacknowledged, setup.Sent, setup.Current))
        PlaceTokenSlot(slot, *reached);
    return !CompareSetupImages(hardware.Current, *image, *reached, role);
}

template <typename T>
void Revert(DeviceBlock<T>& block) {
    if (!block.bLoaded.load(std::memory_order_acquire)) return;
    block.Work = block.Current;
    block.Edits.ApplyTo(block.Work);
    block.Shown = block.Work;
}

}  // namespace

bool CPCComm::IsLoaded(uint32_t mask) const {
    bool loaded = true;
    auto test = [&](uint32_t pair, const std::atomic<bool>& flag) {
        if ((mask & pair) == pair) loaded = loaded && flag.load(std::memory_order_acquire);
    };
    test(BLOCK_TX | BLOCK_HARDWARE, m_TxHardware.bLoaded);
    test(BLOCK_RX | BLOCK_HARDWARE, m_RxHardware.bLoaded);
    test(BLOCK_TX | BLOCK_PRODUCTION, m_TxProduction.bLoaded);
    test(BLOCK_RX | BLOCK_PRODUCTION, m_RxProduction.bLoaded);
    test(BLOCK_TX | BLOCK_SETUP, m_TxSetup.bLoaded);
    test(BLOCK_RX | BLOCK_SETUP, m_RxSetup.bLoaded);
    test(BLOCK_TX | BLOCK_DYNAMIC, m_TxDynamic.bLoaded);
    test(BLOCK_RX | BLOCK_DYNAMIC, m_RxDynamic.bLoaded);
    test(BLOCK_TX | BLOCK_VERSION, m_TxVersion.bLoaded);
    test(BLOCK_RX | BLOCK_VERSION, m_RxVersion.bLoaded);
    return loaded;
}

void CPCComm::RequestRead(bool tx, bool rx) {
    std::lock_guard lock(m_BlockMutex);
    auto request = [](auto& hardware, auto& production, auto& setup, auto& dynamic, VersionBlock& version) {
        hardware.bReadRequest.store(true, std::memory_order_release);
        production.bReadRequest.store(true, std::memory_order_release);
        setup.bReadRequest.store(true, std::memory_order_release);
        dynamic.bReadRequest.store(true, std::memory_order_release);
        version.bReadRequest.store(true, std::memory_order_release);
    };
    if (tx) {
        request(m_TxHardware, m_TxProduction, m_TxSetup, m_TxDynamic, m_TxVersion);
        // A transmitter told too old is asked again.
        m_TxTooOldGeneration.reset();
    }
    if (rx) {
        request(m_RxHardware, m_RxProduction, m_RxSetup, m_RxDynamic, m_RxVersion);
        // The transmitter's dynamic data carries the type and firmware of the connected receiver.
        m_TxDynamic.bReadRequest.store(true, std::memory_order_release);
        m_TxDynamic.bLoaded.store(false, std::memory_order_release);
        ++m_TxDynamic.ReadGeneration;
    }
    WakeWorker();
}

void CPCComm::RequestWrite(uint32_t mask) {
    std::lock_guard lock(m_BlockMutex);
    HandOverLocked(mask);
}

void CPCComm::RequestWrite(uint32_t mask, uint32_t deviceEpoch) {
    std::lock_guard lock(m_BlockMutex);
    // An edit made on the data of the device before is not written, and the user is told so
    // when it would have changed something.
    for (const bool tx : {true, false}) {
        if (!(mask & (tx ? BLOCK_TX : BLOCK_RX)) || DeviceEpoch(tx) == deviceEpoch) continue;
        if (HandOverChangesDevice(mask & ~uint32_t{tx ? BLOCK_RX : BLOCK_TX}))
            News(tx).fetch_or(NEWS_EDITS_DROPPED, std::memory_order_acq_rel);
        return;
    }
    HandOverLocked(mask);
}

bool CPCComm::HandOverChangesDevice(uint32_t mask) const {
    const bool tx = (mask & BLOCK_TX) != 0;
    const uint32_t device = tx ? BLOCK_TX : BLOCK_RX;
    const DeviceBlock<SetupData>& setup = tx ? m_TxSetup : m_RxSetup;
    const DeviceBlock<DynamicData>& dynamic = tx ? m_TxDynamic : m_RxDynamic;
    const DeviceBlock<HardwareInfo>& hardware = tx ? m_TxHardware : m_RxHardware;
    const DeviceBlock<ProductionData>& production = tx ? m_TxProduction : m_RxProduction;
    // Against the copy last shown: what a hand-over would take as edited.
    if (Names(mask, device, BLOCK_SETUP) &&
        !CompareSetupImages(hardware.Shown, setup.Work, setup.Shown, tx ? SetupRole::Transmitter : SetupRole::Receiver))
        return true;
    auto differs = [tx](const auto& block) {
        auto work = std::make_unique<std::remove_cvref_t<decltype(block.Work)>>(block.Work);
        KeepOwnSerial(*work, block.Shown, tx);
        return std::memcmp(work.get(), &block.Shown, sizeof block.Shown) != 0;
    };
    if (Names(mask, device, BLOCK_DYNAMIC) && differs(dynamic)) return true;
    if (!m_bFactoryMode) return false;
    return (Names(mask, device, BLOCK_HARDWARE) && differs(hardware)) || (Names(mask, device, BLOCK_PRODUCTION) && differs(production));
}

bool CPCComm::EditsUnsentToDevice(bool tx) const {
    const DeviceBlock<HardwareInfo>& hardware = tx ? m_TxHardware : m_RxHardware;
    return SetupEditsUnsent(tx ? m_TxSetup : m_RxSetup, hardware, tx ? SetupRole::Transmitter : SetupRole::Receiver) ||
           EditsUnsent(tx ? m_TxDynamic : m_RxDynamic) || EditsUnsent(hardware) ||
           EditsUnsent(tx ? m_TxProduction : m_RxProduction);
}

bool CPCComm::WritesUnacknowledged(bool tx) const {
    return !(tx ? m_TxSetup : m_RxSetup).Unacknowledged.empty() || !(tx ? m_TxDynamic : m_RxDynamic).Unacknowledged.empty();
}

void CPCComm::HandOverLocked(uint32_t mask) {
    m_WriteHoldUntil.store(MonotonicUs() + uint64_t{m_Timing.WriteHoldMs} * 1000, std::memory_order_release);
    if (Names(mask, BLOCK_TX, BLOCK_SETUP)) HandOver(m_TxSetup, true);
    if (Names(mask, BLOCK_RX, BLOCK_SETUP)) HandOver(m_RxSetup, false);
    if (Names(mask, BLOCK_TX, BLOCK_DYNAMIC)) HandOver(m_TxDynamic, true);
    if (Names(mask, BLOCK_RX, BLOCK_DYNAMIC)) HandOver(m_RxDynamic, false);
    if (m_bFactoryMode) {
        if (Names(mask, BLOCK_TX, BLOCK_HARDWARE)) HandOver(m_TxHardware, true);
        if (Names(mask, BLOCK_RX, BLOCK_HARDWARE)) HandOver(m_RxHardware, false);
        if (Names(mask, BLOCK_TX, BLOCK_PRODUCTION)) HandOver(m_TxProduction, true);
        if (Names(mask, BLOCK_RX, BLOCK_PRODUCTION)) HandOver(m_RxProduction, false);
    }
    WakeWorker();
}

void CPCComm::RevertEdits(bool tx, bool rx) {
    std::lock_guard lock(m_BlockMutex);
    if (tx) {
        Revert(m_TxHardware);
        Revert(m_TxProduction);
        Revert(m_TxSetup);
        Revert(m_TxDynamic);
    }
    if (rx) {
        Revert(m_RxHardware);
        Revert(m_RxProduction);
        Revert(m_RxSetup);
        Revert(m_RxDynamic);
    }
}

namespace {
template <typename... Blocks>
bool AnyWriteRequest(const Blocks&... blocks) {
    return (blocks.bWriteRequest.load(std::memory_order_acquire) || ...);
}
}  // namespace

bool CPCComm::IsRxWritePending() const { return AnyWriteRequest(m_RxSetup, m_RxDynamic, m_RxHardware, m_RxProduction); }

bool CPCComm::IsTxWritePending() const { return AnyWriteRequest(m_TxSetup, m_TxDynamic, m_TxHardware, m_TxProduction); }

void CPCComm::InvalidateBlocks(bool tx, bool rx) {
    {
        std::lock_guard lock(m_BlockMutex);
        InvalidateLocked(tx, rx);
    }
    WakeWorker();
}

void CPCComm::InvalidateLocked(bool tx, bool rx) {
    // Nothing is kept that could be another device's.
    if (tx) m_TxIdentity.Unverified = false;
    if (rx) m_RxIdentity.Unverified = false;
    if (tx) {
        ClearBlock(m_TxHardware);
        ClearBlock(m_TxProduction);
        ClearBlock(m_TxSetup);
        ClearBlock(m_TxDynamic);
        m_TxVersion.bLoaded.store(false, std::memory_order_release);
        ++m_TxVersion.ReadGeneration;
        m_TxExt.Present = 0;
    }
    if (rx) {
        ClearBlock(m_RxHardware);
        ClearBlock(m_RxProduction);
        ClearBlock(m_RxSetup);
        ClearBlock(m_RxDynamic);
        m_RxVersion.bLoaded.store(false, std::memory_order_release);
        ++m_RxVersion.ReadGeneration;
    }
}

bool CPCComm::RereadBlocks(bool tx) {
    std::lock_guard lock(m_BlockMutex);
    DeviceIdentity& identity = tx ? m_TxIdentity : m_RxIdentity;
    if (identity.ReadWhole) return false;
    identity.ReadWhole = true;
    auto mark = [](auto&... blocks) {
        ((blocks.bReadRequest.store(true, std::memory_order_release), blocks.bLoaded.store(false, std::memory_order_release),
          ++blocks.ReadGeneration),
         ...);
    };
    if (tx) {
        mark(m_TxHardware, m_TxProduction, m_TxSetup, m_TxDynamic, m_TxVersion);
        m_TxExt.Present = 0;
    } else {
        mark(m_RxHardware, m_RxProduction, m_RxSetup, m_RxDynamic, m_RxVersion);
    }
    WakeWorker();
    return true;
}

void CPCComm::MarkVersionAndDynamic(bool tx, bool rx) {
    std::lock_guard lock(m_BlockMutex);
    auto mark = [](VersionBlock& version, DeviceBlock<DynamicData>& dynamic) {
        version.bReadRequest.store(true, std::memory_order_release);
        version.bLoaded.store(false, std::memory_order_release);
        ++version.ReadGeneration;
        dynamic.bReadRequest.store(true, std::memory_order_release);
        dynamic.bLoaded.store(false, std::memory_order_release);
        ++dynamic.ReadGeneration;
    };
    // The device that answers next may be another one: blocks kept of this one count only once
    // it has told who it is.
    const uint64_t now = MonotonicUs();
    auto doubt = [&](bool device) {
        DeviceIdentity& identity = device ? m_TxIdentity : m_RxIdentity;
        identity.Unverified = identity.Unverified || HoldsBlocks(device);
        identity.IdentMatched = false;
        identity.ReadWhole = false;
        // Nothing is written to it before then: the writes that another device found in its
        // place may have taken are those of a write it went away in, still unacknowledged,
        // whose part acknowledged lies within the report time, and those acknowledged since it
        // last showed who it is (LastWriteUs, kept): another may have taken its place unseen
        // before it and acknowledged them, which the report time after the gap still bounds.
        identity.WriteInDoubt = identity.WriteInDoubt ||
                                (WrittenWithinReport(identity.LastWriteUs, now) && WritesUnacknowledged(device));
        // An ident settled before says nothing of the device that answers after the gap.
        identity.IdentChecked.reset();
        identity.IdentSettled.reset();
        identity.UnverifiedForIdent = false;
    };
    if (tx) {
        mark(m_TxVersion, m_TxDynamic);
        m_TxExt.Present = 0;
        doubt(true);
    }
    if (rx) {
        mark(m_RxVersion, m_RxDynamic);
        doubt(false);
    }
    WakeWorker();
}

bool CPCComm::HoldsBlocks(bool tx) const {
    auto loaded = [](const auto& block) { return block.bLoaded.load(std::memory_order_acquire); };
    return tx ? loaded(m_TxHardware) || loaded(m_TxProduction) || loaded(m_TxSetup)
              : loaded(m_RxHardware) || loaded(m_RxProduction) || loaded(m_RxSetup);
}

bool CPCComm::WrittenWithinReport(uint64_t writtenUs, uint64_t nowUs) const {
    return writtenUs != 0 && nowUs - writtenUs <= uint64_t{m_Timing.SwapReportMs} * 1000;
}

void CPCComm::ConfirmToldIdent(bool tx) {
    DeviceIdentity& identity = tx ? m_TxIdentity : m_RxIdentity;
    if (!identity.IdentToConfirm || identity.Ident || !identity.ToldForIt) return;
    identity.Ident = identity.ToldForIt;
    identity.IdentToConfirm = false;
    identity.IdentToldLate = true;
}

void CPCComm::Reverify(bool tx) {
    DeviceIdentity& identity = tx ? m_TxIdentity : m_RxIdentity;
    DeviceBlock<DynamicData>& dynamic = tx ? m_TxDynamic : m_RxDynamic;
    // Unverified by a gap before, it stays so.
    identity.UnverifiedForIdent = !identity.Unverified || identity.UnverifiedForIdent;
    identity.Unverified = true;
    identity.IdentMatched = false;
    MarkForReading(dynamic);
}

CPCComm::IdentityMatch CPCComm::ObserveIdentity(bool tx, IdentityField field, uint64_t value) {
    DeviceIdentity& identity = tx ? m_TxIdentity : m_RxIdentity;
    std::optional<uint64_t>& known = field == IdentityField::System       ? identity.Ident
                                     : field == IdentityField::Production ? identity.ProductionSerial
                                                                          : identity.DynamicSerial;
    // 0 told again confirms nothing; 0 after a serial, or a serial after 0, is another device.
    const IdentityMatch match = !known || (*known == 0 && value == 0) ? IdentityMatch::Unknown
                                : *known == value                    ? IdentityMatch::Same
                                                                     : IdentityMatch::Other;
    if (match == IdentityMatch::Other) {
        // Devices found by their serial before it whose idents are still to be told.
        const uint32_t owed = identity.IdentToConfirm ? identity.IdentsOwed : 0;
        ReplaceDevice(tx);
        // Found by its serial: the interface may still tell the ident of the one before.
        identity.IdentToConfirm = field != IdentityField::System;
        if (identity.IdentToConfirm) identity.IdentsOwed = owed + 1;
    }
    // What was written before reached this device.
    if (match == IdentityMatch::Same) {
        identity.LastWriteUs = 0;
        identity.WriteInDoubt = false;
    }
    // Its serial decides whether a told ident is its own (ConfirmToldIdent).
    if (field == IdentityField::System && !known && identity.IdentToConfirm) return match;
    known = value;
    return match;
}

void CPCComm::ObserveSystemIdents(const SystemInfo& info) {
    std::lock_guard lock(m_BlockMutex);
    auto observe = [&](bool tx, uint64_t ident) {
        DeviceIdentity& identity = tx ? m_TxIdentity : m_RxIdentity;
        std::optional<uint64_t>& told = tx ? m_TxToldIdent : m_RxToldIdent;
        // A device found to be another by its serial has told no ident of its own yet: one
        // other than the interface told before may be its own, told late, or yet another
        // device's. Its serial decides, read after this ident was told. So too for one whose
        // ident was confirmed so: the interface may still tell one of the devices before it.
        const bool late = identity.Ident && identity.IdentToldLate;
        const bool toldAnew = told && *told != ident;
        if ((!identity.Ident || late) && toldAnew && identity.IdentToConfirm) {
            // The ident of the first device found by its serial whose ident was not told.
            identity.ToldForIt = identity.IdentsOwed == 1 ? std::optional(ident) : std::nullopt;
            if (identity.IdentsOwed > 0) --identity.IdentsOwed;
        }
        // Told again unchanged, an ident that is not its own may now be that of a device that
        // took its place without leaving the radio link: its serial is read, also where it tells
        // none (a serial found then is another device's), until a read asked for after this
        // ident was told shows it still there.
        if (toldAnew) identity.IdentSettled.reset();
        const bool settled = identity.IdentSettled == ident;
        const bool notItsOwn = !settled && (late ? *identity.Ident != ident : !identity.Ident && identity.IdentToConfirm);
        if ((!identity.Ident && toldAnew) || notItsOwn) {
            const bool read = HoldsBlocks(tx) || identity.IdentToConfirm || late;
            if (HoldsBlocks(tx)) Reverify(tx);
            else if (read) MarkForReading(tx ? m_TxDynamic : m_RxDynamic);
            if (read) identity.IdentChecked = ident;
        }
        told = ident;
        if (late && *identity.Ident != ident) return;
        if (ObserveIdentity(tx, IdentityField::System, ident) == IdentityMatch::Same) identity.IdentMatched = true;
    };
    // An absent device's ident says nothing of the one whose blocks are kept.
    if (::IsTxPresent(info)) observe(true, info.TxIdent);
    if (::IsRxPresent(info)) observe(false, info.RxIdent);
}

void CPCComm::ReplaceDevice(bool tx, bool known) {
    // Edits that would have changed nothing on the device (a model opened on it that holds its
    // settings) are not told as dropped; those sent to it without its acknowledgement may have
    // reached it, and are told so.
    const bool dropped = EditsUnsentToDevice(tx);
    const bool unconfirmed = WritesUnacknowledged(tx);
    auto drop = [](auto&... blocks) {
        (ClearBlock(blocks), ...);
        (blocks.bReadRequest.store(true, std::memory_order_release), ...);
    };
    VersionBlock& version = tx ? m_TxVersion : m_RxVersion;
    version.bLoaded.store(false, std::memory_order_release);
    version.bReadRequest.store(true, std::memory_order_release);
    ++version.ReadGeneration;
    if (tx) {
        drop(m_TxHardware, m_TxProduction, m_TxSetup, m_TxDynamic);
        m_TxExt.Present = 0;
    } else {
        drop(m_RxHardware, m_RxProduction, m_RxSetup, m_RxDynamic);
        // The transmitter's dynamic data names the receiver connected to it.
        m_TxDynamic.bReadRequest.store(true, std::memory_order_release);
        m_TxDynamic.bLoaded.store(false, std::memory_order_release);
        ++m_TxDynamic.ReadGeneration;
    }
    // The interface tells of a swap late: what was written to the device just before may have
    // reached the new one. Not so for one that could not be recognised: it may be the same.
    DeviceIdentity& identity = tx ? m_TxIdentity : m_RxIdentity;
    const bool doubt = known && (identity.WriteInDoubt || WrittenWithinReport(identity.LastWriteUs, MonotonicUs()));
    identity = DeviceIdentity{};
    identity.ReadWhole = true;
    // Unrecognised or not: the last replacement's, told with the edits it dropped.
    if (known) News(tx).fetch_and(~uint32_t{NEWS_UNRECOGNISED}, std::memory_order_acq_rel);
    News(tx).fetch_or((dropped ? NEWS_EDITS_DROPPED : 0u) | (unconfirmed ? NEWS_EDITS_UNCONFIRMED : 0u) |
                          (doubt ? NEWS_WRITES_IN_DOUBT : 0u) | (known ? 0u : NEWS_UNRECOGNISED),
                      std::memory_order_acq_rel);
    (tx ? m_TxEpoch : m_RxEpoch).fetch_add(1, std::memory_order_acq_rel);
    Trace("%s replaced by another device\n", tx ? "transmitter" : "receiver");
    WakeWorker();
}

void CPCComm::NoteWritten() {
    std::lock_guard lock(m_BlockMutex);
    // Acknowledged once another device had taken the place of the one written to: by that one.
    if (WriteAbandoned()) News(m_WritingTx).fetch_or(NEWS_WRITES_IN_DOUBT, std::memory_order_acq_rel);
    else (m_WritingTx ? m_TxIdentity : m_RxIdentity).LastWriteUs = MonotonicUs();
}

void CPCComm::NoteTokensSent(const SetupToken* slots, size_t count) {
    std::lock_guard lock(m_BlockMutex);
    if (WriteAbandoned()) return;
    DeviceBlock<SetupData>& setup = m_WritingTx ? m_TxSetup : m_RxSetup;
    ::NoteTokensSent(setup.Unacknowledged, slots, count);
    for (size_t i = 0; i < count; ++i) PlaceTokenSlot(slots[i], setup.Sent);
}

void CPCComm::NoteTokensAcknowledged(const SetupToken* slots, size_t count) {
    std::lock_guard lock(m_BlockMutex);
    // Acknowledged by another device in its place: its blocks are read whole anyway.
    if (WriteAbandoned()) return;
    DeviceBlock<SetupData>& setup = m_WritingTx ? m_TxSetup : m_RxSetup;
    ::NoteTokensAcknowledged(setup.Unacknowledged, slots, count, setup.Current);
}

void CPCComm::NoteRecordSent(DeviceBlock<DynamicData>& block, const DynamicData& record) {
    std::lock_guard lock(m_BlockMutex);
    if (WriteAbandoned()) return;
    block.Unacknowledged.assign(1, kWholeRecord);
    block.Sent = record;
}

const VersionInfo* CPCComm::GetRxVersion() {
    std::lock_guard lock(m_BlockMutex);
    m_RxVersionView = m_RxVersion.Version;
    return &m_RxVersionView;
}

const VersionInfo* CPCComm::GetTxVersion() {
    std::lock_guard lock(m_BlockMutex);
    m_TxVersionView = {m_TxVersion.Version, m_TxExt};
    return &m_TxVersionView.Version;
}

// ---- record commands (worker, link mutex held) ----

namespace {
constexpr uint32_t kShortReply = 500;
constexpr uint32_t kLongReply = 3000;
constexpr int kProductionTries = 3;
}  // namespace

bool CPCComm::GetSystemInfo(SystemInfo* info) {
    BuildRequestFrame(CMD_GET_SYSTEM_INFO, 0, ADDR_USB);
    if (TxRxFrame(kShortReply) && m_ReplyFrame.Cmd == CMD_GET_SYSTEM_INFO &&
        ReadSystemInfo(m_ReplyFrame.Data, FrameDataLength(m_ReplyFrame), *info))
        return true;
    Trace("System-Info: Error\n");
    return false;
}

bool CPCComm::GetHardwareInfo(uint8_t dest, HardwareInfo* info) {
    BuildRequestFrame(CMD_GET_HARDWARE_INFO, 0, dest);
    if (TxRxFrame(kShortReply) && m_ReplyFrame.Cmd == CMD_GET_HARDWARE_INFO &&
        ReadHardwareInfo(m_ReplyFrame.Data, FrameDataLength(m_ReplyFrame), *info))
        return true;
    Trace("error getting hardwareinfo\n");
    return false;
}

bool CPCComm::SetHardwareInfo(uint8_t dest, const HardwareInfo* info) {
    BuildRequestFrame(CMD_SET_HARDWARE_INFO, sizeof(HardwareInfo), dest);
    WriteHardwareInfo(*info, m_TxFrame.Data);
    if (TxRxFrame(kLongReply) && m_ReplyFrame.Cmd == CMD_SET_HARDWARE_INFO) {
        NoteWritten();
        return true;
    }
    Trace("error setting hardwareinfo\n");
    return false;
}

bool CPCComm::GetProductionData(uint8_t dest, ProductionData* data) {
    BuildRequestFrame(CMD_GET_PRODUCTION_DATA, 0, dest);
    if (TxRxFrame(kShortReply) && m_ReplyFrame.Cmd == CMD_GET_PRODUCTION_DATA &&
        ReadProductionData(m_ReplyFrame.Data, FrameDataLength(m_ReplyFrame), *data))
        return true;
    Trace("error getting productiondata\n");
    return false;
}

bool CPCComm::SetProductionData(uint8_t dest, const ProductionData* data) {
    BuildRequestFrame(CMD_SET_PRODUCTION_DATA, sizeof(ProductionData), dest);
    WriteProductionData(*data, m_TxFrame.Data);
    for (int attempt = 0; attempt < kProductionTries && !Stopping(); ++attempt) {
        if (TxRxFrame(kLongReply) && m_ReplyFrame.Cmd == CMD_SET_PRODUCTION_DATA) {
            Trace("Setting productiondata: success\n");
            NoteWritten();
            return true;
        }
        Trace("Setting productiondata: error\n");
    }
    return false;
}

bool CPCComm::GetDynamicData(uint8_t dest, DynamicData* data) {
    BuildRequestFrame(CMD_GET_DYNAMIC_DATA, 0, dest);
    if (TxRxFrame(kShortReply) && m_ReplyFrame.Cmd == CMD_GET_DYNAMIC_DATA &&
        FrameDataLength(m_ReplyFrame) >= sizeof(DynamicData)) {
        std::memcpy(data, m_ReplyFrame.Data, sizeof(DynamicData));
        return true;
    }
    Trace("error getting dynamicdata\n");
    return false;
}

bool CPCComm::SetDynamicData(uint8_t dest, const DynamicData* data) {
    BuildRequestFrame(CMD_SET_DYNAMIC_DATA, sizeof(DynamicData), dest);
    std::memcpy(m_TxFrame.Data, data, sizeof(DynamicData));
    if (TxRxFrame(kShortReply) && m_ReplyFrame.Cmd == CMD_SET_DYNAMIC_DATA) {
        NoteWritten();
        return true;
    }
    Trace("error setting dynamicdata\n");
    return false;
}

bool CPCComm::GetVersion(uint8_t dest, uint32_t* fw, uint32_t* bl, uint32_t* sw) {
    BuildRequestFrame(CMD_GET_VERSION, 0, dest);
    VersionInfo version{};
    if (!TxRxFrame(kShortReply) || m_ReplyFrame.Cmd != CMD_GET_VERSION ||
        !ReadVersionInfo(m_ReplyFrame.Data, FrameDataLength(m_ReplyFrame), version))
        return false;
    *fw = version.FW;
    *bl = version.BL;
    *sw = version.SW;
    return true;
}

bool CPCComm::GetTxExtInfo(TxExtInfo* info) {
    BuildRequestFrame(CMD_GET_TX_EXT_INFO, 0, ADDR_TX);
    return TxRxFrame(kShortReply) && m_ReplyFrame.Cmd == CMD_GET_TX_EXT_INFO &&
           ReadTxExtInfo(m_ReplyFrame.Data, FrameDataLength(m_ReplyFrame), *info);
}

bool CPCComm::SetTime(uint8_t dest, uint32_t* seconds) {
    BuildRequestFrame(CMD_SET_TIME, 4, dest);
    PutU32LE(m_TxFrame.Data, *seconds);
    if (!TxRxFrame(kShortReply) || m_ReplyFrame.Cmd != CMD_GET_TIME || FrameDataLength(m_ReplyFrame) < 4)
        return false;
    *seconds = GetU32LE(m_ReplyFrame.Data);
    return true;
}
