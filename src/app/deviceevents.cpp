#include "app/deviceevents.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "app/vorlantaapp.h"
#include "link/pccomm.h"
#include "nav/navsample.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/saveguard.h"
#include "platform/trace.h"
#include "setup/measvalues.h"
#include "setup/setupdata.h"
#include "setup/tokens.h"

namespace {

// The nine values of the fixed live record: MEASID and data offset; the width is the type's.
struct FixedValue {
    uint16_t measId;
    uint8_t offset;
};
constexpr FixedValue kFixedValues[] = {
    {0xE905, 0}, {0xF005, 4}, {0xEE00, 8}, {0xFE03, 9}, {0xE603, 11},
    {0xF800, 13}, {0xF810, 15}, {0xFA01, 17}, {0xFA11, 18},
};
constexpr size_t kFixedChannelsOffset = 19;
constexpr uint16_t kLiveChannelsId = 0xF70D;

constexpr uint16_t kServoBankId = 0xE80B;  // five words, each also the value of a row of its own
constexpr uint16_t kServoBankFirstRow = 0xE802;
constexpr uint16_t kServoBankNoValue = 0xF800;
constexpr uint16_t kPositionIds[] = {0xEB0A, 0xEB0C};
constexpr size_t kPositionBytes = 14;

// The notices of a device replaced, transmitter then receiver: edits that waited for it are
// dropped; writes of just before may have reached the new one; both; edits dropped for one
// that came back unrecognised; edits sent to it that it never confirmed.
constexpr int kPhraseEditsDropped[2] = {11206, 11207};
constexpr int kPhraseEditsUnconfirmed[2] = {11214, 11215};
constexpr int kPhraseWritesInDoubt[2] = {11208, 11209};
constexpr int kPhraseDroppedAndInDoubt[2] = {11210, 11211};
constexpr int kPhraseDroppedUnrecognised[2] = {11212, 11213};
constexpr int kPhraseFirmwareTooOld = 11204;
constexpr int kPhraseConnectFileQuestion = 20120;
constexpr int kPhraseSerialNotTold = 20124;

constexpr uint32_t kTxBlocks = BLOCK_TX | BLOCK_HARDWARE | BLOCK_PRODUCTION | BLOCK_SETUP | BLOCK_DYNAMIC | BLOCK_VERSION;
constexpr uint32_t kRxBlocks = BLOCK_RX | BLOCK_HARDWARE | BLOCK_PRODUCTION | BLOCK_SETUP | BLOCK_DYNAMIC | BLOCK_VERSION;

bool Names(uint32_t mask, uint32_t bits) { return (mask & bits) == bits; }

// The rows that the five words of 0xE80B and a position value (0xEB0A, 0xEB0C) stand for.
void StoreDerivedRows(MeasValueTable& table, uint16_t measId, const uint8_t* value, size_t width) {
    if (measId == kServoBankId) {
        for (uint16_t j = 0; j < 5; ++j) {
            const uint16_t row = static_cast<uint16_t>(kServoBankFirstRow + 16 * j);
            table.StoreMeasValueRaw(row, value + 2 * j, 2, false);
            table.SetMeasValuePresent(row, GetU16LE(value + 2 * j) != kServoBankNoValue);
        }
        return;
    }
    if (width < kPositionBytes) return;  // the rows below take the value's first 14 bytes
    const uint16_t word = GetU16LE(value + 8);
    const bool flag = (word & 0x8000) != 0;
    uint8_t bytes[4];
    auto put = [&](uint16_t row, const uint8_t* src, size_t n) {
        table.StoreMeasValueRaw(row, src, n, false);
        table.SetMeasValuePresent(row, flag);
    };
    put(0xEB14, value, 4);
    put(0xEB24, value + 4, 4);
    PutU16LE(bytes, static_cast<uint16_t>(word & 0x7FFF));
    put(0xEB33, bytes, 2);
    put(0xEB42, value + 10, 2);
    put(0xEB53, value + 12, 2);
    bytes[0] = flag ? 1 : 0;
    put(0xEB61, bytes, 1);
}

const char* LogEventName(uint8_t type) {
    switch (type) {
        case 0x01: return "LOGEVENT_RESET";
        case 0x02: return "LOGEVENT_SETRTC";
        case 0x10: return "LOGEVENT_RFCONNECT";
        case 0x11: return "LOGEVENT_RFCONNECT_LOST";
        case 0x20: return "LOGEVENT_BINDING_START";
        case 0x21: return "LOGEVENT_QUICKBIND_START";
        case 0x22: return "LOGEVENT_NEWBINDING";
        case 0x23: return "LOGEVENT_SCANMODE_START";
        case 0x24: return "LOGEVENT_SCANMODE_STOP";
        case 0x25: return "LOGEVENT_RANGETEST_START";
        case 0x26: return "LOGEVENT_RANGETEST_STOP";
        case 0x30: return "LOGEVENT_USBCONNECT";
        case 0x31: return "LOGEVENT_USBCONNECT_LOST";
        case 0x40: return "LOGEVENT_ACCUSWITCHOVER";
        case 0x41: return "LOGEVENT_FAILSAFE_START";
        case 0x42: return "LOGEVENT_FAILSAFE_STOP";
        case 0x60: return "LOGEVENT_DECODE_START";
        case 0x61: return "LOGEVENT_DECODE_LOST";
        default: return nullptr;
    }
}

// The entries of an event packet, to the trace; bounded by the packet's own length and by
// the bytes an event packet carries.
void TraceLogEvents(const uint8_t* packet) {
    if (!TraceEnabled()) return;
    const uint16_t length = GetU16LE(packet + 2);
    if (length < 11) return;
    constexpr size_t kFirstEntry = 9;
    for (size_t offset = 0; offset < size_t{length} - 11u;) {
        const size_t entry = kFirstEntry + offset;
        if (entry + 3 > kEventPacketSize) break;
        const uint8_t type = packet[entry];
        const uint8_t dataLength = packet[entry + 2];
        if (entry + 3 + dataLength > kEventPacketSize) break;
        if (const char* name = LogEventName(type))
            Trace("\t%s (%d Databytes)\n", name, static_cast<int>(dataLength));
        else
            Trace("\tunknwon Event: %02X (%d Databytes)\n", static_cast<unsigned>(type), static_cast<int>(dataLength));
        offset += 3u + dataLength;
    }
}

template <typename Row, size_t N>
Row* TakeTypeRow(Row (&rows)[N], Row* current, const HardwareInfo& hardware) {
    // Every row of this device type takes the device's hardware info; the last one becomes
    // the current type.
    for (Row& row : rows) {
        if (!row.Valid || row.Hardware.DeviceType != hardware.DeviceType) continue;
        row.Hardware = hardware;
        current = &row;
    }
    return current;
}

}  // namespace

