#include "pages/servo/receivereditorsession.h"

#include "app/statusnotice.h"
#include "app/vorlantaapp.h"

ReceiverOwner ImageOwner(const CVorlantaApp& app) {
    // Packed records: their fields are read by value, never bound to a reference.
    const uint64_t serial = static_cast<uint64_t>(app.m_RxProductionData.Serial);
    const uint16_t type = app.m_RxHardwareInfo.DeviceType;
    return {serial, type, app.m_RxDeviceEpoch};
}

int NotWrittenPhrase(NotWrittenCause cause) {
    switch (cause) {
        case NotWrittenCause::AnotherReceiver: return 50055;
        case NotWrittenCause::NotRecognised: return 50056;
        case NotWrittenCause::SetupReplaced: return 50057;
        case NotWrittenCause::NotConnected: return 50058;
        case NotWrittenCause::None: break;
    }
    return 0;
}

int NotWrittenAbsence(NotWrittenCause cause) {
    return cause == NotWrittenCause::NotConnected ? kReceiverAbsent : kNoDeviceAbsent;
}

void ReceiverEditorSession::Open(const CVorlantaApp& app) {
    m_Owner = ImageOwner(app);
    m_bOnReceiver = app.m_bRxConnected != 0;
    m_bWithdrawn = false;
    m_Cause = NotWrittenCause::None;
}

bool ReceiverEditorSession::Owns(const ReceiverOwner& now) const {
    // A model's setup opened without a receiver stays the model's while a receiver is read and
    // the model kept on it; the receiver's own setup taken in its place is another.
    if (!m_bOnReceiver) return now.Serial == m_Owner.Serial && now.DeviceType == m_Owner.DeviceType;
    return now == m_Owner;
}

bool ReceiverEditorSession::StaysOpen(const CVorlantaApp& app) {
    if (m_bWithdrawn) return false;
    const ReceiverOwner now = ImageOwner(app);
    if (Owns(now)) return true;
    m_bWithdrawn = true;
    if (!m_bOnReceiver || now.Epoch == m_Owner.Epoch)
        m_Cause = NotWrittenCause::SetupReplaced;
    else if (app.m_RxUnrecognisedEpoch == now.Epoch)
        m_Cause = NotWrittenCause::NotRecognised;
    else
        m_Cause = NotWrittenCause::AnotherReceiver;
    return false;
}

bool ReceiverEditorSession::MayTake(const CVorlantaApp& app) {
    if (!StaysOpen(app)) return false;
    // The receiver away, and no model open to hold the choices until it is back: nothing
    // would write them, and a re-read on its return would lose them.
    if (!app.m_bRxConnected && !app.m_bModelOpen) {
        m_Cause = NotWrittenCause::NotConnected;
        return false;
    }
    return true;
}
