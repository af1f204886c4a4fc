// The RF-usage page (tab "rfusage"): the spectra of the 2.4 GHz band that the transmitter
// reports, with the channel map.
#pragma once

#include <cstdint>

#include "app/tabdialog.h"

class OwnerDrawWidget;

constexpr int IDC_RF_SPECTRUM_1 = 16384;
constexpr int IDC_RF_SPECTRUM_2 = 16385;
constexpr int IDC_RF_SCANMODE = 1080;

class CRFUsageDlg : public CTabDialog {
public:
    static constexpr int IDD = 138;
    static constexpr int kBins = 255;
    static constexpr int kChannels = 85;

    explicit CRFUsageDlg(QWidget* parent = nullptr);
    ~CRFUsageDlg() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;

    // Record data, read during the call only. index is 0 or 1.
    void SetSpectrum(int index, const uint8_t* bins);
    void SetMaxSpectrum(int index, const uint8_t* bins);
    void SetChannelMap(const uint8_t* map);

    uint8_t m_ChannelMap[kChannels];
    uint8_t m_Spectrum[2][kBins];
    uint8_t m_MaxSpectrum[2][kBins];

protected:
    void BuildControls() override;

private:
    void InvalidateArea(int index);
    OwnerDrawWidget* m_Areas[2] = {};
};