void PackChannelValues(const uint8_t* channels, uint8_t* out) {
    for (size_t k = 0; k < 8; ++k) {
        const uint16_t even = GetU16LE(channels + 4 * k) & 0x0FFF;
        const uint16_t odd = GetU16LE(channels + 4 * k + 2) & 0x0FFF;
        out[3 * k] = static_cast<uint8_t>(even >> 4);
        out[3 * k + 1] = static_cast<uint8_t>(((even & 0x0F) << 4) | (odd >> 8));
        out[3 * k + 2] = static_cast<uint8_t>(odd & 0xFF);
    }
}

void StoreFixedLiveValues(MeasValueTable& table, const uint8_t* data) {
    for (const FixedValue& v : kFixedValues) table.StoreMeasValueRaw(v.measId, data + v.offset, MeasTypeSize(v.measId), true);
    uint8_t packed[kPackedChannelBytes];
    PackChannelValues(data + kFixedChannelsOffset, packed);
    table.StoreMeasValueRaw(kLiveChannelsId, packed, sizeof packed, false);
}

size_t StoreMeasValueList(MeasValueTable& table, const uint8_t* data, size_t size, uint32_t* senders) {
    if (size < 8) return 0;
    const size_t end = std::min<size_t>(GetU32LE(data), size);
    if (end < 8) return 0;
    const uint64_t count = GetU32LE(data + 4);
    // The ids that lie within the list; the values start after all the ids the list claims.
    const uint64_t idsEnd = 8 + 2 * count;
    if (idsEnd > end) return 0;
    size_t cursor = static_cast<size_t>(idsEnd);
    size_t stored = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint16_t measId = GetU16LE(data + 8 + 2 * i);
        const size_t width = MeasTypeSize(measId);
        if (width > end - cursor) break;  // this value and the rest reach past the list
        const uint8_t* value = data + cursor;
        cursor += width;
        if (!table.Row(measId)->Value) continue;
        table.StoreMeasValue(measId, value, width);
        ++stored;
        if (senders) *senders |= MeasValueSender(measId);
        if (measId == kServoBankId || measId == kPositionIds[0] || measId == kPositionIds[1])
            StoreDerivedRows(table, measId, value, width);
    }
    return stored;
}

