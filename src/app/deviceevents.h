// What the main window does with the link's messages: live records into the measurement
// values and to the pages, system info to the presence check, completed device reads into
// the data model (with the reconciliation of a connected receiver and an open model), and
// the connected flags. The window only drains the queue and does the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "link/asyncrecords.h"
#include "setup/devicerecords.h"

class CVorlantaApp;
class MeasValueTable;
struct DynamicData;
struct PacketBundle;
struct SetupData;

constexpr size_t kPackedChannelBytes = 24;
constexpr uint64_t kValuesUpdateMs = 40;
constexpr uint64_t kRecordTraceMs = 10000;

// Sixteen channel values (their low 12 bits) packed in pairs into three bytes each, as the
// live channel array 0xF70D holds them; channels are 16-bit little-endian, channel 0 first.
void PackChannelValues(const uint8_t* channels, uint8_t* out);

// The fixed live-value record (51 bytes): nine values marked present, and the channel array.
void StoreFixedLiveValues(MeasValueTable& table, const uint8_t* data);

// A measurement-value list: u32 byte length (itself included), u32 count, the ids, then the
// values. Only what lies within both the list's own length and size is read; entries whose
// id or value would reach past that are dropped. Returns the number of values stored; senders,
// when given, gains the MeasSender bits of the values stored.
size_t StoreMeasValueList(MeasValueTable& table, const uint8_t* data, size_t size, uint32_t* senders = nullptr);

// At most one notice per 40 ms after value lists.
class ValuesUpdateThrottle {
public:
    bool Due(uint64_t nowMs);

private:
    uint64_t m_Last = 0;
};

// A system-info record against the last one and the connected flags. Whether a connected
// device is another one is the link's to tell (CPCComm::DeviceEpoch): it hears every record
// first, and also the serials in the records it reads.
struct PresenceCheck {
    bool TxPresent = false, RxPresent = false;
    bool TxPresenceChanged = false, RxPresenceChanged = false;
    bool TxIdentChanged = false, RxIdentChanged = false;
};
PresenceCheck CheckSystemInfo(const SystemInfo& last, const SystemInfo& now, bool txConnected, bool rxConnected);

// A connected flag as presence leaves it: presence may clear it, never set it, because only
// a complete first read copies the device's blocks into the data model.
inline uint8_t FlagAfterPresence(uint8_t connected, bool present) { return connected && present ? 1 : 0; }

// The application's receiver records against the device's, in the order hardware info,
// production data, setup image, dynamic data. The setup image is compared over the tokens
// the device carries, so slots it never sends do not count.
struct ReceiverRecords {
    const HardwareInfo* Hardware;
    const ProductionData* Production;
    const SetupData* Setup;
    const DynamicData* Dynamic;
};
bool ReceiverDiffers(const ReceiverRecords& app, const ReceiverRecords& device);
// The same over what a model writes to a receiver: the setup image and the dynamic data but
// for the receiver's own serial, which is never written.
bool ReceiverSettingsDiffer(const ReceiverRecords& app, const ReceiverRecords& device);

// The connect-file question's text, naming the receiver by the serial it tells (0: none).
std::string ConnectFileQuestion(const CVorlantaApp& app, int64_t serial);

// Answers of the connect-file dialog.
enum ConnectFileChoice : int {
    CONNECTFILE_ENDED = -1,  // no answer: the receiver asked about was replaced meanwhile
    CONNECTFILE_TAKE_DEVICE = 0,
    CONNECTFILE_KEEP_MODEL = 1,
    CONNECTFILE_SAVE_THEN_TAKE = 2,
};

// What the main window does for the events.
class DeviceEventTargets {
public:
    virtual ~DeviceEventTargets() = default;
    virtual void SetSpectrum(int index, const uint8_t* bins) = 0;
    virtual void SetMaxSpectrum(int index, const uint8_t* bins) = 0;
    virtual void SetChannelMap(const uint8_t* map) = 0;
    // The receiver, servo matrix and monitor pages, in this order.
    virtual void OnLiveStatus(const uint8_t* payload) = 0;
    virtual void AppendLiveRecord(const PacketBundle& bundle) = 0;
    // WM_VALUES_UPDATED to every tabbed page.
    virtual void PostValuesUpdated() = 0;
    virtual void UpdateAllPages() = 0;
    virtual void InvalidateWindow() = 0;
    virtual void UpdateStatusIcons() = 0;
    // The connect-file dialog about the receiver that tells this serial: one of ConnectFileChoice.
    virtual int AskConnectFile(int64_t serial) = 0;
    // Ends the connect-file dialog that is open, unanswered (CONNECTFILE_ENDED).
    virtual void EndConnectFileQuestion() = 0;
    // Saves the model, asking for the name; true when it was written.
    virtual bool SaveModel() = 0;
    // DeviceEvents::TakeUpHeld from the event loop, after what runs now.
    virtual void TakeUpHeldLater() = 0;
};

