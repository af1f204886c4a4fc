#include "app/devicequestion.h"

#include "app/statusnotice.h"
#include "app/vorlantaapp.h"

namespace {
// The window "%s" was closed and its choices were not written: another transmitter took the place.
constexpr int kAnotherTransmitterPhrase = 50059;
// … the settings it was opened on were replaced by the transmitter's own.
constexpr int kTransmitterSetupReplacedPhrase = 50071;
// Nothing was done for "%s": the receiver (transmitter) is not connected.
constexpr int kReceiverGonePhrase = 56200;
constexpr int kTransmitterGonePhrase = 56201;
}  // namespace

ReceiverOwner TransmitterImageOwner(const CVorlantaApp& app) {
    // Packed records: their fields are read by value, never bound to a reference.
    const uint64_t serial = static_cast<uint64_t>(app.m_TxProductionData.Serial);
    const uint16_t type = app.m_TxHardwareInfo.DeviceType;
    return {serial, type, app.m_TxDeviceEpoch};
}

void DeviceQuestion::Open(const CVorlantaApp& app, unsigned devices) {
    m_Devices = devices;
    m_Receiver.Open(app);
    m_Transmitter = TransmitterImageOwner(app);
    m_bOnTransmitter = app.m_bTxConnected != 0;
    m_bTransmitterReplaced = false;
    m_bOnReceiver = app.m_bRxConnected != 0;
    m_GonePhrase = 0;
}

bool DeviceQuestion::StillAsked(const CVorlantaApp& app) {
    if ((m_Devices & kAskReceiver) && !m_Receiver.StaysOpen(app)) return false;
    if (!(m_Devices & kAskTransmitter) || m_bTransmitterReplaced) return !m_bTransmitterReplaced;
    const ReceiverOwner now = TransmitterImageOwner(app);
    // A model's setup stays the model's while a transmitter is read and the model kept on it.
    const bool same = m_bOnTransmitter ? now == m_Transmitter
                                       : now.Serial == m_Transmitter.Serial && now.DeviceType == m_Transmitter.DeviceType;
    m_bTransmitterReplaced = !same;
    return same;
}

int DeviceQuestion::EndedPhrase() const {
    if (const int phrase = NotWrittenPhrase(m_Receiver.Cause())) return phrase;
    if (!m_bTransmitterReplaced) return 0;
    // Asked with no transmitter there, none was replaced: one was read in its place.
    return m_bOnTransmitter ? kAnotherTransmitterPhrase : kTransmitterSetupReplacedPhrase;
}

int DeviceQuestion::GoneDevice() const {
    return m_GonePhrase == kReceiverGonePhrase      ? kReceiverAbsent
           : m_GonePhrase == kTransmitterGonePhrase ? kTransmitterAbsent
                                                    : kNoDeviceAbsent;
}

bool DeviceQuestion::MayAct(const CVorlantaApp& app) {
    // Asked on the open model alone, yes acts on the model; asked on a device, it is that
    // device's to take, and while it is away nothing would.
    if ((m_Devices & kAskReceiver) && m_bOnReceiver && !app.m_bRxConnected)
        m_GonePhrase = kReceiverGonePhrase;
    else if ((m_Devices & kAskTransmitter) && m_bOnTransmitter && !app.m_bTxConnected)
        m_GonePhrase = kTransmitterGonePhrase;
    else
        m_GonePhrase = 0;
    return m_GonePhrase == 0;
}