bool ValuesUpdateThrottle::Due(uint64_t nowMs) {
    if (nowMs - m_Last < kValuesUpdateMs) return false;
    m_Last = nowMs;
    return true;
}

PresenceCheck CheckSystemInfo(const SystemInfo& last, const SystemInfo& now, bool txConnected, bool rxConnected) {
    PresenceCheck check;
    check.TxPresent = IsTxPresent(now);
    check.RxPresent = IsRxPresent(now);
    check.TxPresenceChanged = check.TxPresent != txConnected;
    check.RxPresenceChanged = check.RxPresent != rxConnected;
    check.TxIdentChanged = now.TxIdent != last.TxIdent;
    check.RxIdentChanged = now.RxIdent != last.RxIdent;
    return check;
}

bool ReceiverDiffers(const ReceiverRecords& app, const ReceiverRecords& device) {
    if (std::memcmp(app.Hardware, device.Hardware, sizeof(HardwareInfo)) != 0) return true;
    if (std::memcmp(app.Production, device.Production, sizeof(ProductionData)) != 0) return true;
    if (!CompareSetupImages(*device.Hardware, *app.Setup, *device.Setup, SetupRole::Receiver)) return true;
    return std::memcmp(app.Dynamic, device.Dynamic, sizeof(DynamicData)) != 0;
}

bool ReceiverSettingsDiffer(const ReceiverRecords& app, const ReceiverRecords& device) {
    if (!CompareSetupImages(*device.Hardware, *app.Setup, *device.Setup, SetupRole::Receiver)) return true;
    DynamicData mine = *app.Dynamic;
    mine.RxSerial = device.Dynamic->RxSerial;
    return std::memcmp(&mine, device.Dynamic, sizeof(DynamicData)) != 0;
}

std::string ConnectFileQuestion(const CVorlantaApp& app, int64_t serial) {
    const std::string name = serial != 0 ? Format("%I64d", serial) : app.Phrase(kPhraseSerialNotTold);
    return Format(app.Phrase(kPhraseConnectFileQuestion), name);
}

