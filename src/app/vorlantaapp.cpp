/*
 * Holds the core half of the application object: the data model's start-up state, the change
 * notifications that editors call, the window title and status texts, type names, and the curve
 * operations on the working receiver image. Each On…Changed call runs the image's check where
 * there is one. It then marks an open, still unmodified model modified once the working copy
 * differs from its saved copy. Last, it hands the copy to the setup link while that device is
 * connected, the receiver also taken. Title and status texts go to the shell, and each method
 * using it does nothing when none is set.
 */
#include "app/vorlantaapp.h"

#include <cstring>

#include "app/lang.h"
#include "platform/format.h"
#include "platform/instancelock.h"
#include "setup/defaultsetup.h"
#include "setup/tokens.h"

namespace {
// TheApp dereferences this without a check; HasTheApp tells whether it is set.
CVorlantaApp* g_app = nullptr;
// One id serves as the check's status string and as the error pane's phrase, so both show the same
// verdict text.
constexpr int kPhraseSetupChecked = 11200;

// A model's dynamic data against its saved copy, but for the device's own serial: that is never
// written to a device, and a device read again brings its own, so it is no edit of the model.
// Without partner, the same for the receiver the transmitter names.
bool DynamicSettingsDiffer(const DynamicData& working, const DynamicData& saved, bool tx, bool partner = true) {
    DynamicData mine = working;
    // The device's own serial is copied over from saved, so only the other bytes can differ.
    if (tx) mine.TxSerial = saved.TxSerial;
    else mine.RxSerial = saved.RxSerial;
    if (tx && !partner) mine.RxSerial = saved.RxSerial;
    // A bytewise comparison of the whole structure: any differing byte, padding included, counts
    // as an edit.
    return std::memcmp(&mine, &saved, sizeof(DynamicData)) != 0;
}
}  // namespace

CVorlantaApp& TheApp() { return *g_app; }
void SetTheApp(CVorlantaApp* app) { g_app = app; }
bool HasTheApp() { return g_app != nullptr; }

// Bit 0 is cleared and set again only for the two listed device types; the other bits of Flags
// keep their value.
void SetHardwareFlags(uint16_t deviceType, RxHardwareFlags* flags, const SetupData& rxImage,
                      const HardwareInfo& rxHardware) {
    const SumServoConfigRecord& sum = rxImage.SumServoConfig;
    flags->Servos = sum.Enabled ? sum.ServoCount : rxHardware.Servos;
    flags->Flags &= ~1u;
    if (deviceType == 0xC025 || deviceType == 0xC325) flags->Flags |= 1u;
}

// The image goes into the link's work copy before the request, so the write sends it. The epoch is
// read through the reference at call time, so it is the app's current one.
void CommSetupLink::WriteSetup(bool rx, const SetupData& image) {
    *(rx ? m_comm.GetRxSetupData() : m_comm.GetTxSetupData()) = image;
    m_comm.RequestWrite(BLOCK_SETUP | (rx ? BLOCK_RX : BLOCK_TX), rx ? m_rxEpoch : m_txEpoch);
}

// The same order as WriteSetup, for the dynamic block.
void CommSetupLink::WriteDynamic(bool rx, const DynamicData& data) {
    *(rx ? m_comm.GetRxDynamicData() : m_comm.GetTxDynamicData()) = data;
    m_comm.RequestWrite(BLOCK_DYNAMIC | (rx ? BLOCK_RX : BLOCK_TX), rx ? m_rxEpoch : m_txEpoch);
}

CVorlantaApp::CVorlantaApp(const LinkTiming& linkTiming) : m_Comm(linkTiming) {
    // Phrase lookups made through SetPhraseSource reach this instance's Phrase.
    SetPhraseSource([this](int id) { return Phrase(id); });
}

CVorlantaApp::~CVorlantaApp() {
    // Cleared only if it still points here, so destroying another instance leaves the registered
    // one in place.
    if (g_app == this) g_app = nullptr;
}

// Without a language table (before InitInstance sets one, or after it releases it), every id gives
// the same placeholder.
std::string CVorlantaApp::Phrase(int id) const { return m_pLang ? m_pLang->GetPhrase(id) : "[no translation]"; }

void CVorlantaApp::InitDataModel(const std::string& workingFolder) {
    m_RxSetupData = DefSetupdata();
    m_TxSetupData = DefSetupdata();
    // Only the receiver image gets DefServoCurve in all its curves.
    FillAllCurves(m_RxSetupData, DefServoCurve);
    m_TxDynamicData = DefaultDynamicData();
    m_RxDynamicData = m_TxDynamicData;
    // Fixed rows start the model: row 0 of the transmitter table and row 4 of the receiver table.
    // An invalid row leaves the type null.
    m_pTxType = m_TxTypes[0].Valid ? &m_TxTypes[0] : nullptr;
    m_pRxType = m_RxTypes[4].Valid ? &m_RxTypes[4] : nullptr;
    // Without a receiver type, m_RxHardwareInfo and the flags keep their earlier values.
    if (m_pRxType) {
        m_RxHardwareInfo = m_pRxType->Hardware;
        // This must follow the image and the hardware info, since the flags derive from both.
        UpdateRxHardwareFlags();
    }
    m_strModelPath.clear();
    // No model file yet; the image path points into the working folder.
    m_strModelImagePath = workingFolder + "/kestrova.jpg";
}