class DeviceEvents {
public:
    DeviceEvents(CVorlantaApp& app, DeviceEventTargets& targets) : m_App(app), m_Targets(targets) {}

    // One record taken from the link's queue.
    void OnAsyncRecord(const T_AsyncDataCollector& record, uint64_t nowMs);
    // The system info in the application's record being dispatched.
    void OnSystemInfo();
    void OnCommEvent(uint32_t code, uint32_t mask);
    void OnCommState();
    void SyncDevicePresence();
    // A model opened or made new while the receiver is connected, the user having agreed that
    // its settings replace the receiver's: as when the model is kept on it, that receiver
    // coming back is compared by its settings alone.
    void OnModelOpenedOnReceiver();

    // While a save runs (SaveRunning), the link's events, its state and the system info are
    // held in the order they came, and so is what comes after until they have been taken up:
    // no question or notice opens inside the save, and nothing is taken out of its order.
    bool Holding() const;
    // Takes up the first of what was held, unless a save runs again. The next turn is asked
    // for first, so that a question it opens does not hold up the rest.
    void TakeUpHeld();
    // Asks for the turns once the last save has ended (the window's hook of SaveRunning).
    void OnSavesEnded();

private:
    struct HeldEvent {
        enum Kind { Event, State, System } kind;
        uint32_t code = 0, mask = 0;
        std::vector<uint8_t> systemInfo;
    };
    void Handle(const HeldEvent& event);
    void TakeCommEvent(uint32_t code, uint32_t mask);
    void TakeCommState();

    void OnBlockRead(uint32_t mask);
    void OnTransmitterRead(uint32_t mask, uint32_t epoch);
    void OnReceiverRead(uint32_t epoch);
    // The connect-file question about the receiver of this epoch, which tells this serial, with
    // the save it may lead to.
    int AskConnectFile(uint32_t epoch, int64_t serial);
    // A connected device that the link found to be another one counts as lost: its values go,
    // its pages grey and its open editors end; its first complete read comes anew.
    void CheckReplaced();
    // The devices count as not connected until their next complete read, which is taken as on
    // a first connection: their values go and their pages grey.
    void ForgetConnection(bool tx, bool rx);
    // A notice in the error pane that the user has to read (an edit was lost).
    void ShowNotice(int phraseId);
    // The device (AbsentDevice) counts as connected: what said it was not is no longer true.
    void TellBack(int device);
    // The transmitter behind the link has a firmware too old for this program: the warning
    // stays until that transmitter is gone or one that this program works with is read.
    void OnFirmwareTooOld();
    void EndFirmwareWarning();
    void OnNavigationPacket(const T_AsyncDataCollector& record);
    // A device that is not present takes its values with it, and the MUX boards' values that
    // came through the receiver go with the receiver; a transmitter takes the warning about it.
    void ForgetLostValues(bool txPresent, bool rxPresent);
    // The values of the senders' connections that ended, the receiver's live status and status
    // word with the receiver; the pages hear of it when something was known.
    void ForgetValues(uint32_t senders);

    CVorlantaApp& m_App;
    DeviceEventTargets& m_Targets;
    ValuesUpdateThrottle m_ValuesThrottle;
    uint32_t m_RecordCount = 0;
    uint64_t m_LastRecordTrace = 0;
    uint32_t m_MuxThroughReceiver = 0;  // MeasSender bits of boards whose values this link carried
    // The connect-file question open, and the receiver (device epoch) it is about.
    bool m_bAsking = false;
    uint32_t m_AskedEpoch = 0;
    // The receiver on which the open model was kept, with the model's receiver serial then:
    // coming back, its own records are not the model's, and only its settings count.
    struct KeptModel {
        uint32_t Epoch;
        int64_t ModelSerial;
    };
    std::optional<KeptModel> m_ModelKept;
    // The device (epoch) of which the user was last told that writes may have reached it,
    // transmitter then receiver: a reply that comes late for it tells nothing new.
    std::optional<uint32_t> m_DoubtTold[2];
    bool m_bFirmwareWarned = false;
    std::deque<HeldEvent> m_Held;
};
