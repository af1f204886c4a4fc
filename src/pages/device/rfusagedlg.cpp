/*
 * Shows two spectrum plots and a legend, each drawn into its own owner-drawn area. Record data
 * arrives through SetSpectrum, SetMaxSpectrum and SetChannelMap, which copy it into the page's
 * arrays and repaint the affected areas; painting runs through DrawArea to DrawSpectrum or
 * DrawLegend. UpdateLanguageData has to run before drawing, because it builds the fonts, brushes
 * and pens the drawing uses. DrawSpectrum also stores the plot margins that OnMouseMove and
 * ShowReadout use to turn a mouse position into a readout for the status line. UpdateSetupData
 * follows the connection: controls are disabled while no transmitter is connected, and the records
 * are reset when one connects again.
 */
#include "pages/device/rfusagedlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/askdevice.h"
#include "app/devicequestion.h"
#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/device/txstatus.h"
#include "platform/contrast.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/layoutwindows.h"

namespace {
// Layout names bound to control ids for ReplaceLayout; the entry with an empty name and id 0 ends
// the table.
const LayoutControl Items[] = {
    {"txtSpetrum1", IDC_RF_SPECTRUM_1}, {"txtSpetrum2", IDC_RF_SPECTRUM_2}, {"txtLegende", IDC_RF_LEGEND},
    {"btnScanMode", IDC_RF_SCANMODE},   {"chkShowMinMax", IDC_RF_SHOWMINMAX}, {"btnClearMinMax", IDC_RF_CLEARMINMAX},
    {"", 0},
};

constexpr int kPhraseScanModeOff = 70050;  // the button that starts scan mode
constexpr int kPhraseScanModeOn = 70051;   // the one that ends it

// The scan-mode button's text follows the transmitter's state; the others are fixed.
const ID_Match Matches[] = {
    {IDC_RF_SHOWMINMAX, 70052},
    {IDC_RF_CLEARMINMAX, 70053},
    {0, 0},
};

// Uses the main dialog font's family when there is a main dialog, else the default font's. The
// size is kept at 1 pixel or more and the weight within 100..900, so a height of -1 becomes 1.
QFont PageFont(int height, int weight, bool fixed) {
    const QFont dialogFont = TheApp().m_pMainDlg ? QFont(TheApp().m_pMainDlg->m_Font) : QFont();
    QFont f(dialogFont.family());
    f.setPixelSize(std::max(1, height));
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    f.setFixedPitch(fixed);
    f.setStyleHint(fixed ? QFont::Monospace : QFont::SansSerif);
    return f;
}

// A level curve over its outline: a wider, solid stroke of black or white beneath it.
template <class Draw>
void StrokeWithOutline(QPainter& p, const QPen& pen, Draw draw) {
    // Drawn twice: the outline first, then the curve on top, so only kCurveOutline pixels of
    // outline show on each side.
    QPen outline = pen;
    outline.setStyle(Qt::SolidLine);
    outline.setCapStyle(Qt::SquareCap);
    outline.setWidth(pen.width() + 2 * kCurveOutline);
    // The outline's colour comes from SpectrumCurveOutline applied to the curve's own colour.
    outline.setColor(ColorFromRef(SpectrumCurveOutline(ColorToRef(pen.color()))));
    p.setPen(outline);
    draw();
    p.setPen(pen);
    draw();
}

// A lost transmitter's last spectra stay drawn, greyed as not live: greys of the colours' own
// luminance keep the curves as far apart from the bands as in colour.
QColor Shown(const QColor& colour, bool live) {
    return live ? colour : ColorFromRef(GreyOfSameLuminance(ColorToRef(colour)));
}
// A curve's pen as drawn: greyed when not live, and dashed where the greys could be mistaken.
QPen CurvePen(QPen pen, bool maximum, bool live) {
    pen.setColor(Shown(pen.color(), live));
    const CurveDash d = SpectrumCurveDash(maximum, live);
    if (d.dash > 0) {
        pen.setCapStyle(Qt::FlatCap);  // caps would reach into the gaps
        // Qt measures dash patterns in pen widths, so the lengths are divided by the width. Width
        // 2 with dash 6 and gap 4 gives the pattern {3, 2}. max keeps a width-0 pen from dividing
        // by zero.
        const qreal w = std::max(1, pen.width());
        pen.setDashPattern({d.dash / w, d.gap / w});
    }
    return pen;
}

int DialogFontHeight() {
    const QFont f = TheApp().m_pMainDlg ? QFont(TheApp().m_pMainDlg->m_Font) : QFont();
    // pixelSize is -1 for a font sized in points, so the font's metric height is used then.
    return f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
}
}  // namespace

