// The data half of the new-model command: the dialog that picks the two types is the shell's.
#include <ctime>

#include "app/vorlantaapp.h"
#include "setup/defaultsetup.h"

int32_t LocalUtcOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}

namespace {

void ApplyReceiverFamilyDefaults(SetupData& image, uint16_t type) {
    int outputServo = -1;
    uint16_t warning = 4600;
    if ((type & 0xF000) == 0xC000) warning = 6000;
    else if ((type & 0xF000) == 0xF000) outputServo = 0;
    else if ((type & 0xFF00) == 0x1100) outputServo = 4;
    else if ((type & 0xFF00) == 0x1000) outputServo = 5;
    else if ((type & 0xF000) == 0x2000) outputServo = 7;
    else return;
    image.WarningAccu = warning;
    if (outputServo < 0) return;
    SumServoConfigRecord preset{};
    preset.OutputServo = static_cast<uint8_t>(outputServo);
    preset.Value4 = 6000;
    preset.Value8 = 400;
    preset.Value12 = 2000;
    preset.Value16 = 1000;
    image.SumServoConfig = preset;
}

// The last valid row of the device type, the row a device of that type takes when it is read.
template <typename Row, size_t N>
int LastRowOfType(const Row (&rows)[N], uint16_t type) {
    for (int i = int(N) - 1; i >= 0; --i)
        if (rows[i].Valid && rows[i].Hardware.DeviceType == type) return i;
    return -1;
}

}  // namespace

// The device's own type as the link read it: the model's type may have been chosen otherwise.
int CVorlantaApp::ConnectedRxTypeRow() {
    return m_bRxConnected ? LastRowOfType(m_RxTypes, m_Comm.GetRxHardwareInfo()->DeviceType) : -1;
}

int CVorlantaApp::ConnectedTxTypeRow() {
    return m_bTxConnected ? LastRowOfType(m_TxTypes, m_Comm.GetTxHardwareInfo()->DeviceType) : -1;
}

void CVorlantaApp::ApplyNewModel(int rxRow, int txRow) {
    m_strModelPath = Phrase(13100);
    m_TxSetupDataSaved = DefSetupdata();
    m_RxSetupDataSaved = DefSetupdata();
    const int32_t offset = LocalUtcOffset();
    m_TxSetupDataSaved.LocalTimeOffset = offset;
    m_RxSetupDataSaved.LocalTimeOffset = offset;
    if (rxRow >= 0 && rxRow < 48) {
        m_pRxType = &m_RxTypes[rxRow];
        m_RxHardwareInfo = m_pRxType->Hardware;
    }
    UpdateRxHardwareFlags();
    if (txRow >= 0 && txRow < 5) m_TxHardwareInfo.DeviceType = m_TxTypes[txRow].Hardware.DeviceType;
    m_bModelOpen = 1;
    m_bModified = 0;
    m_TxDynamicData = m_RxDynamicData = m_TxDynamicDataSaved = m_RxDynamicDataSaved = DefaultDynamicData();
    m_RxSetupData = m_RxSetupDataSaved;
    m_TxSetupData = m_TxSetupDataSaved;
    m_strModelImagePath = "./kestrova.jpg";
    ApplyReceiverFamilyDefaults(m_RxSetupData, m_RxHardwareInfo.DeviceType);
    UpdateRxHardwareFlags();
    CheckSetupdata();
    m_RxSetupDataSaved = m_RxSetupData;
    CheckTxSetupdata();
    m_TxSetupDataSaved = m_TxSetupData;
    UpdateTitle();
    OnRxSetupChanged();
    OnTxSetupChanged();
}
