// A question whose yes writes to a device: it is asked about the devices connected when it
// opens, or about the open model's, and stays through a gap or a re-read of them. Once another
// device, or another setup, has taken the place of one of them, it ends unanswered and nothing
// is written, as with the dialogs over the servo matrix. Yes given while one of them is away
// does nothing either: the question may wait for it, and acts once the same device is back.
#pragma once

#include "pages/servo/receivereditorsession.h"

class CVorlantaApp;

// The devices a question's yes writes to.
enum AskedDevices : unsigned {
    kAskTransmitter = 1,
    kAskReceiver = 2,
};

// Whose setup the working transmitter image holds, as ImageOwner for the receiver.
ReceiverOwner TransmitterImageOwner(const CVorlantaApp& app);

class DeviceQuestion {
public:
    void Open(const CVorlantaApp& app, unsigned devices);
    // False, for good, once another device or setup is in the place of one asked about.
    bool StillAsked(const CVorlantaApp& app);
    // The status notice that it ended and nothing was written, its %s the question's name;
    // 0 while it is still asked.
    int EndedPhrase() const;
    // Yes is given: true when each device asked about that was connected at the opening is
    // connected now. Otherwise nothing is to be done, and GonePhrase says which is away.
    bool MayAct(const CVorlantaApp& app);
    // The status notice that nothing was done, its %s the question's name; 0 once MayAct said yes.
    int GonePhrase() const { return m_GonePhrase; }
    // The device (AbsentDevice) that notice says is away.
    int GoneDevice() const;

private:
    unsigned m_Devices = 0;
    ReceiverEditorSession m_Receiver;
    ReceiverOwner m_Transmitter;
    bool m_bOnTransmitter = false;  // asked with the transmitter connected, not on a model alone
    bool m_bTransmitterReplaced = false;
    bool m_bOnReceiver = false;  // asked with the receiver connected
    int m_GonePhrase = 0;
};