CRFUsageDlg::CRFUsageDlg(QWidget* parent) : CTabDialog(IDD, parent) {
    // The record arrays get their starting values before anything can draw them.
    ForgetRecords();
    OnCommand(IDC_RF_SCANMODE, [this] { OnScanMode(); });
    OnCommand(IDC_RF_CLEARMINMAX, [this] { OnClearMinMax(); });
    // The checkbox repaints only the two spectra; DrawArea repaints the legend when it sees the
    // box changed.
    OnCommand(IDC_RF_SHOWMINMAX, [this] {
        InvalidateArea(0);
        InvalidateArea(1);
    });
}

CRFUsageDlg::~CRFUsageDlg() = default;

void CRFUsageDlg::BuildControls() {
    // Areas 0 and 1 are the spectra and area 2 the legend, with ids from IDC_RF_SPECTRUM_1 upward.
    // Each area is 55 high and placed 60 below the last, at 7, 67 and 127.
    for (int i = 0; i < 3; ++i) {
        const int id = IDC_RF_SPECTRUM_1 + i;
        m_Areas[i] = AddControl(id, new OwnerDrawWidget, 7, 7 + 60 * i, 300, 55);
        // The handler carries the control id, which DrawArea turns back into the area's index.
        m_Areas[i]->SetDrawHandler([this, id](QPainter& p, const QRect& r) { DrawArea(id, p, r); });
        // m_Status, whose handler is OnMouseMove, is given each area to watch.
        m_Status.Watch(m_Areas[i]);
    }
    AddControl(IDC_RF_SCANMODE, new QPushButton, 7, 190, 80, 14);
    AddControl(IDC_RF_SHOWMINMAX, new QCheckBox, 95, 190, 80, 14);
    AddControl(IDC_RF_CLEARMINMAX, new QPushButton, 180, 190, 80, 14);
}

bool CRFUsageDlg::OnInitDialog() {
    // The maximum curves start shown; a hover y of -1 means no area is under the mouse.
    CheckDlgButton(IDC_RF_SHOWMINMAX, true);
    m_Hover = QPoint(0, -1);
    return true;
}

void CRFUsageDlg::LoadLayout() { ReplaceLayout("rfusage", Items); }

uint32_t CRFUsageDlg::Style(int index) const { return uint32_t(TheApp().m_SpectrumStyle[index]); }

void CRFUsageDlg::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    if (CLang* lang = app.m_pLang) lang->TranslateDialog(this, Matches);
    // The button gets both of its texts, and ShowScanMode then picks the one that matches the
    // reported state.
    SetStateTexts(GetDlgItem(IDC_RF_SCANMODE), {QString::fromStdString(app.Phrase(kPhraseScanModeOff)),
                                                QString::fromStdString(app.Phrase(kPhraseScanModeOn))});
    ShowScanMode();
    // Fonts follow the dialog font's height: at 13 pixels the scales get 11, the vertical caption
    // 9 and the legend 13.
    const int h = DialogFontHeight();
    // Regular weight: the face's extra-light cut is too pale for the small scale texts.
    m_Font = PageFont(h - 2, 400, true);
    m_FontVertical = PageFont(h - 4, 400, true);
    m_FontLegend = PageFont(h, 500, true);
    m_brBackground = ColorFromRef(Style(SPEC_COLORS_BACKGROUND));
    m_brBackgroundDis = ColorFromRef(Style(SPEC_COLORS_BACKGROUNDDIS));
    // Six level brushes from consecutive style entries from SPEC_COLORS_LEVEL_0 on; DrawSpectrum
    // indexes them by channel-map value.
    for (int i = 0; i < 6; ++i) m_brLevel[i] = ColorFromRef(Style(SPEC_COLORS_LEVEL_0 + i));
    m_brProhibited = ColorFromRef(Style(SPEC_COLORS_PROHIBITED));
    m_brGrid = ColorFromRef(Style(SPEC_COLORS_GRID));
    m_penRssi = QPen(ColorFromRef(Style(SPEC_COLORS_RSSI)), 2);
    m_penMaxRssi = QPen(ColorFromRef(Style(SPEC_COLORS_MAXRSSI)), 2);
    m_penGrid = DottedPen(Style(SPEC_COLORS_GRID));
}