void DeviceEvents::OnAsyncRecord(const T_AsyncDataCollector& record, uint64_t nowMs) {
    m_App.m_AsyncData = record;
    const uint8_t* data = m_App.m_AsyncData.Data;
    switch (record.Cmd) {
        case ASYNC_MEASVALUES_FIXED:
            StoreFixedLiveValues(m_App, data);
            m_Targets.PostValuesUpdated();
            break;
        case ASYNC_SPECTRUM_1:
        case ASYNC_SPECTRUM_2: {
            const int index = record.Cmd - ASYNC_SPECTRUM_1;
            m_Targets.SetSpectrum(index, data + index * kSpectrumSize);
            break;
        }
        case ASYNC_MAX_SPECTRUM_1:
        case ASYNC_MAX_SPECTRUM_2: {
            const int index = record.Cmd - ASYNC_MAX_SPECTRUM_1;
            m_Targets.SetMaxSpectrum(index, data + index * kSpectrumSize);
            break;
        }
        case ASYNC_CHANNEL_MAP:
            m_Targets.SetChannelMap(data);
            break;
        case ASYNC_LIVE_STATUS:
            if (data[LiveStatus::PresenceA] != 0) m_App.m_RxStatusFlags = GetU32LE(data + 5);
            m_App.m_RxLiveStatus.Take(data);
            m_Targets.OnLiveStatus(data);
            break;
        case ASYNC_SYSTEM_INFO:
            if (Holding())
                m_Held.push_back({HeldEvent::System, 0, 0, std::vector<uint8_t>(data, data + kSystemInfoSize)});
            else
                OnSystemInfo();
            break;
        case ASYNC_MEASVALUES: {
            uint32_t senders = 0;
            StoreMeasValueList(m_App, data, kAsyncDataSize, &senders);
            m_MuxThroughReceiver |= senders & kMeasSenderAllMux;
            if (m_ValuesThrottle.Due(nowMs)) m_Targets.PostValuesUpdated();
            break;
        }
        case ASYNC_LOG_TX:
        case ASYNC_LOG_RX:
        case ASYNC_LOG_EVENT:
        case ASYNC_LOG_SCU:
            OnNavigationPacket(m_App.m_AsyncData);
            break;
        default:
            break;
    }
    ++m_RecordCount;
    if (nowMs - m_LastRecordTrace >= kRecordTraceMs) {
        Trace("OnAsyncDataArrived, Messages: %d\n", static_cast<int>(m_RecordCount));
        m_RecordCount = 0;
        m_LastRecordTrace = nowMs;
    }
}

void DeviceEvents::OnNavigationPacket(const T_AsyncDataCollector& record) {
    auto bundle = std::make_unique<PacketBundle>();
    std::memset(bundle.get(), 0, sizeof(PacketBundle));
    switch (record.Cmd) {
        case ASYNC_LOG_TX:
            bundle->HasTx = 1;
            std::memcpy(bundle->TxPacket, record.Data, kTxPacketSize);
            break;
        case ASYNC_LOG_RX:
            bundle->HasRx = 1;
            std::memcpy(bundle->RxPacket, record.Data, kRxPacketSize);
            break;
        case ASYNC_LOG_EVENT:
            bundle->HasEvent = 1;
            std::memcpy(bundle->EventPacket, record.Data, kEventPacketSize);
            TraceLogEvents(bundle->EventPacket);
            break;
        default:
            bundle->HasScu = 1;
            std::memcpy(bundle->ScuPacket, record.Data, kScuPacketSize);
            break;
    }
    m_Targets.AppendLiveRecord(*bundle);
}

void DeviceEvents::OnSystemInfo() {
    SystemInfo info{};
    ReadSystemInfo(m_App.m_AsyncData.Data, kSystemInfoSize, info);
    // Another device under a new ident: the link has dropped its blocks already.
    CheckReplaced();
    const PresenceCheck check = CheckSystemInfo(m_App.m_SystemInfo, info, m_App.m_bTxConnected, m_App.m_bRxConnected);
    m_App.m_SystemInfo = info;
    // A device present under another ident than the last record's is read whole, unless the
    // link has already done so for this change. Its edits still to be written stay: the link
    // drops them if the device is not the one they were made for. What is read is taken as on
    // a first connection.
    const bool txReread = check.TxPresent && check.TxIdentChanged && m_App.m_Comm.RereadBlocks(true);
    const bool rxReread = check.RxPresent && check.RxIdentChanged && m_App.m_Comm.RereadBlocks(false);
    ForgetConnection(txReread && m_App.m_bTxConnected, rxReread && m_App.m_bRxConnected);
    m_App.m_Comm.RequestRead(check.TxPresenceChanged || txReread, check.RxPresenceChanged || rxReread);
    ForgetLostValues(check.TxPresent, check.RxPresent);
    // A device that left the radio link is no longer connected, as when the port goes, even
    // when the link already hears one back: that one counts once it has been read.
    if ((!check.RxPresent && m_App.m_bRxConnected) || (!check.TxPresent && m_App.m_bTxConnected)) {
        m_App.m_bRxConnected = FlagAfterPresence(m_App.m_bRxConnected, check.RxPresent);
        m_App.m_bTxConnected = FlagAfterPresence(m_App.m_bTxConnected, check.TxPresent);
        SyncDevicePresence();
    } else if (check.TxPresenceChanged || check.RxPresenceChanged) {
        m_Targets.UpdateStatusIcons();
    }
}

