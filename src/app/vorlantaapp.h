// The application object: owner of the data model that every page edits (working and saved
// setup images and dynamic data, device records, type tables, model state, measurement
// values), the language table, the options and the device link. This header is core code;
// start-up and the windows are defined by the GUI library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/appshell.h"
#include "app/programoptions.h"
#include "link/muxpccomm.h"
#include "link/pccomm.h"
#include "platform/typednumber.h"
#include "setup/curvepool.h"
#include "setup/devicerecords.h"
#include "setup/devicetypes.h"
#include "setup/measvalues.h"
#include "setup/setupdata.h"

class CLang;
class COptionsStore;
class NavLogHeader;
class CVorlantaDlg;
class QComboBox;
class QMenu;
class SingleInstanceLock;
struct PopupMenuRow;
struct StartupEnvironment;

struct RxHardwareFlags {
    uint32_t Flags = 0;  // bit 0: a receiver type whose servo-voltage dialog uses the other labels
    uint8_t Servos = 0;  // effective servo outputs
};

// Derives the receiver's flags; the servo count follows the working image's sum signal.
void SetHardwareFlags(uint16_t deviceType, RxHardwareFlags* flags, const SetupData& rxImage, const HardwareInfo& rxHardware);

// Hands edited blocks to the embedded link: copy into its work copy, then request the write,
// which the link takes only while the device is still the one the data model's copy came from
// (its device epoch, one for the transmitter and one for the receiver).
class CommSetupLink : public ISetupLink {
public:
    CommSetupLink(CPCComm& comm, const uint32_t& txEpoch, const uint32_t& rxEpoch)
        : m_comm(comm), m_txEpoch(txEpoch), m_rxEpoch(rxEpoch) {}
    void WriteSetup(bool rx, const SetupData& image) override;
    void WriteDynamic(bool rx, const DynamicData& data) override;

private:
    CPCComm& m_comm;
    const uint32_t& m_txEpoch;
    const uint32_t& m_rxEpoch;
};

class CVorlantaApp : public ProgramOptions, public DeviceTypeTables, public MeasValueTable {
public:
    // The link's time constants: the program keeps the defaults, tests shorten them.
    explicit CVorlantaApp(const LinkTiming& linkTiming = LinkTiming());
    ~CVorlantaApp();
    CVorlantaApp(const CVorlantaApp&) = delete;
    CVorlantaApp& operator=(const CVorlantaApp&) = delete;

    // Start-up state of the data model: default images, dynamic data, current types.
    void InitDataModel(const std::string& workingFolder);

    // Change notifications: every editor calls the matching one after changing a working copy.
    void OnRxSetupChanged();
    void OnTxSetupChanged();
    void OnRxDynamicDataChanged();
    void OnTxDynamicDataChanged();

    void UpdateTitle();
    std::string TitleText() const;
    void CloseModel();

    std::string GetRxTypeName(uint16_t deviceType) const;
    std::string GetTxTypeName(uint16_t deviceType) const;
    std::string GetAccessoryTypeName(uint16_t deviceType) const;
    std::string GetCountryText(uint32_t code) const;
    void UpdateRxHardwareFlags();

    // The curve pool and setup check on the working receiver image.
    void CheckSetupdata();
    // The check's verdict in the error pane while a receiver is connected or a model is open;
    // with neither, the pane is cleared. Called again when either ends.
    void ShowCheckStatus();
    void CheckTxSetupdata() {}
    void AssignServoCurve(int16_t* curveIndex, uint8_t user, uint8_t* usedCurves);
    int16_t AllocServoCurve(uint8_t user);
    void InterpolateServoCurve(int16_t slot);
    bool IsCurvePointSet(int16_t slot, int16_t point);
    void SetServoCouplingState(uint8_t servo, uint8_t newState);
    int8_t FindGroupMaster(uint8_t servo);
    uint8_t FindCurveUser(int16_t slot, uint8_t* input);

    // The data half of New: opens a new, unmodified model of the chosen type rows.
    void ApplyNewModel(int rxRow, int txRow);
    // The type rows New offers first: those of the receiver and the transmitter connected,
    // so that the model it makes is one for them; -1 without such a device or row.
    int ConnectedRxTypeRow();
    int ConnectedTxTypeRow();
    // Configuration import from a log's header. The first valid receiver type row of the
    // log's device, or null when the header lacks a section or tokens.
    RxTypeRecord* FindImportType(const NavLogHeader& header);
    // The log's receiver setup becomes the open model, not modified, without a file.
    void ImportLogConfiguration(const NavLogHeader& header, RxTypeRecord& type);

    // The first model file in the model folder that belongs to the receiver with this serial
    // number becomes the model path.
    bool FindModelFileBySerial(int64_t serial);

    std::string Phrase(int id) const;
    const HardwareInfo* RxTypeHardware() const { return m_pRxType ? &m_pRxType->Hardware : nullptr; }