void CRFUsageDlg::ForgetRecords() {
    std::memset(m_ChannelMap, kChannelProhibited, sizeof m_ChannelMap);  // every channel prohibited until the first map
    std::memset(m_Spectrum, 128, sizeof m_Spectrum);                     // the lowest level
    std::memset(m_MaxSpectrum, 128, sizeof m_MaxSpectrum);
}

void CRFUsageDlg::UpdateSetupData() {
    const bool connected = TheApp().m_bTxConnected != 0;
    // A lost transmitter's spectra stay greyed; a transmitter connected anew draws only its own.
    if (connected && !m_bConnected) {
        ForgetRecords();
        InvalidateArea(0);
        InvalidateArea(1);
    }
    // Stored only after the comparison, so that only a change from not connected to connected
    // forgets the records.
    m_bConnected = connected;
    // A disabled area draws with the disabled background and greyed colours, since DrawSpectrum
    // and DrawLegend read isEnabled.
    for (int id : {IDC_RF_SPECTRUM_1, IDC_RF_SPECTRUM_2, IDC_RF_LEGEND, IDC_RF_SCANMODE, IDC_RF_SHOWMINMAX,
                   IDC_RF_CLEARMINMAX})
        EnableDlgItem(id, connected);
    ShowScanMode();
}

// Read from the app's status flags on each call, never kept on the page.
bool CRFUsageDlg::ScanMode() const { return DecodeTxStatus(TheApp().m_TxStatusFlags).ScanMode; }

void CRFUsageDlg::InvalidateArea(int index) {
    if (m_Areas[index]) m_Areas[index]->Invalidate(false);
}

void CRFUsageDlg::SetSpectrum(int index, const uint8_t* bins) {
    // Only the two spectrum areas take data, and other indices are ignored; bins must hold kBins
    // bytes.
    if (index < 0 || index > 1) return;
    std::memcpy(m_Spectrum[index], bins, kBins);
    InvalidateArea(index);
    // Each new spectrum also refreshes the scan-mode button's text from the current status flags.
    ShowScanMode();
}

void CRFUsageDlg::SetMaxSpectrum(int index, const uint8_t* bins) {
    if (index < 0 || index > 1) return;
    std::memcpy(m_MaxSpectrum[index], bins, kBins);
    InvalidateArea(index);
}

void CRFUsageDlg::SetChannelMap(const uint8_t* map) {
    // Both spectra draw the channel bands, so both are repainted.
    std::memcpy(m_ChannelMap, map, kChannels);
    InvalidateArea(0);
    InvalidateArea(1);
}

void CRFUsageDlg::OnScanMode() {
    CVorlantaApp& app = TheApp();
    // A click asks for the opposite of the reported state. Only switching scan mode on is
    // confirmed, and any answer but yes leaves it unchanged.
    uint8_t wanted = ScanMode() ? 0 : 1;
    if (wanted == 1 &&
        AskAboutDevices(this, 70054, MB_YESNO | MB_ICONEXCLAMATION, kAskTransmitter, 70050) != IDYES)
        return;
    app.m_Comm.SetScanMode(&wanted);
    // The flag changes with the transmitter's next status; the text follows with the next spectrum.
    ShowScanMode();
}