void DeviceEvents::ForgetLostValues(bool txPresent, bool rxPresent) {
    uint32_t lost = 0;
    if (!txPresent) {
        lost |= MEAS_SENDER_TX;
        EndFirmwareWarning();
    }
    if (!rxPresent) {
        lost |= MEAS_SENDER_RX | m_MuxThroughReceiver;
        m_MuxThroughReceiver = 0;
    }
    ForgetValues(lost);
}

void DeviceEvents::ForgetValues(uint32_t senders) {
    bool known = m_App.ForgetValues(senders);
    if (senders & MEAS_SENDER_RX) {
        known = m_App.m_RxLiveStatus.Forget() || known;
        m_App.m_RxStatusFlags = 0;
    }
    if (known) m_Targets.PostValuesUpdated();
}

void DeviceEvents::CheckReplaced() {
    CVorlantaApp& app = m_App;
    CPCComm& link = app.m_Comm;
    // The question about a receiver that another has replaced ends unanswered, also when the
    // receiver had left before.
    if (m_bAsking && link.DeviceEpoch(false) != m_AskedEpoch) {
        m_bAsking = false;
        m_Targets.EndConnectFileQuestion();
    }
    const bool tx = app.m_bTxConnected && link.DeviceEpoch(true) != app.m_TxDeviceEpoch;
    const bool rx = app.m_bRxConnected && link.DeviceEpoch(false) != app.m_RxDeviceEpoch;
    // Edits made for the device before are not written to the one now there, and the user is
    // told so; that writes of just before may have reached it is said besides, never instead,
    // and once for each device that took another's place.
    for (const bool device : {true, false}) {
        const int at = device ? 0 : 1;
        const uint32_t news = link.TakeReplacementNews(device);
        const uint32_t epoch = link.DeviceEpoch(device);
        const bool dropped = news & NEWS_EDITS_DROPPED;
        const bool unconfirmed = news & NEWS_EDITS_UNCONFIRMED;
        const bool doubt = (news & NEWS_WRITES_IN_DOUBT) && !(m_DoubtTold[at] && *m_DoubtTold[at] == epoch);
        if (doubt) m_DoubtTold[at] = epoch;
        if (!device && (news & NEWS_UNRECOGNISED)) app.m_RxUnrecognisedEpoch = epoch;
        if ((dropped || unconfirmed) && (news & NEWS_UNRECOGNISED)) {
            ShowNotice(kPhraseDroppedUnrecognised[at]);
        } else if (dropped) {
            ShowNotice(doubt ? kPhraseDroppedAndInDoubt[at] : kPhraseEditsDropped[at]);
        } else if (doubt) {
            ShowNotice(kPhraseWritesInDoubt[at]);
        } else if (unconfirmed) {
            ShowNotice(kPhraseEditsUnconfirmed[at]);
        }
    }
    if (!tx && !rx) return;
    Trace("Device replaced: tx %d, rx %d\n", tx ? 1 : 0, rx ? 1 : 0);
    if (tx) app.m_TxDeviceEpoch = link.DeviceEpoch(true);
    // The editors opened on the receiver before see that their receiver is gone.
    if (rx) app.m_RxDeviceEpoch = link.DeviceEpoch(false);
    ForgetConnection(tx, rx);
}

