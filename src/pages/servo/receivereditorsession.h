// What becomes of a dialog over the servo matrix, and of the choices made in it, while its
// receiver goes, comes back or is replaced. The dialog stays through a gap or a re-read of the
// receiver it was opened for, and ends once another setup has taken the place of the one it
// was opened on. Choices taken at OK go to the receiver they were made for, or to the open
// model; otherwise they are not taken, and the user is told why.
#pragma once

#include <cstdint>

class CVorlantaApp;

// Whose setup the working receiver image holds: the receiver's serial and device type, and
// the link's count of the devices behind it (another device has another epoch, even with the
// same serial and type).
struct ReceiverOwner {
    uint64_t Serial = 0;
    uint16_t DeviceType = 0;
    uint32_t Epoch = 0;
    bool operator==(const ReceiverOwner&) const = default;
};
ReceiverOwner ImageOwner(const CVorlantaApp& app);

// Why the choices of a dialog were not written.
enum class NotWrittenCause {
    None,
    AnotherReceiver,  // another receiver took the place of the one it was opened for
    NotRecognised,    // the receiver that came back could not be recognised as that one
    SetupReplaced,    // the setup it was opened on was replaced by the receiver's own
    NotConnected,     // OK with no receiver to write to and no model to hold them
};

// The status notice for a cause, its %s the dialog's name; 0 for None.
int NotWrittenPhrase(NotWrittenCause cause);
// The device (AbsentDevice) whose absence that notice states.
int NotWrittenAbsence(NotWrittenCause cause);

class ReceiverEditorSession {
public:
    // The dialog opens on the image as it is now.
    void Open(const CVorlantaApp& app);
    // The pages are refreshed: true while the image is still the setup the dialog was opened
    // on. Otherwise the dialog is to end (for good: the first cause is kept).
    bool StaysOpen(const CVorlantaApp& app);
    // OK is chosen: true when the choices can be taken now. Otherwise why not is kept, and
    // the dialog ends without taking them.
    bool MayTake(const CVorlantaApp& app);
    // StaysOpen has said that the dialog ends.
    bool Withdrawn() const { return m_bWithdrawn; }
    NotWrittenCause Cause() const { return m_Cause; }
    // The snapshot taken at the opening may go back over the image: it is that setup still.
    bool MayPutBack(const CVorlantaApp& app) const { return Owns(ImageOwner(app)); }

private:
    bool Owns(const ReceiverOwner& now) const;

    ReceiverOwner m_Owner;
    bool m_bOnReceiver = false;  // opened with the receiver connected, not on a model alone
    bool m_bWithdrawn = false;
    NotWrittenCause m_Cause = NotWrittenCause::None;
};
