#include "pages/device/rfusagedlg.h"

#include <QPushButton>

#include <cstring>

#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "platform/gui/drawing.h"

namespace {
const LayoutControl Items[] = {
    {"txtSpetrum1", IDC_RF_SPECTRUM_1},
    {"txtSpetrum2", IDC_RF_SPECTRUM_2},
    {"btnScanMode", IDC_RF_SCANMODE},
    {"", 0},
};

const ID_Match Matches[] = {
    {IDC_RF_SCANMODE, 70050},
    {0, 0},
};
}  // namespace

CRFUsageDlg::CRFUsageDlg(QWidget* parent) : CTabDialog(IDD, parent) {
    std::memset(m_ChannelMap, 255, sizeof m_ChannelMap);  // every channel prohibited until the first map
    std::memset(m_Spectrum, 128, sizeof m_Spectrum);       // the lowest level
    std::memset(m_MaxSpectrum, 128, sizeof m_MaxSpectrum);
}

CRFUsageDlg::~CRFUsageDlg() = default;

void CRFUsageDlg::BuildControls() {
    m_Areas[0] = AddControl(IDC_RF_SPECTRUM_1, new OwnerDrawWidget, 7, 7, 300, 80);
    m_Areas[1] = AddControl(IDC_RF_SPECTRUM_2, new OwnerDrawWidget, 7, 95, 300, 80);
    AddControl(IDC_RF_SCANMODE, new QPushButton, 7, 183, 80, 14);
}

void CRFUsageDlg::LoadLayout() { ReplaceLayout("rfusage", Items); }

void CRFUsageDlg::UpdateLanguageData() {
    if (CLang* lang = TheApp().m_pLang) lang->TranslateDialog(this, Matches);
}

void CRFUsageDlg::InvalidateArea(int index) {
    if (m_Areas[index]) m_Areas[index]->Invalidate(false);
}

void CRFUsageDlg::SetSpectrum(int index, const uint8_t* bins) {
    if (index < 0 || index > 1) return;
    std::memcpy(m_Spectrum[index], bins, kBins);
    InvalidateArea(index);
    const bool scanning = (TheApp().m_TxStatusFlags & 1) != 0;
    SetDlgItemText(IDC_RF_SCANMODE, TheApp().Phrase(scanning ? 70051 : 70050));
}

void CRFUsageDlg::SetMaxSpectrum(int index, const uint8_t* bins) {
    if (index < 0 || index > 1) return;
    std::memcpy(m_MaxSpectrum[index], bins, kBins);
    InvalidateArea(index);
}

void CRFUsageDlg::SetChannelMap(const uint8_t* map) {
    std::memcpy(m_ChannelMap, map, kChannels);
    InvalidateArea(0);
    InvalidateArea(1);
}