void DeviceEvents::ForgetConnection(bool tx, bool rx) {
    if (!tx && !rx) return;
    CVorlantaApp& app = m_App;
    uint32_t lost = 0;
    if (tx) {
        app.m_bTxConnected = 0;
        lost |= MEAS_SENDER_TX;
    }
    if (rx) {
        app.m_bRxConnected = 0;
        lost |= MEAS_SENDER_RX | m_MuxThroughReceiver;
        m_MuxThroughReceiver = 0;
    }
    ForgetValues(lost);
    if (rx) app.ShowCheckStatus();
    m_Targets.UpdateAllPages();
    m_Targets.InvalidateWindow();
    m_Targets.UpdateStatusIcons();
}

void DeviceEvents::ShowNotice(int phraseId) {
    if (IAppShell* shell = m_App.Shell()) shell->ShowStatusNotice({phraseId});
}

void DeviceEvents::TellBack(int device) {
    if (IAppShell* shell = m_App.Shell()) shell->DeviceBack(device);
}

bool DeviceEvents::Holding() const { return SaveRunning::Now() || !m_Held.empty(); }

void DeviceEvents::OnSavesEnded() {
    if (!m_Held.empty()) m_Targets.TakeUpHeldLater();
}

void DeviceEvents::TakeUpHeld() {
    // A save started since: its end asks again.
    if (SaveRunning::Now() || m_Held.empty()) return;
    const HeldEvent event = std::move(m_Held.front());
    m_Held.pop_front();
    if (!m_Held.empty()) m_Targets.TakeUpHeldLater();
    Handle(event);
}

void DeviceEvents::Handle(const HeldEvent& event) {
    switch (event.kind) {
        case HeldEvent::Event:
            TakeCommEvent(event.code, event.mask);
            break;
        case HeldEvent::State:
            TakeCommState();
            break;
        case HeldEvent::System:
            m_App.m_AsyncData.Cmd = ASYNC_SYSTEM_INFO;
            std::memcpy(m_App.m_AsyncData.Data, event.systemInfo.data(), event.systemInfo.size());
            OnSystemInfo();
            break;
    }
}

void DeviceEvents::OnCommEvent(uint32_t code, uint32_t mask) {
    if (Holding())
        m_Held.push_back({HeldEvent::Event, code, mask, {}});
    else
        TakeCommEvent(code, mask);
}

void DeviceEvents::TakeCommEvent(uint32_t code, uint32_t mask) {
    Trace("Commevent %08x,%08x\n", code, mask);
    CheckReplaced();
    if (code == COMMEVENT_BLOCK_READ) {
        // The link takes the version only of a transmitter this program works with.
        if (Names(mask, BLOCK_TX | BLOCK_VERSION)) EndFirmwareWarning();
        OnBlockRead(mask);
    } else if (code == COMMEVENT_FW_TOO_OLD) {
        OnFirmwareTooOld();
    }
    m_Targets.UpdateStatusIcons();
}

void DeviceEvents::OnFirmwareTooOld() {
    // Told of a transmitter that has gone since: there is nothing to warn of.
    if (!m_App.m_Comm.IsTxPresent()) return;
    // The link has dropped the blocks it held of the transmitter: what the program holds is not
    // of the one behind the link, which counts as connected only once it has been read.
    ForgetConnection(m_App.m_bTxConnected, false);
    m_bFirmwareWarned = true;
    if (IAppShell* shell = m_App.Shell()) shell->ShowStatusWarning({kPhraseFirmwareTooOld});
}

void DeviceEvents::EndFirmwareWarning() {
    if (!std::exchange(m_bFirmwareWarned, false)) return;
    if (IAppShell* shell = m_App.Shell()) shell->EndStatusWarning({kPhraseFirmwareTooOld});
}

