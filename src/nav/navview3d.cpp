/*
 * Builds and drives the 3D view page: BuildControls creates the 3D window and its controls and
 * wires their signals, OnInitDialog loads the slider positions and line switches, and
 * UpdateLanguageData fills the four lists from the profile and applies each selection. Every
 * change handler passes its value to the 3D window, writes it to the profile section and asks for
 * a frame. Slider positions reach the window only through OnSlider, which showEvent calls for all
 * three sliders once OnInitDialog has set m_bInitialised. The legend is painted beside the
 * controls from the colouring value's formatted extremes.
 */
#include "nav/navview3d.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>

#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "nav/direct3dwindow.h"
#include "nav/navsamplelist.h"
#include "nav/navview3dlists.h"
#include "platform/format.h"
#include "platform/contrast.h"
#include "platform/gui/drawing.h"
#include "platform/profile.h"

namespace {
const LayoutControl Items[] = {
    {"win3D", IDC_NAV3D_WINDOW},
    {"txtMode", IDC_NAV3D_TXT_MODE},
    {"txtHighlight", IDC_NAV3D_TXT_HIGHLIGHT},
    {"txtRaster", IDC_NAV3D_TXT_RASTER},
    {"txtSource", IDC_NAV3D_TXT_SOURCE},
    {"cbMode", IDC_NAV3D_MODE},
    {"cbHighLight", IDC_NAV3D_HIGHLIGHT},
    {"cbRaster", IDC_NAV3D_RASTER},
    {"cbSource", IDC_NAV3D_SOURCE},
    {"txtAngle", IDC_NAV3D_TXT_ROTATION},
    {"txtViewAngle", IDC_NAV3D_TXT_VIEWANGLE},
    {"txtZoom", IDC_NAV3D_TXT_ZOOM},
    {"slAngle", IDC_NAV3D_ROTATION},
    {"slViewAngle", IDC_NAV3D_VIEWANGLE},
    {"slZoom", IDC_NAV3D_ZOOM},
    {"chkLockView", IDC_NAV3D_LOCKVIEW},
    {"chkLockPos", IDC_NAV3D_LOCKPOS},
    {"btColor", IDC_NAV3D_COLOR},
    {"chkTop", IDC_NAV3D_TOP},
    {"chkCenter", IDC_NAV3D_CENTER},
    {"chkBot", IDC_NAV3D_BOTTOM},
    {"", 0},
};

const ID_Match Matches[] = {
    {IDC_NAV3D_TXT_MODE, 81000},     {IDC_NAV3D_TXT_HIGHLIGHT, 81001}, {IDC_NAV3D_TXT_RASTER, 81002},
    {IDC_NAV3D_TXT_SOURCE, 81003},   {IDC_NAV3D_TXT_ROTATION, 81004},  {IDC_NAV3D_TXT_VIEWANGLE, 81005},
    {IDC_NAV3D_TXT_ZOOM, 81006},     {0, 0},
};

// A setting missing from the profile reads as its defaultValue.
int ReadSetting(const View3dSetting& setting) {
    return AppProfile().GetProfileInt(kView3dSection, setting.key, setting.defaultValue);
}

void WriteSetting(const View3dSetting& setting, int value) {
    AppProfile().WriteProfileInt(kView3dSection, setting.key, value);
}

std::string PhraseOf(int id) { return TheApp().Phrase(id); }

// Any earlier items go first, so refilling after a language change does not duplicate them; each
// item's data is kept as an int for ComboData and currentData to read back.
void FillCombo(QComboBox* box, const std::vector<View3dItem>& items) {
    box->clear();
    for (const View3dItem& item : items) box->addItem(QString::fromStdString(item.text), item.data);
}

// With no current item (index -1) the fallback is returned instead of an invalid variant's 0.
int ComboData(const QComboBox* box, int fallback) {
    return box->currentIndex() >= 0 ? box->currentData().toInt() : fallback;
}

// Icons of the check buttons: 148 path line, 149 vertical lines, 150 ground track,
// 151 lock position, 152 lock view.
QIcon View3dIcon(int iconId) {
    // The pixmap starts transparent, so only the drawn strokes show on the button.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ground(110, 140, 60), path(220, 60, 30), grey(120, 120, 120);
    switch (iconId) {
        case 148:
            p.setPen(QPen(path, 2));
            p.drawPolyline(QPolygonF({QPointF(1, 13), QPointF(6, 5), QPointF(10, 8), QPointF(15, 2)}));
            break;
        case 149:
            p.setPen(QPen(grey, 1.5));
            for (int x : {3, 8, 13}) p.drawLine(x, 15, x, 4 + (x % 3));
            break;
        case 150:
            p.setPen(Qt::NoPen);
            p.setBrush(ground);
            p.drawRect(0, 10, 16, 6);
            p.setPen(QPen(QColor(50, 50, 50), 1.5));
            p.drawLine(1, 14, 15, 11);
            break;
        // Both lock icons share the padlock shape and differ only in the body's fill colour.
        case 151:
        case 152:
            p.setPen(QPen(QColor(60, 60, 60), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
            p.drawLine(QPointF(4, 5.5), QPointF(4, 8));
            p.drawLine(QPointF(12, 5.5), QPointF(12, 8));
            p.setBrush(iconId == 151 ? QColor(40, 110, 220) : QColor(230, 160, 30));
            p.drawRect(QRectF(2.5, 8, 11, 7));
            break;
        default:
            // An id without a drawing gives an empty icon, leaving its button without an image.
            return QIcon();
    }
    // The painter has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}
}  // namespace

CNavView3d::CNavView3d(QWidget* parent) : CTabDialog(IDD, parent) {}

CNavView3d::~CNavView3d() = default;

void CNavView3d::BuildControls() {
    m_3DWindow = AddControl(IDC_NAV3D_WINDOW, new CDirect3DWindow, 1, 1, 1, 1);
    m_3DWindow->SetSampleList(m_pSamples);

    const struct {
        int id, y;
    } texts[] = {{IDC_NAV3D_TXT_MODE, 0},     {IDC_NAV3D_TXT_HIGHLIGHT, 1}, {IDC_NAV3D_TXT_RASTER, 2},
                 {IDC_NAV3D_TXT_SOURCE, 3},   {IDC_NAV3D_TXT_ROTATION, 4},  {IDC_NAV3D_TXT_VIEWANGLE, 5},
                 {IDC_NAV3D_TXT_ZOOM, 6}};
    // Labels sit in rows 16 units apart, level with their controls: row y = 4 gives 7 + 64 = 71,
    // the rotation slider's top.
    for (const auto& t : texts) AddControl(t.id, new QLabel, 310, 7 + 16 * t.y, 50, 10);

    m_ModeCombo = AddControl(IDC_NAV3D_MODE, new QComboBox, 360, 7, 90, 12);
    m_HighlightCombo = AddControl(IDC_NAV3D_HIGHLIGHT, new QComboBox, 360, 23, 90, 12);
    m_RasterCombo = AddControl(IDC_NAV3D_RASTER, new QComboBox, 360, 39, 90, 12);
    m_SourceCombo = AddControl(IDC_NAV3D_SOURCE, new QComboBox, 360, 55, 90, 12);
    m_RotationSlider = AddControl(IDC_NAV3D_ROTATION, new QSlider(Qt::Horizontal), 360, 71, 90, 12);
    m_ViewAngleSlider = AddControl(IDC_NAV3D_VIEWANGLE, new QSlider(Qt::Horizontal), 360, 87, 90, 12);
    m_ZoomSlider = AddControl(IDC_NAV3D_ZOOM, new QSlider(Qt::Horizontal), 360, 103, 90, 12);

    int x = 310;
    for (int id : {IDC_NAV3D_TOP, IDC_NAV3D_CENTER, IDC_NAV3D_BOTTOM, IDC_NAV3D_LOCKVIEW, IDC_NAV3D_LOCKPOS}) {
        // The five check buttons sit 18 units apart, from 310 to 382, on one row below the
        // sliders.
        auto* button = AddControl(id, new QPushButton, x, 120, 16, 14);
        button->setCheckable(true);
        x += 18;
    }
    m_ColorButton = AddControl(IDC_NAV3D_COLOR, new OwnerDrawWidget, 455, 7, 20, 110);
    // The legend is painted by DrawLegend each time the widget draws.
    m_ColorButton->SetDrawHandler([this](QPainter& painter, const QRect& client) { DrawLegend(painter, client); });

    // Sliders apply on every change, also while dragged.
    const std::pair<QSlider*, Slider> sliders[] = {
        {m_ZoomSlider, kZoom}, {m_ViewAngleSlider, kViewAngle}, {m_RotationSlider, kRotation}};
    // A structured binding cannot be captured directly before C++20, so which is copied through an
    // init-capture.
    for (const auto& [slider, which] : sliders)
        connect(slider, &QSlider::valueChanged, this, [this, which = which] { OnSlider(which); });
    connect(m_ModeCombo, &QComboBox::activated, this, [this] { OnModeChange(); });
    connect(m_HighlightCombo, &QComboBox::activated, this, [this] { OnHighlightChange(); });
    connect(m_RasterCombo, &QComboBox::activated, this, [this] { OnRasterChange(); });
    connect(m_SourceCombo, &QComboBox::activated, this, [this] { OnSourceChange(); });
    // The three line switches share the highlight handler, which reads and stores them together
    // with the highlight list.
    for (int id : {IDC_NAV3D_TOP, IDC_NAV3D_CENTER, IDC_NAV3D_BOTTOM})
        OnCommand(id, [this] { OnHighlightChange(); });
    for (int id : {IDC_NAV3D_LOCKVIEW, IDC_NAV3D_LOCKPOS}) OnCommand(id, [this] { OnLockClick(); });
}

bool CNavView3d::OnInitDialog() {
    // The 3D window receives its parent here and not in BuildControls.
    m_3DWindow->m_pParent = this;
    m_3DWindow->show();
    m_3DWindow->setEnabled(true);

    // Positions take effect when the sliders first apply (the first showing of the page).
    const struct {
        QSlider* slider;
        int low, high;
        const View3dSetting& setting;
    } sliders[] = {{m_ZoomSlider, 0, 200, kView3dZoom},
                   {m_ViewAngleSlider, 1, 89, kView3dViewAngle},
                   {m_RotationSlider, 0, 360, kView3dRotation}};
    for (const auto& s : sliders) {
        // Signals are blocked while the range and position are set, so valueChanged does not run
        // OnSlider before the page is shown; m_SliderApplied stays empty until then.
        const QSignalBlocker quiet(s.slider);
        s.slider->setRange(s.low, s.high);
        s.slider->setValue(ReadSetting(s.setting));
    }

    // The locks are not read from the profile: each start is unlocked.
    CheckDlgButton(IDC_NAV3D_LOCKVIEW, false);
    CheckDlgButton(IDC_NAV3D_LOCKPOS, false);
    CheckDlgButton(IDC_NAV3D_TOP, ReadSetting(kView3dTopLine) != 0);
    CheckDlgButton(IDC_NAV3D_CENTER, ReadSetting(kView3dVerticalLine) != 0);
    CheckDlgButton(IDC_NAV3D_BOTTOM, ReadSetting(kView3dGroundLine) != 0);

    const std::pair<int, int> icons[] = {{IDC_NAV3D_TOP, 148},
                                         {IDC_NAV3D_CENTER, 149},
                                         {IDC_NAV3D_BOTTOM, 150},
                                         {IDC_NAV3D_LOCKPOS, 151},
                                         {IDC_NAV3D_LOCKVIEW, 152}};
    for (const auto& [id, icon] : icons)
        if (auto* button = Item<QPushButton>(id)) button->setIcon(View3dIcon(icon));
    // Passes the cleared lock states to the 3D window.
    OnLockClick();
    m_bInitialised = true;
    return true;
}

void CNavView3d::LoadLayout() { ReplaceLayout("NavView3D", Items); }

void CNavView3d::UpdateLanguageData() {
    if (CLang* lang = TheApp().m_pLang) lang->TranslateDialog(this, Matches);
    // Without BuildControls the lists do not exist yet; only the translation above applies.
    if (!m_ModeCombo) return;

    // A stored selection the list no longer has falls back to the default item; the
    // colouring list is left without one.
    FillCombo(m_SourceCombo, View3dColouringItems(PhraseOf));
    // The colouring list has no default: when the stored index is out of range, the selection is
    // -1 and OnSourceChange does nothing.
    m_SourceCombo->setCurrentIndex(View3dSelection(ReadSetting(kView3dElement), m_SourceCombo->count(), -1));
    OnSourceChange();

    FillCombo(m_ModeCombo, View3dModeItems(PhraseOf));
    // Each handler writes the index back, so a stored index out of range is replaced by the
    // default in the profile.
    m_ModeCombo->setCurrentIndex(
        View3dSelection(ReadSetting(kView3dMode), m_ModeCombo->count(), kView3dMode.defaultValue));
    OnModeChange();

    FillCombo(m_HighlightCombo, View3dHighlightItems(PhraseOf));
    m_HighlightCombo->setCurrentIndex(
        View3dSelection(ReadSetting(kView3dArea), m_HighlightCombo->count(), kView3dArea.defaultValue));
    OnHighlightChange();

    FillCombo(m_RasterCombo, View3dRasterItems());
    // A stored index of 20 with 16 raster items falls back to index 6, "100 m" with data 100.
    m_RasterCombo->setCurrentIndex(
        View3dSelection(ReadSetting(kView3dRaster), m_RasterCombo->count(), kView3dRaster.defaultValue));
    OnRasterChange();
}

void CNavView3d::SetSampleList(NavSampleList* samples) {
    m_pSamples = samples;
    if (m_3DWindow) m_3DWindow->SetSampleList(samples);
}

void CNavView3d::SelectSample(uint32_t sequence) {
    if (m_3DWindow) m_3DWindow->SelectSample(sequence);
}

void CNavView3d::SetCursorSample(int32_t n) {
    if (m_3DWindow) m_3DWindow->SetCursorSample(n);
}

void CNavView3d::RenderScene() {
    if (m_3DWindow) m_3DWindow->RenderScene();
}

void CNavView3d::LayoutSamples() {
    if (m_3DWindow) m_3DWindow->LayoutSamples();
}

void CNavView3d::UpdateElementRange() {
    // The data of the selected colouring item is the value index, used to find the value's table
    // row and to index the extremes arrays.
    if (!m_SourceCombo || m_SourceCombo->currentIndex() < 0) return;
    const int index = m_SourceCombo->currentData().toInt();
    const int row = FindNavValue(index);
    // A value index without a table row leaves the legend texts as they are.
    if (row < 0) return;
    const std::string format = PhraseOf(NavValueTable[row].formatTextId);
    double low = 0, high = 0;
    // A cleared list keeps the extremes of its last samples.
    if (m_pSamples && !m_pSamples->Empty()) {
        low = m_pSamples->NavMinValues().value[index];
        high = m_pSamples->NavMaxValues().value[index];
    }
    // An empty list formats 0 for both ends.
    m_strMin = Format(format, low);
    m_strMax = Format(format, high);
    // The legend is repainted with the new texts.
    m_ColorButton->Invalidate(true);
}

// Returns 0 before BuildControls has created the sliders.
int CNavView3d::RotationPosition() const { return m_RotationSlider ? m_RotationSlider->value() : 0; }

int CNavView3d::ViewAnglePosition() const { return m_ViewAngleSlider ? m_ViewAngleSlider->value() : 0; }

void CNavView3d::ApplyDrag(int rotation, int viewAngle) {
    // setValue already runs OnSlider through valueChanged when the position changes; the calls
    // below still apply a position that setValue left unchanged but that was never applied.
    m_RotationSlider->setValue(rotation);
    m_ViewAngleSlider->setValue(viewAngle);
    OnSlider(kRotation);
    OnSlider(kViewAngle);
}

void CNavView3d::OnSlider(Slider slider) {
    // The array order has to match the Slider enum (zoom, view angle, rotation), since the enum
    // value indexes it.
    QSlider* const sliders[kSliderCount] = {m_ZoomSlider, m_ViewAngleSlider, m_RotationSlider};
    const int position = sliders[slider]->value();
    // Returns early when this position was already applied, so a showEvent or a repeated call
    // neither stores nor redraws again.
    if (m_SliderApplied[slider] == position) return;
    m_SliderApplied[slider] = position;
    switch (slider) {
        case kZoom:
            m_3DWindow->SetZoom(position);
            WriteSetting(kView3dZoom, position);
            break;
        case kViewAngle:
            m_3DWindow->SetViewAngle(position);
            WriteSetting(kView3dViewAngle, position);
            break;
        case kRotation:
            m_3DWindow->SetRotation(position);
            WriteSetting(kView3dRotation, position);
            break;
        case kSliderCount:
            // kSliderCount only counts the sliders and is never applied.
            return;
    }
    m_3DWindow->RenderScene();
}

void CNavView3d::OnModeChange() {
    // The profile keeps the list index, not the item's data; with no selection the track view mode
    // is used.
    m_3DWindow->SetViewMode(ComboData(m_ModeCombo, kTrackViewMode));
    WriteSetting(kView3dMode, m_ModeCombo->currentIndex());
    m_3DWindow->RenderScene();
}

void CNavView3d::OnHighlightChange() {
    const bool top = IsDlgButtonChecked(IDC_NAV3D_TOP);
    const bool vertical = IsDlgButtonChecked(IDC_NAV3D_CENTER);
    const bool ground = IsDlgButtonChecked(IDC_NAV3D_BOTTOM);
    // The fallback 10 equals the data of the default highlight index 2, "+/- 10" seconds.
    m_3DWindow->SetLines(top, vertical, ground, ComboData(m_HighlightCombo, 10));
    // A -1 index (no selection) is written as it is.
    WriteSetting(kView3dArea, m_HighlightCombo->currentIndex());
    WriteSetting(kView3dTopLine, top);
    WriteSetting(kView3dVerticalLine, vertical);
    WriteSetting(kView3dGroundLine, ground);
    m_3DWindow->RenderScene();
}

void CNavView3d::OnRasterChange() {
    // The fallback 100 equals the data of the default raster index 6, "100 m".
    m_3DWindow->SetRasterSize(ComboData(m_RasterCombo, 100));
    WriteSetting(kView3dRaster, m_RasterCombo->currentIndex());
    m_3DWindow->RenderScene();
}

void CNavView3d::OnSourceChange() {
    // With no colouring selection, nothing is applied or stored.
    if (m_SourceCombo->currentIndex() < 0) return;
    m_3DWindow->SetColourValue(m_SourceCombo->currentData().toInt());
    m_3DWindow->RenderScene();
    // The frame is drawn before the legend's range is updated and the index is stored.
    UpdateElementRange();
    WriteSetting(kView3dElement, m_SourceCombo->currentIndex());
}

void CNavView3d::OnLockClick() {
    // The locks are passed on but not stored, so OnInitDialog starts them unchecked.
    m_3DWindow->SetLocks(IsDlgButtonChecked(IDC_NAV3D_LOCKVIEW), IsDlgButtonChecked(IDC_NAV3D_LOCKPOS));
    m_3DWindow->RenderScene();
}

void CNavView3d::DrawLegend(QPainter& painter, const QRect& client) {
    const int height = client.height();
    // One line per pixel row, red at the top to green at the bottom.
    for (int y = 0; y < height; ++y) {
        painter.setPen(QColor::fromRgb(View3dLegendColour(y, height)));
        painter.drawLine(client.left(), client.top() + y, client.right(), client.top() + y);
    }
    // The main dialog's font is used when there is one, otherwise the painter's, and made bold.
    QFont font = TheApp().m_pMainDlg ? QFont(TheApp().m_pMainDlg->m_Font) : painter.font();
    font.setWeight(QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    // The texts start 6 pixels in from the left edge.
    const QRect area = client.adjusted(6, 0, 0, 0);
    // Each text in black or white, whichever reads on the colour behind it.
    const int lineHeight = QFontMetrics(font).height();
    auto penAt = [&](int y) {
        return ColorFromRef(ReadableTextColour(ColorToRef(QColor::fromRgb(View3dLegendColour(y, height)))));
    };
    // The pen colour is picked from the legend row half a text line from each edge: with height
    // 110 and a 14-pixel line, rows 7 and 103.
    painter.setPen(penAt(lineHeight / 2));
    painter.drawText(area, Qt::AlignTop | Qt::AlignLeft, QString::fromStdString(m_strMax));
    painter.setPen(penAt(height - lineHeight / 2));
    painter.drawText(area, Qt::AlignBottom | Qt::AlignLeft, QString::fromStdString(m_strMin));
}

void CNavView3d::showEvent(QShowEvent* event) {
    CTabDialog::showEvent(event);
    // The sliders apply their positions when they are first drawn.
    if (!m_bInitialised) return;
    // Applies each slider's current position; unchanged ones return at the m_SliderApplied check.
    for (Slider s : {kZoom, kViewAngle, kRotation}) OnSlider(s);
}

void CNavView3d::resizeEvent(QResizeEvent* event) {
    CTabDialog::resizeEvent(event);
    // Before OnInitDialog, a resize does not repaint.
    if (m_bInitialised) update();
}