void CVorlantaApp::OnRxSetupChanged() {
    // The check runs first, so the comparison and the write see the corrected image.
    CheckSetupdata();
    // Only the first difference is acted on. Once m_bModified is set, nothing more is compared or
    // retitled until it is cleared again, as CloseModel does.
    if (m_bModelOpen && !m_bModified &&
        !CompareSetupImages(m_RxHardwareInfo, m_RxSetupData, m_RxSetupDataSaved, SetupRole::Receiver)) {
        m_bModified = 1;
        UpdateTitle();
    }
    // Nothing is written while the connect-file question is open (RxTaken false), nor when
    // SetSetupLink has set a null link.
    if (RxTaken() && m_pSetupLink) m_pSetupLink->WriteSetup(true, m_RxSetupData);
}

void CVorlantaApp::OnTxSetupChanged() {
    // CheckTxSetupdata has an empty body, so the transmitter image is compared as the user left
    // it.
    CheckTxSetupdata();
    if (m_bModelOpen && !m_bModified &&
        !CompareSetupImages(m_TxHardwareInfo, m_TxSetupData, m_TxSetupDataSaved, SetupRole::Transmitter)) {
        m_bModified = 1;
        UpdateTitle();
    }
    // The transmitter has no reconciling state, so being connected is enough.
    if (m_bTxConnected && m_pSetupLink) m_pSetupLink->WriteSetup(false, m_TxSetupData);
}

void CVorlantaApp::OnRxDynamicDataChanged() {
    // false: the receiver's own RxSerial is left out of the comparison.
    if (m_bModelOpen && !m_bModified && DynamicSettingsDiffer(m_RxDynamicData, m_RxDynamicDataSaved, false)) {
        m_bModified = 1;
        UpdateTitle();
    }
    if (RxTaken() && m_pSetupLink) m_pSetupLink->WriteDynamic(true, m_RxDynamicData);
}

void CVorlantaApp::OnTxDynamicDataChanged() {
    // The transmitter names the receiver connected to it: while that one is there but not yet
    // taken (being read, or asked about), the model is not yet its, and nothing was edited.
    const bool partner = RxTaken() || !m_Comm.IsRxPresent();
    // Example: a receiver is present but its question is still open. RxTaken is false and
    // IsRxPresent is true, so partner is false and the transmitter's RxSerial is not counted
    // either.
    if (m_bModelOpen && !m_bModified && DynamicSettingsDiffer(m_TxDynamicData, m_TxDynamicDataSaved, true, partner)) {
        m_bModified = 1;
        UpdateTitle();
    }
    if (m_bTxConnected && m_pSetupLink) m_pSetupLink->WriteDynamic(false, m_TxDynamicData);
}

std::string CVorlantaApp::TitleText() const {
    // Example: model "/m/a" modified, transmitter FW 0x0105, no receiver. This gives "<phrase
    // 1002> - /m/a*    V…,    Tx: <name> V1.05,    Rx: - -". The high byte is the major version
    // and the low byte the two-digit minor.
    const std::string path = m_bModelOpen ? "- " + m_strModelPath : std::string();
    const std::string mark = (m_bModelOpen && m_bModified) ? "*" : "";
    std::string title = Format("%s %s%s", Phrase(1002), path, mark);
    title += Format("    V%i.%02i,", kProgramVersionMajor, kProgramVersionMinor);
    if (m_bTxConnected) {
        title += Format("    Tx: %s V%i.%02i,", GetTxTypeName(m_TxHardwareInfo.DeviceType),
                        static_cast<int>((m_TxVersion.FW >> 8) & 0xFF), static_cast<int>(m_TxVersion.FW & 0xFF));
    } else {
        title += "    Tx: - -,";
    }
    if (RxTaken()) {
        title += Format("    Rx: %s V%i.%02i", GetRxTypeName(m_RxHardwareInfo.DeviceType),
                        static_cast<int>((m_RxVersion.FW >> 8) & 0xFF), static_cast<int>(m_RxVersion.FW & 0xFF));
    } else {
        title += "    Rx: - -";
    }
    return title;
}

void CVorlantaApp::TellTypedNumberRefused(TypedNumber read) {
    if (!m_pShell) return;
    // Any earlier word on a typed number ends first, so it never stands beside the new one. A zero
    // phrase adds nothing.
    m_pShell->EndStatusNotices([](const StatusText& text) { return IsTypedNumberPhrase(text.phrase); });
    if (const int phrase = TypedNumberRefusalPhrase(read)) m_pShell->ShowStatusNotice({phrase});
}