void DeviceEvents::OnBlockRead(uint32_t mask) {
    CPCComm& link = m_App.m_Comm;
    // Taken before the blocks are looked at: a device replaced after this is noticed by the
    // next event, and its blocks are then not loaded.
    const uint32_t txEpoch = link.DeviceEpoch(true), rxEpoch = link.DeviceEpoch(false);
    if ((mask & BLOCK_TX) && link.IsLoaded(kTxBlocks)) OnTransmitterRead(mask, txEpoch);
    if ((mask & BLOCK_RX) && link.IsLoaded(kRxBlocks) && !m_App.m_bRxConnected) OnReceiverRead(rxEpoch);
}

void DeviceEvents::OnTransmitterRead(uint32_t mask, uint32_t epoch) {
    CVorlantaApp& app = m_App;
    CPCComm& link = app.m_Comm;
    if (!app.m_bTxConnected) {
        // The first complete read: the transmitter's data is taken without a question.
        app.m_bTxConnected = 1;
        app.m_TxDeviceEpoch = epoch;
        TellBack(kTransmitterAbsent);
        link.RevertEdits(true, false);
        app.m_TxHardwareInfo = *link.GetTxHardwareInfo();
        app.m_TxProductionData = *link.GetTxProductionData();
        app.m_TxSetupData = *link.GetTxSetupData();
        app.m_TxDynamicData = *link.GetTxDynamicData();
        app.m_pTxType = TakeTypeRow(app.m_TxTypes, app.m_pTxType, app.m_TxHardwareInfo);
        m_Targets.InvalidateWindow();
        m_Targets.UpdateAllPages();
    } else if (Names(mask, BLOCK_TX | BLOCK_DYNAMIC)) {
        link.RevertEdits(true, false);
        app.m_TxDynamicData = *link.GetTxDynamicData();
    } else if (Names(mask, BLOCK_TX | BLOCK_PRODUCTION)) {
        link.RevertEdits(true, false);
        app.m_TxProductionData = *link.GetTxProductionData();
    }
}

void DeviceEvents::OnReceiverRead(uint32_t epoch) {
    CVorlantaApp& app = m_App;
    CPCComm& link = app.m_Comm;
    // Read again while the question about it is open: the answer, when it comes, is for it.
    if (m_bAsking) return;
    // Set first: reads that arrive while the dialog is open start no second reconciliation.
    app.m_bRxConnected = 1;
    app.m_RxDeviceEpoch = epoch;
    TellBack(kReceiverAbsent);
    link.RevertEdits(false, true);
    app.m_RxConnectedSerial = link.GetRxProductionData()->Serial;

    int choice = CONNECTFILE_TAKE_DEVICE;
    const ReceiverRecords model{&app.m_RxHardwareInfo, &app.m_RxProductionData, &app.m_RxSetupData, &app.m_RxDynamicData};
    const ReceiverRecords device{link.GetRxHardwareInfo(), link.GetRxProductionData(), link.GetRxSetupData(),
                                 link.GetRxDynamicData()};
    // The receiver on which the model was kept, back: its identity is not the model's, and
    // that choice stands while the settings are the model's.
    const bool keptHere = app.m_bModelOpen && m_ModelKept && m_ModelKept->Epoch == epoch &&
                          m_ModelKept->ModelSerial == app.m_RxProductionData.Serial;
    if (keptHere && !ReceiverSettingsDiffer(model, device)) {
        choice = CONNECTFILE_KEEP_MODEL;
    } else if (app.m_bModelOpen && (keptHere || ReceiverDiffers(model, device))) {
        choice = AskConnectFile(epoch, device.Production->Serial);
        // The receiver asked about was replaced, or went and has not come back whole: the
        // answer is not for what the link holds now, which is reconciled on its own.
        if (link.DeviceEpoch(false) != epoch || !link.IsLoaded(kRxBlocks)) {
            const uint32_t now = link.DeviceEpoch(false);
            if (!app.m_bRxConnected && link.IsLoaded(kRxBlocks)) OnReceiverRead(now);
            return;
        }
        // The same receiver went and came back while asked about: the answer is for it.
        if (!app.m_bRxConnected) {
            app.m_bRxConnected = 1;
            TellBack(kReceiverAbsent);
            link.RevertEdits(false, true);
        }
    }

    if (choice == CONNECTFILE_TAKE_DEVICE) {
        app.m_RxHardwareInfo = *link.GetRxHardwareInfo();
        app.UpdateRxHardwareFlags();
        app.m_RxProductionData = *link.GetRxProductionData();
        app.m_RxSetupData = *link.GetRxSetupData();
        app.m_RxDynamicData = *link.GetRxDynamicData();
        m_ModelKept.reset();
    } else {
        m_ModelKept = KeptModel{epoch, app.m_RxProductionData.Serial};
    }
    app.m_pRxType = TakeTypeRow(app.m_RxTypes, app.m_pRxType, app.m_RxHardwareInfo);
    app.UpdateRxHardwareFlags();
    m_Targets.InvalidateWindow();

    // With the model kept these hand its receiver data to the link, which writes what
    // differs (never the receiver's own serial); with the device's data taken they mark an
    // open model modified.
    app.OnRxDynamicDataChanged();
    app.OnTxDynamicDataChanged();
    app.OnRxSetupChanged();
    app.OnTxSetupChanged();
    m_Targets.UpdateAllPages();
}