    // The GUI half, defined by the GUI library: start-up, shutdown, the model file commands,
    // combo boxes and translated popup menus.
    bool InitInstance(const StartupEnvironment& environment);
    int ExitInstance();
    // What follows the current language's locale name (phrase 3): the decimal separator and
    // the language of Qt's own texts. At start-up and at each language change.
    void ApplyLanguageLocale();
    // True when the model was written (a cancelled dialog or a failed write is not).
    bool SaveModelFile(bool askForName);
    // True when a model file was read (a cancelled dialog or a file that cannot be read is not).
    bool OpenModelFile(bool askForFile, bool apply);
    // True when the user confirmed the types and the new model was made.
    bool CreateNewModel();
    static uintptr_t GetComboSelData(QComboBox* box, uintptr_t defaultValue);
    static int AddComboItem(QComboBox* box, const std::string& text, uintptr_t data, bool select);
    int AddComboPhrase(QComboBox* box, int phraseId, uintptr_t data, bool select);
    QMenu* BuildPopupMenu(const PopupMenuRow* rows);
    void FreePopupMenus(QMenu* root);

    // Collaborators, set by start-up (or by tests).
    void SetShell(IAppShell* shell) { m_pShell = shell; }
    void SetSetupLink(ISetupLink* link) { m_pSetupLink = link; }
    IAppShell* Shell() const { return m_pShell; }
    // A number typed into a field: when it was not taken the status bar says why. Either way
    // the word on the number typed before ends, as it no longer tells what holds.
    void TellTypedNumberRefused(TypedNumber read);
    // A number typed beyond its field's range was taken as the nearest one the field holds:
    // the status bar says which.
    void TellTypedNumberLimited(int written);

    SetupData m_TxSetupData{}, m_RxSetupData{};
    SetupData m_TxSetupDataSaved{}, m_RxSetupDataSaved{};
    // A dialog edits m_RxSetupData, to be taken or dropped as a whole when it closes: a page
    // refresh meanwhile hands nothing to the receiver.
    bool m_bRxSetupEditorOpen = false;
    DynamicData m_TxDynamicData{}, m_RxDynamicData{};
    DynamicData m_TxDynamicDataSaved{}, m_RxDynamicDataSaved{};
    HardwareInfo m_TxHardwareInfo{}, m_RxHardwareInfo{};
    ProductionData m_TxProductionData{}, m_RxProductionData{};
    VersionInfo m_TxVersion{}, m_RxVersion{};
    TxExtInfo m_TxExt{};
    SystemInfo m_SystemInfo{};
    T_AsyncDataCollector m_AsyncData{};  // the record from the link being dispatched
    ConnectionLiveStatus m_RxLiveStatus;  // what the receiver's live status told of its connection
    uint8_t m_bTxConnected = 0, m_bRxConnected = 0;
    // The link's device epochs (CPCComm::DeviceEpoch) of the devices whose data the model took
    // at their first complete read; another device behind the link has another epoch.
    uint32_t m_TxDeviceEpoch = 0, m_RxDeviceEpoch = 0;
    // The link's device epoch of the last receiver that came back and could not be recognised:
    // it may be the one before it.
    std::optional<uint32_t> m_RxUnrecognisedEpoch;
    // The connected receiver's own serial, from its first complete read: with the model kept
    // on it, m_RxProductionData is the model's receiver's.
    int64_t m_RxConnectedSerial = 0;
    // The connect-file question about the connected receiver is open: its data is not yet
    // taken, so nothing is handed to it and the pages show it as not yet connected.
    bool m_bRxReconciling = false;
    // The receiver is connected and its data taken (the model's kept on it, or its own).
    bool RxTaken() const { return m_bRxConnected && !m_bRxReconciling; }
    // The receiver serial the pages show: the connected receiver's own, else the model's.
    int64_t RxSerialShown() const { return RxTaken() ? m_RxConnectedSerial : m_RxProductionData.Serial; }
    TxTypeRecord* m_pTxType = nullptr;
    RxTypeRecord* m_pRxType = nullptr;
    RxHardwareFlags m_RxHardwareFlags;
    uint32_t m_TxStatusFlags = 0, m_RxStatusFlags = 0;
    uint8_t m_bModelOpen = 0, m_bModified = 0;
    std::string m_strModelPath, m_strConfigPath, m_strModelImagePath, m_strDescription, m_strCheckStatus;
    std::string m_strLayoutFile;

    // The transmitter/receiver link; its worker idles until the main dialog gives it a
    // window and device ids.
    CPCComm m_Comm;
    // What the MUX link may read from its threads to decide on the tunnel; the main window
    // publishes it after each drain of the link's queue and each change of m_bRxConnected.
    MuxTunnelFlags m_MuxTunnel;

    CLang* m_pLang = nullptr;
    COptionsStore* m_pOptions = nullptr;
    CVorlantaDlg* m_pMainDlg = nullptr;
    std::vector<QMenu*> m_PopupSubmenus;  // of the last BuildPopupMenu
    std::unique_ptr<SingleInstanceLock> m_pInstanceLock;

private:
    CurvePool Pool();

    CommSetupLink m_CommLink{m_Comm, m_TxDeviceEpoch, m_RxDeviceEpoch};
    IAppShell* m_pShell = nullptr;
    ISetupLink* m_pSetupLink = &m_CommLink;
};

// The PC's offset from UTC in seconds, daylight saving time included.
int32_t LocalUtcOffset();

// The one application object of the running program; set while it exists.
CVorlantaApp& TheApp();
void SetTheApp(CVorlantaApp* app);
// False before the application object is set (parts of the pages built alone in tests).
bool HasTheApp();