void CRFUsageDlg::ShowScanMode() {
    SetDlgItemText(IDC_RF_SCANMODE, TheApp().Phrase(ScanMode() ? kPhraseScanModeOn : kPhraseScanModeOff));
}

// Only the request is sent; m_MaxSpectrum is left as it is here.
void CRFUsageDlg::OnClearMinMax() { TheApp().m_Comm.ClearMinMax(); }

void CRFUsageDlg::OnMouseMove(const QPoint& point) {
    // Only the two spectrum areas give a readout; the first whose plot holds the point wins.
    for (int i = 0; i < 2; ++i) {
        QWidget* area = m_Areas[i];
        if (!area) continue;
        const QPoint local = area->mapFrom(this, point);
        // The plot is the area less m_Margins, which the spectrum drawn last set and which both
        // areas share.
        const QRect plot = area->rect().adjusted(m_Margins.left, m_Margins.top, -m_Margins.right, -m_Margins.bottom);
        if (plot.contains(local)) {
            area->setCursor(Qt::CrossCursor);
            // x in the area's own coordinates, and the area's index in y.
            m_Hover = QPoint(local.x(), i);
            ShowReadout();
            return;
        }
        area->setCursor(Qt::ArrowCursor);
    }
    // The point is over neither plot, so no area is hovered and the readout is empty.
    m_Hover = QPoint(0, -1);
    ShowReadout();
}

void CRFUsageDlg::ShowReadout() {
    std::string message;
    const int n = m_Hover.y();
    if ((n == 0 || n == 1) && m_Areas[n]) {
        // The plot width and the x inside the plot: with a left margin of 40, x = 100 is 60 pixels
        // in. PositionAt turns these into a channel and a bin.
        const int width = m_Areas[n]->width() - m_Margins.left - m_Margins.right;
        const SpectrumPosition pos = PositionAt(m_Hover.x() - m_Margins.left, width);
        message = SpectrumReadout(TheApp(), pos, m_ChannelMap[pos.Channel], m_Spectrum[n][pos.Bin], m_MaxSpectrum[n][pos.Bin]);
    }
    m_Status.Show(message);
}

void CRFUsageDlg::DrawArea(int id, QPainter& p, const QRect& client) {
    const int n = id - IDC_RF_SPECTRUM_1;
    const bool shown = IsDlgButtonChecked(IDC_RF_SHOWMINMAX);
    // The legend lists the maximum curve only while the box is checked, so a change seen here
    // repaints it.
    if (shown != m_bLastShown) {
        m_bLastShown = shown;
        if (m_Areas[2]) m_Areas[2]->Invalidate(false);
    }
    p.save();
    p.setFont(m_Font);
    // Each draw refills the area's list from empty, so the list holds only what this draw put
    // there.
    if (n >= 0 && n <= 2) m_AreaTexts[n].clear();
    if (n == 0 || n == 1)
        DrawSpectrum(p, n, client, shown);
    else if (n == 2)
        DrawLegend(p, client, shown);
    p.restore();
}

