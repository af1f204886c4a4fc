// The RF-usage page (tab "rfusage"): the spectra of the 2.4 GHz band that the transmitter
// reports, with the channel map, the scan-mode switch and the reset of the maximum spectra.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>

#include <cstdint>
#include <string>
#include <vector>

#include "app/hoverstatus.h"
#include "app/tabdialog.h"
#include "pages/device/rfusageview.h"
#include "platform/gui/drawing.h"

class OwnerDrawWidget;
class QPainter;
class QRect;

constexpr int IDC_RF_SPECTRUM_1 = 16384;
constexpr int IDC_RF_SPECTRUM_2 = 16385;
constexpr int IDC_RF_LEGEND = 16386;
constexpr int IDC_RF_SCANMODE = 1080;
constexpr int IDC_RF_SHOWMINMAX = 1094;
constexpr int IDC_RF_CLEARMINMAX = 1045;

class CRFUsageDlg : public CTabDialog {
public:
    static constexpr int IDD = 138;
    static constexpr int kBins = kSpectrumBins;
    static constexpr int kChannels = kMapEntries;

    explicit CRFUsageDlg(QWidget* parent = nullptr);
    ~CRFUsageDlg() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override;

    // Record data, read during the call only. index is 0 or 1.
    void SetSpectrum(int index, const uint8_t* bins);
    void SetMaxSpectrum(int index, const uint8_t* bins);
    void SetChannelMap(const uint8_t* map);

    void OnScanMode();
    void OnClearMinMax();
    // The mouse at a point of the page.
    void OnMouseMove(const QPoint& point);
    void DrawArea(int id, QPainter& painter, const QRect& client);

    OwnerDrawWidget* Area(int index) const { return m_Areas[index]; }
    const std::string& LastStatusText() const { return m_Status.Text(); }

    uint8_t m_ChannelMap[kChannels];
    uint8_t m_Spectrum[2][kBins];
    uint8_t m_MaxSpectrum[2][kBins];
    LiveRect m_Margins;
    // Each area's texts as last drawn: they must read whole.
    std::vector<DrawnText> m_AreaTexts[3];

protected:
    void BuildControls() override;
    bool OnInitDialog() override;

private:
    // Back to no records: every channel prohibited, the spectra at the lowest level.
    void ForgetRecords();
    void InvalidateArea(int index);
    void DrawSpectrum(QPainter& p, int n, const QRect& client, bool shown);
    void DrawLegend(QPainter& p, const QRect& client, bool shown);
    void ShowReadout();
    bool ScanMode() const;
    // The scan-mode button names what a click does in the state the transmitter reports.
    void ShowScanMode();
    uint32_t Style(int index) const;

    QFont m_Font, m_FontVertical, m_FontLegend;
    QBrush m_brBackground, m_brBackgroundDis, m_brLevel[6], m_brProhibited, m_brGrid;
    QPen m_penRssi, m_penMaxRssi, m_penGrid;
    QPoint m_Hover{0, -1};
    bool m_bLastShown = false;
    OwnerDrawWidget* m_Areas[3] = {};
    bool m_bConnected = false;  // the transmitter as the last refresh found it
    HoverStatus m_Status{*this, [this](const QPoint& point) { OnMouseMove(point); }};
};