void CVorlantaApp::TellTypedNumberLimited(int written) {
    if (!m_pShell) return;
    m_pShell->EndStatusNotices([](const StatusText& text) { return IsTypedNumberPhrase(text.phrase); });
    // The number written goes with the notice, for ShowErrorPane to format into the phrase.
    m_pShell->ShowStatusNotice({kPhraseTypedNumberLimited, written});
}

void CVorlantaApp::UpdateTitle() {
    if (m_pShell) m_pShell->SetWindowTitle(TitleText());
}

void CVorlantaApp::CloseModel() {
    // Only the flags change; the working images stay. ShowCheckStatus then clears the verdict
    // unless a receiver is connected.
    m_bModelOpen = 0;
    m_bModified = 0;
    UpdateTitle();
    ShowCheckStatus();
}

namespace {
template <typename Row, size_t N>
std::string TypeName(const Row (&rows)[N], uint16_t deviceType) {
    // The first valid row whose device type matches wins. With none, the code is shown in hex:
    // 0x12 gives "unknown (0012)".
    for (const Row& row : rows) {
        if (row.Valid && row.Hardware.DeviceType == deviceType) return row.Name;
    }
    return Format("unknown (%04X)", static_cast<unsigned>(deviceType));
}
}  // namespace

std::string CVorlantaApp::GetRxTypeName(uint16_t t) const { return TypeName(m_RxTypes, t); }
std::string CVorlantaApp::GetTxTypeName(uint16_t t) const { return TypeName(m_TxTypes, t); }
std::string CVorlantaApp::GetAccessoryTypeName(uint16_t t) const { return TypeName(m_AccessoryTypes, t); }

std::string CVorlantaApp::GetCountryText(uint32_t code) const {
    // Codes 0 and 1 use phrases and 4 to 7 fixed texts; any other code, 2 and 3 included, takes
    // phrase 1100.
    switch (code) {
    case 0: return Phrase(1101);
    case 1: return Phrase(1102);
    case 4: return "1 Channel: #40 (center)";
    case 5: return "3 Channels: #0, #40, #80";
    case 6: return "1 Channel: #0 (lowest)";
    case 7: return "1 Channel: #80 (topmost)";
    default: return Phrase(1100);
    }
}

void CVorlantaApp::UpdateRxHardwareFlags() {
    // The flags are a snapshot: they follow later changes of the image or the hardware only when
    // this runs again.
    SetHardwareFlags(m_RxHardwareInfo.DeviceType, &m_RxHardwareFlags, m_RxSetupData, m_RxHardwareInfo);
}

// Each call makes a new pool over the working receiver image, the type's hardware (null without a
// type) and the effective servo count.
CurvePool CVorlantaApp::Pool() { return CurvePool(m_RxSetupData, RxTypeHardware(), m_RxHardwareInfo, m_RxHardwareFlags.Servos); }

void CVorlantaApp::CheckSetupdata() {
    m_strCheckStatus = Phrase(kPhraseSetupChecked);
    // One pass can leave work for the next (a group member takes its master's inputs before the
    // master's are sorted). Settled here, the next check finds nothing to change, so a model is
    // not marked modified by a check alone. The bound only keeps the loop finite.
    constexpr int kPasses = 8;
    // A pass that leaves every byte equal ends the loop, so a settled image costs one pass; the
    // limit is 8 passes.
    for (int pass = 0; pass < kPasses; ++pass) {
        const SetupData before = m_RxSetupData;
        Pool().CheckSetupdata();
        if (std::memcmp(&before, &m_RxSetupData, sizeof before) == 0) break;
    }
    ShowCheckStatus();
}

void CVorlantaApp::ShowCheckStatus() {
    if (!m_pShell) return;
    // The check runs on the working image also when it is no one's (no receiver, no model):
    // the verdict is told only of a setup the user has before him.
    if (m_bRxConnected || m_bModelOpen) m_pShell->SetStatusErrorPhrase(kPhraseSetupChecked);
    else m_pShell->SetStatusError("");
}

// Each wrapper builds its own pool, so every call sees the current image and servo count.
void CVorlantaApp::AssignServoCurve(int16_t* curveIndex, uint8_t user, uint8_t* usedCurves) {
    Pool().AssignServoCurve(curveIndex, user, usedCurves);
}
int16_t CVorlantaApp::AllocServoCurve(uint8_t user) { return Pool().AllocServoCurve(user); }
void CVorlantaApp::InterpolateServoCurve(int16_t slot) { Pool().InterpolateServoCurve(slot); }
bool CVorlantaApp::IsCurvePointSet(int16_t slot, int16_t point) { return Pool().IsCurvePointSet(slot, point); }
void CVorlantaApp::SetServoCouplingState(uint8_t servo, uint8_t newState) {
    // The pool's callback is the full check, with its repeated passes and its status, not a single
    // pass.
    Pool().SetServoCouplingState(servo, newState, [this] { CheckSetupdata(); });
}
int8_t CVorlantaApp::FindGroupMaster(uint8_t servo) { return Pool().FindGroupMaster(servo); }
uint8_t CVorlantaApp::FindCurveUser(int16_t slot, uint8_t* input) { return Pool().FindCurveUser(slot, input); }