void CRFUsageDlg::DrawSpectrum(QPainter& p, int n, const QRect& client, bool shown) {
    const int W = client.width(), H = client.height();
    const int hf = QFontMetrics(m_Font).height();
    const bool enabled = m_Areas[n]->isEnabled();
    p.fillRect(client, enabled ? m_brBackground : m_brBackgroundDis);
    const SpectrumPlot plot = ComputeSpectrumPlot(W, H, hf, QFontMetrics(m_Font).horizontalAdvance("+888"));
    // Saved for OnMouseMove and ShowReadout, which read the margins between paints.
    m_Margins = plot.Margins;
    std::vector<DrawnText>* noted = &m_AreaTexts[n];
    const int left = plot.Left(), top = plot.Top(), PW = plot.Width, PH = plot.Height;

    for (int c = 0; c < kUsedChannels; ++c) {
        // Channel c's band runs from its own left edge to the next channel's, so neighbouring
        // bands meet with no gap.
        const int x0 = BandLeft(plot, c), x1 = BandLeft(plot, c + 1);
        const uint8_t v = m_ChannelMap[c];
        const BandFill fill = ChannelBandFill(v);
        // Values 6..254 name no level: one fallback colour rather than a brush past the six.
        const QColor colour = fill == BandFill::Prohibited ? m_brProhibited.color()
                              : fill == BandFill::Level    ? m_brLevel[v].color()
                                                           : ColorFromRef(kUnknownBandColor);
        // Bands are greyed while the area is disabled.
        p.fillRect(QRect(x0, top, x1 - x0, PH), Shown(colour, enabled));
    }

    const int divsX = Divisions(int(Style(SPEC_DIVS_X))), divsY = Divisions(int(Style(SPEC_DIVS_Y)));
    p.setPen(m_penGrid);
    // One loop draws both grids: with divsY = 4 and PH = 100, the level lines fall at top + 25, 50
    // and 75.
    for (int i = 1; i < std::max(divsX, divsY); ++i) {
        if (i < divsY) {
            const int y = top + int(i * PH / divsY);
            p.drawLine(left, y, W - plot.Margins.right, y);
        }
        if (i < divsX) {
            const int x = left + int(PW * i / divsX);
            p.drawLine(x, top, x, top + PH);
        }
    }
    p.setPen(m_brGrid.color());
    // The frame lies one pixel left of and above the plot.
    p.drawRect(QRect(QPoint(left - 1, top - 1), QPoint(W - plot.Margins.right, top + PH)));

    // Level scale.
    for (int j = 0; j <= divsY; ++j) {
        const QString text = QString::fromStdString(Format(" %+4.0f ", ScaleLevel(j, divsY)));
        QRect band;
        int align = Qt::AlignRight;
        // The top label aligns to the top of the first division, the bottom one to the bottom of
        // the plot. Each other label is centred on a band two divisions tall, from j - 1 to j + 1,
        // whose middle is grid line j: with PH = 100 and divsY = 4, j = 1 spans top to top + 49.
        // Bands start at x = hf, right of the caption strip.
        if (j == 0) {
            band = QRect(QPoint(hf, top), QPoint(left - 1, top + PH / divsY - 1));
            align |= Qt::AlignTop;
        } else if (j == divsY) {
            band = QRect(QPoint(hf, top), QPoint(left - 1, top + j * PH / divsY - 1));
            align |= Qt::AlignBottom;
        } else {
            band = QRect(QPoint(hf, top + (j - 1) * PH / divsY), QPoint(left - 1, top + (j + 1) * PH / divsY - 1));
            align |= Qt::AlignVCenter;
        }
        DrawNotedText(p, band, align, text, noted);
    }
    // Frequency scale.
    for (int k = 0; k <= divsX; ++k) {
        const QString text = QString::fromStdString(Format("%5.3f", ScaleGHz(k, divsX)));
        QRect band;
        int align = Qt::AlignTop;
        if (k == 0) {
            // Labels sit between the plot and hf above the bottom edge, which leaves room for the
            // axis title beneath them.
            band = QRect(QPoint(left, top + PH), QPoint(left + PW - 1, H - hf - 1));
            align |= Qt::AlignLeft;
        } else if (k == divsX) {
            band = QRect(QPoint(left, top + PH), QPoint(left + PW - 1, H - hf - 1));
            align |= Qt::AlignRight;
        } else {
            // Inner labels centre on a band one division wide around grid line k; the first and
            // last labels align to the plot's edges instead.
            band = QRect(QPoint(left + int((k - 0.5) * PW / divsX), top + PH),
                         QPoint(left + int((k + 0.5) * PW / divsX) - 1, H - hf - 1));
            align |= Qt::AlignHCenter;
        }
        DrawNotedText(p, band, align, text, noted);
    }
    DrawNotedText(p, QRect(QPoint(left, top + PH + hf / 2), QPoint(left + PW - 1, H - 1)), Qt::AlignCenter,
                  QString::fromStdString(TheApp().Phrase(70003)), noted);
    p.setFont(m_FontVertical);
    const QString caption = QString::fromStdString(TheApp().Phrase(n == 0 ? 70001 : 70002));
    const int captionWidth = QFontMetrics(m_FontVertical).horizontalAdvance(caption);
    // (H - captionWidth) / 2 + captionWidth is the lower end of a span captionWidth long that is
    // centred in the height: H = 55 and captionWidth = 31 give 12 + 31 = 43.
    DrawRotatedText(p, 0, (H - captionWidth) / 2 + captionWidth, 900, caption);
    // Upright, the caption's line takes the strip left of the level scale.
    noted->push_back({QRect(0, (H - captionWidth) / 2, QFontMetrics(m_FontVertical).height(), captionWidth),
                      m_FontVertical.pixelSize(), QRect(0, 0, 2 * hf, H), QFontMetrics(m_FontVertical).height()});
    p.setFont(m_Font);

    std::vector<LivePoint> current, maximum;
    SpectrumCurves(plot, ScanMode(), m_ChannelMap, m_Spectrum[n], m_MaxSpectrum[n], current, maximum);
    // Curves are drawn only when the current spectrum gives more than two points, and the maximum
    // curve only while the box is checked.
    if (current.size() > 2) {
        auto polyline = [&](const std::vector<LivePoint>& points, const QPen& pen) {
            std::vector<QPoint> q;
            q.reserve(points.size());
            for (const LivePoint& pt : points) q.emplace_back(pt.x, pt.y);
            StrokeWithOutline(p, pen, [&] { p.drawPolyline(q.data(), int(q.size())); });
        };
        polyline(current, CurvePen(m_penRssi, false, enabled));
        if (shown) polyline(maximum, CurvePen(m_penMaxRssi, true, enabled));
    }
}