int DeviceEvents::AskConnectFile(uint32_t epoch, int64_t serial) {
    CPCComm& link = m_App.m_Comm;
    auto replaced = [&] { return link.DeviceEpoch(false) != epoch; };
    m_bAsking = true;
    m_AskedEpoch = epoch;
    m_App.m_bRxReconciling = true;
    int choice = m_Targets.AskConnectFile(serial);
    // "Save, then take" takes the device's data only once the model is saved; otherwise the
    // choice is offered again, so that unsaved edits are never dropped.
    while (choice == CONNECTFILE_SAVE_THEN_TAKE && !replaced()) {
        if (m_Targets.SaveModel()) {
            choice = CONNECTFILE_TAKE_DEVICE;
            break;
        }
        if (!replaced()) choice = m_Targets.AskConnectFile(serial);
    }
    m_bAsking = false;
    m_App.m_bRxReconciling = false;
    // What came while the dialogs were open is looked at before the answer counts.
    CheckReplaced();
    return replaced() ? CONNECTFILE_ENDED : choice;
}

void DeviceEvents::OnModelOpenedOnReceiver() {
    // The model's settings go to the receiver read last; one that took its place since is
    // another and is asked about once read.
    if (m_App.m_bModelOpen && m_App.m_bRxConnected)
        m_ModelKept = KeptModel{m_App.m_RxDeviceEpoch, m_App.m_RxProductionData.Serial};
}

void DeviceEvents::OnCommState() {
    if (!Holding()) {
        TakeCommState();
        return;
    }
    // The link's state is read as it is when taken up: once in the queue is enough.
    if (std::none_of(m_Held.begin(), m_Held.end(), [](const HeldEvent& e) { return e.kind == HeldEvent::State; }))
        m_Held.push_back({HeldEvent::State, 0, 0, {}});
}

void DeviceEvents::TakeCommState() {
    CheckReplaced();
    m_Targets.UpdateStatusIcons();
    const CPCComm& link = m_App.m_Comm;
    ForgetLostValues(link.IsTxPresent(), link.IsRxPresent());
    if ((!link.IsRxPresent() && m_App.m_bRxConnected) || (!link.IsTxPresent() && m_App.m_bTxConnected))
        SyncDevicePresence();
}

void DeviceEvents::SyncDevicePresence() {
    const CPCComm& link = m_App.m_Comm;
    m_App.m_bRxConnected = FlagAfterPresence(m_App.m_bRxConnected, link.IsRxPresent());
    m_App.m_bTxConnected = FlagAfterPresence(m_App.m_bTxConnected, link.IsTxPresent());
    m_App.ShowCheckStatus();
    m_Targets.UpdateAllPages();
    m_Targets.InvalidateWindow();
    m_Targets.UpdateStatusIcons();
}