void CRFUsageDlg::DrawLegend(QPainter& p, const QRect& client, bool shown) {
    const CVorlantaApp& app = TheApp();
    // s is the gap between entries and r the length of each line and box, both read from the
    // style.
    const int s = int(Style(SPEC_LEGEND_SPACING)), r = int(Style(SPEC_LEGEND_RECTSIZE));
    const bool live = m_Areas[2]->isEnabled();
    p.fillRect(client, palette().color(QPalette::Button));
    p.setFont(m_FontLegend);
    const QFontMetrics fm(m_FontLegend);
    const QColor text = palette().color(live ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    // Entries run left to right from x = 10, and each lambda moves x past what it drew.
    int x = 10;
    auto label = [&](const QString& t) {
        p.setPen(text);
        p.drawText(x, 2 + fm.ascent(), t);
        // Each label is recorded with the legend's whole client area as its bound.
        m_AreaTexts[2].push_back({QRect(x, 2, fm.horizontalAdvance(t), fm.height()), m_FontLegend.pixelSize(), client, fm.height()});
        x += fm.horizontalAdvance(t);
    };
    auto line = [&](const QPen& pen, bool maximum, int phrase) {
        StrokeWithOutline(p, CurvePen(pen, maximum, live), [&] { p.drawLine(x, 10, x + r, 10); });
        x += r + s / 2;
        label(QString::fromStdString(app.Phrase(phrase)));
        x += s;
    };
    auto box = [&](const QBrush& brush) {
        p.fillRect(QRect(x, 4, r, 10), Shown(brush.color(), live));
        x += r;
    };
    // The line samples come first, then the level boxes 1 to 5 between "-" and "+", then level 0's
    // box, then the prohibited box, each followed by its phrase.
    line(m_penRssi, false, 70011);
    if (shown) line(m_penMaxRssi, true, 70012);
    label("- ");
    for (int i = 1; i <= 5; ++i) box(m_brLevel[i]);
    label(" +");
    x += s / 2;
    label(QString::fromStdString(app.Phrase(70013)));
    x += s;
    box(m_brLevel[0]);
    x += s / 2;
    label(QString::fromStdString(app.Phrase(70014)));
    x += s;
    box(m_brProhibited);
    x += s / 2;
    label(QString::fromStdString(app.Phrase(70015)));
}
