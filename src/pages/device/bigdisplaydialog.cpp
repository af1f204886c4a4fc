/*
 * Shows three owner-drawn readouts, each with a measurement's name, its current text and, when
 * switched on, a minimum/maximum column. A WM_VALUES_UPDATED notice feeds every readout's
 * MinMaxTracker. While the page is shown, the notice also enables each readout by its value's
 * validity and asks for a throttled repaint. DrawReadout then paints from the app's tables. Fonts
 * are fitted lazily: OnSize and a newly chosen MEASID clear m_bFontsValid, and the next paint
 * refits all of them. A right click opens a menu that changes the MEASID, toggles the min/max
 * column or resets the tracker; the first two choices are written to the profile's "Setup"
 * section.
 */
#include "pages/device/bigdisplaydialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <string>

#include "app/lang.h"
#include "app/popupmenu.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/menus.h"
#include "platform/messages.h"
#include "platform/profile.h"

namespace {
// Layout names of the three readout controls, with ids counting up from kBigDisplayFirstId; the
// empty entry ends the list.
const LayoutControl Items[] = {
    {"stc_0", kBigDisplayFirstId},
    {"stc_1", kBigDisplayFirstId + 1},
    {"stc_2", kBigDisplayFirstId + 2},
    {"", 0},
};

// Rows of a readout's right-click menu. ChooseReadoutValue turns the first row into a disabled
// heading, and kPopupMenuEnd ends the rows.
const PopupMenuRow kValueMenu[] = {
    {160003, POPUP_COMMAND, 0},
    {0, POPUP_SEPARATOR, 0},
    {160004, POPUP_COMMAND, ID_BIGDISPLAY_SHOWMINMAX},
    {160005, POPUP_COMMAND, ID_BIGDISPLAY_RESET},
    {0, POPUP_SEPARATOR, 0},
    {80501, POPUP_SUBMENU, 204},
    {80502, POPUP_SUBMENU, 205},
    {80503, POPUP_SUBMENU, 206},
    {80506, POPUP_SUBMENU, 209},
    {80507, POPUP_SUBMENU, 207},
    {11015, POPUP_SUBMENU, 208},
    {kPopupMenuEnd, 0, 0},
};

// Profile section that holds each readout's MEASID and min/max switch, keyed by the readout index.
constexpr const char* kSetup = "Setup";

QRect Q(const LiveRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
// Right and bottom are taken as left+width and top+height, one more than QRect::right() and
// bottom().
LiveRect L(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// A height above 0 becomes a pixel size in the main dialog's font family, while 0 or less keeps
// the main dialog font at its own size. Without a main dialog a default QFont is the base. Both
// results are bold with a sans-serif hint.
QFont ReadoutFont(int height) {
    const QFont dialogFont = TheApp().m_pMainDlg ? QFont(TheApp().m_pMainDlg->m_Font) : QFont();
    QFont f(dialogFont.family());
    if (height > 0) f.setPixelSize(height);  // 0: the dialog font's own size
    else f = dialogFont;
    f.setWeight(QFont::Bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// An empty text measures 0 by 0, which FitFontHeight never counts as reaching the rectangle, so
// such a text gets the rectangle's full height.
TextSize Measure(const QFont& font, const QString& text) {
    const QFontMetrics fm(font);
    return {text.isEmpty() ? 0 : fm.horizontalAdvance(text), text.isEmpty() ? 0 : fm.height()};
}

// A MEASID above 0xFFFF has no name and gives an empty string.
std::string Name(uint32_t measId) {
    std::string name;
    if (measId <= 0xFFFF) TheApp().GetMeasValueName(uint16_t(measId), name);
    return name;
}
}  // namespace

// Values-updated notices reach the page through the tab dialog's message table.
CBigDisplayDialog::CBigDisplayDialog(QWidget* parent) : CTabDialog(IDD, parent) {
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
}

CBigDisplayDialog::~CBigDisplayDialog() = default;

void CBigDisplayDialog::BuildControls() {
    for (int i = 0; i < kBigDisplayReadouts; ++i) {
        BigDisplayReadout& r = m_Readouts[i];
        r.m_nCtrlId = kBigDisplayFirstId + i;
        // Each readout sits 60 units below the one before it; its control id links it to its entry
        // in Items.
        r.m_Static = AddControl(int(r.m_nCtrlId), new OwnerDrawWidget, 7, 7 + 60 * i, 300, 55);
        // The lambda captures the index rather than the readout, so every paint looks the readout
        // up again in m_Readouts.
        r.m_Static->SetDrawHandler([this, i](QPainter& p, const QRect& c) { DrawReadout(i, p, c); });
        // The filter catches right-button releases for the value menu (see eventFilter).
        r.m_Static->installEventFilter(this);
    }
}

bool CBigDisplayDialog::OnInitDialog() {
    for (int i = 0; i < kBigDisplayReadouts; ++i) {
        BigDisplayReadout& r = m_Readouts[i];
        // Missing keys fall back to kBigDisplayDefaultIds[i] and to a hidden min/max column. The
        // trackers start reset, so the first valid value sets both extremes.
        r.m_MeasId = uint32_t(AppProfile().GetProfileInt(kSetup, Format("BigDisplayID_%d", i), int(kBigDisplayDefaultIds[i])));
        r.m_bShowMinMax = AppProfile().GetProfileInt(kSetup, Format("BigDisplayIsShowMinMax_%d", i), 0) != 0;
        r.m_MinMax.Reset();
    }
    m_brBackground = Style(BIG_COLORS_BACKGROUND);
    m_brBackgroundDis = Style(BIG_COLORS_BACKGROUNDDIS);
    m_brTitle = Style(BIG_COLORS_TITLEBG);
    // A configured divider width below 1 is raised to 1 so that the line is still drawn.
    m_penDivider = QPen(Style(BIG_COLORS_MINMAXDIVIDER), std::max(1, int(TheApp().m_BigDisplayStyle[BIG_WIDTH_MINMAXDIVIDER])));
    return true;
}

void CBigDisplayDialog::LoadLayout() { ReplaceLayout("BigDisplay", Items); }

QColor CBigDisplayDialog::Style(int index) const { return ColorFromRef(uint32_t(TheApp().m_BigDisplayStyle[index])); }

void CBigDisplayDialog::UpdateLanguageData() {
    // This list holds only the terminating entry, so no control texts are translated.
    static const ID_Match kNoTexts[] = {{0, 0}};
    if (CLang* lang = TheApp().m_pLang) lang->TranslateDialog(this, kNoTexts);
}

void CBigDisplayDialog::UpdateSetupData() {
    // While a transmitter is connected the readouts keep their state. Otherwise all three are
    // disabled.
    if (TheApp().m_bTxConnected) return;
    for (const BigDisplayReadout& r : m_Readouts) EnableDlgItem(int(r.m_nCtrlId), false);
}

intptr_t CBigDisplayDialog::OnValuesUpdated(uintptr_t, intptr_t) {
    const CVorlantaApp& app = TheApp();
    // The minimum and maximum follow every value, also behind another tab.
    const bool shown = LiveValuesShown();
    for (BigDisplayReadout& r : m_Readouts) {
        // The tracker sees every value, shown or not, so extremes that arrive while another tab is
        // in front are not lost.
        const ReadoutValue value = ReadReadoutValue(app, r.m_MeasId);
        r.m_MinMax.Update(r.m_MeasId, value);
        // Validity sets the widget's enabled state, which DrawReadout reads to choose between
        // normal and disabled colours.
        if (shown) EnableDlgItem(int(r.m_nCtrlId), value.Valid);
    }
    if (!shown) return 0;
    // Every fixed record announces new values: the readouts repaint at most every 40 ms, the
    // last notice of a burst still reaching the screen.
    Repaint(false);
    return 0;
}

// Enables each readout by its value's validity and repaints at once, without waiting for the
// throttle.
void CBigDisplayDialog::RefreshLiveValues() {
    const CVorlantaApp& app = TheApp();
    for (const BigDisplayReadout& r : m_Readouts) EnableDlgItem(int(r.m_nCtrlId), ReadReadoutValue(app, r.m_MeasId).Valid);
    Repaint(true);
}

void CBigDisplayDialog::Repaint(bool now) {
    // When forced, or when the throttle allows, all three widgets are invalidated. Clearing
    // m_bRepaintPending here also turns an armed timer's callback into a no-op.
    if (now || m_Throttle.Due(MonotonicMs())) {
        m_bRepaintPending = false;
        ++m_RepaintCount;
        for (BigDisplayReadout& r : m_Readouts)
            if (r.m_Static) r.m_Static->Invalidate(false);
        return;
    }
    // Otherwise only one timer is armed, for kBigDisplayRepaintMs (40 ms), and notices that come
    // while it waits add nothing. Its callback retries through Repaint(false), so the last values
    // of a burst still get painted.
    if (m_bRepaintPending) return;
    m_bRepaintPending = true;
    QTimer::singleShot(int(kBigDisplayRepaintMs), this, [this] {
        if (!m_bRepaintPending) return;
        m_bRepaintPending = false;
        Repaint(false);
    });
}

void CBigDisplayDialog::OnSize(int cx, int cy) {
    CTabDialog::OnSize(cx, cy);
    // Fitted fonts depend on the widget sizes, so the next paint refits them.
    m_bFontsValid = 0;
}

// The height is found by a binary search that measures the text with the real font. A result of 0
// gives back the dialog font.
QFont CBigDisplayDialog::FittedFont(const QString& text, const LiveRect& rect) const {
    const int h = FitFontHeight([&](int height) { return Measure(ReadoutFont(height), text); }, rect);
    return ReadoutFont(h);
}

void CBigDisplayDialog::FitReadoutFonts() {
    const int32_t* style = TheApp().m_BigDisplayStyle;
    for (BigDisplayReadout& r : m_Readouts) {
        if (!r.m_Static) continue;
        // With fitting set, the value rectangle spans the full width, which is wider than the one
        // DrawReadout uses beside the min/max column.
        const ReadoutRects rects = ComputeReadoutRects(L(r.m_Static->rect()), style, true);
        r.m_TitleFont = FittedFont(QString::fromStdString(Name(r.m_MeasId)), rects.Title);
        // The value and min/max fonts are first fitted to the text "-". DrawReadout shrinks them
        // when a real text overflows, and the shrunk font is kept until the next refit.
        r.m_ValueFont = FittedFont("-", rects.Text);
        // The minimum and maximum titles share one font, fitted to the minimum's title phrase.
        r.m_MinMaxTitleFont = FittedFont(QString::fromStdString(TheApp().Phrase(160001)), rects.MinTitle);
        r.m_MinMaxFont = FittedFont("-", rects.Min);
    }
    m_bFontsValid = 1;
}

void CBigDisplayDialog::DrawReadout(int i, QPainter& p, const QRect& client) {
    // The first paint after a resize or a new MEASID refits the fonts of all three readouts.
    if (!m_bFontsValid) FitReadoutFonts();
    ++m_PaintCount;
    CVorlantaApp& app = TheApp();
    BigDisplayReadout& r = m_Readouts[i];
    const ReadoutRects rects = ComputeReadoutRects(L(client), app.m_BigDisplayStyle, false);
    // The enabled state was set from the value's validity in OnValuesUpdated or RefreshLiveValues.
    const bool enabled = r.m_Static->isEnabled();
    std::vector<DrawnText>* noted = &m_ReadoutTexts[i];
    // The texts drawn by this paint replace those recorded by the previous one.
    noted->clear();

    p.fillRect(Q(rects.Title), m_brTitle);
    p.setPen(Style(BIG_COLORS_TITLETEXT));
    p.setFont(r.m_TitleFont);
    DrawNotedText(p, Q(rects.Title), Qt::AlignCenter, QString::fromStdString(Name(r.m_MeasId)), noted);

    p.fillRect(Q(rects.Text), enabled ? m_brBackground : m_brBackgroundDis);
    p.setPen(Style(enabled ? BIG_COLORS_TEXT : BIG_COLORS_TEXTDIS));
    std::string valueText;
    // Without storage for the MEASID the value text stays empty.
    if (HasReadoutStorage(app, r.m_MeasId)) app.GetMeasValueText(uint16_t(r.m_MeasId), valueText);
    const QString value = QString::fromStdString(valueText);
    // Example: a value font fitted to "-" that turns out too wide for "1234.5 V" is refitted to
    // that text and kept for later paints.
    if (TextOverflows(Measure(r.m_ValueFont, value), rects.Text)) r.m_ValueFont = FittedFont(value, rects.Text);
    p.setFont(r.m_ValueFont);
    DrawNotedText(p, Q(rects.Text), Qt::AlignRight | Qt::AlignVCenter, value, noted);

    // The column's background, dividers and titles are always drawn, greyed when hidden or
    // disabled. Its values are drawn only when the readout is enabled and the switch is on.
    const bool shown = enabled && r.m_bShowMinMax;
    struct Column {
        const LiveRect& title;
        const LiveRect& value;
        int phrase;
        const uint8_t* bytes;
    } columns[2] = {{rects.MinTitle, rects.Min, 160001, r.m_MinMax.Min()},
                    {rects.MaxTitle, rects.Max, 160002, r.m_MinMax.Max()}};
    for (const Column& c : columns) {
        // Fills from the divider at X to the client's right edge, and from the column title's top
        // to its value's bottom. The vertical divider and the line under the value are then drawn
        // over it.
        p.fillRect(Q({rects.X, c.title.top, client.left() + client.width(), c.value.bottom}),
                   Style(shown ? BIG_COLORS_BACKGROUND : BIG_COLORS_BACKGROUNDDIS));
        p.setPen(m_penDivider);
        p.drawLine(rects.X, c.title.top, rects.X, c.value.bottom);
        p.drawLine(rects.X, c.value.bottom, client.left() + client.width(), c.value.bottom);
        p.setPen(Style(shown ? BIG_COLORS_TEXT : BIG_COLORS_TEXTDIS));
        p.setFont(r.m_MinMaxTitleFont);
        DrawNotedText(p, Q(c.title), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(app.Phrase(c.phrase)), noted);
        if (!shown) continue;
        std::string text;
        // FormatMeasValue turns the bytes stored by the tracker into text for this MEASID.
        app.FormatMeasValue(uint16_t(r.m_MeasId), c.bytes, text);
        const QString t = QString::fromStdString(text);
        if (TextOverflows(Measure(r.m_MinMaxFont, t), c.value)) r.m_MinMaxFont = FittedFont(t, c.value);
        p.setFont(r.m_MinMaxFont);
        DrawNotedText(p, Q(c.value), Qt::AlignRight | Qt::AlignVCenter, t, noted);
    }
}

bool CBigDisplayDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only right-button releases on one of the readout widgets are consumed; every other event
    // goes on to the base filter.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        for (int i = 0; i < kBigDisplayReadouts; ++i)
            if (watched == m_Readouts[i].m_Static) {
                ChooseReadoutValue(i, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                return true;
            }
    }
    return CTabDialog::eventFilter(watched, event);
}

void CBigDisplayDialog::ChooseReadoutValue(int i, const QPoint& screenPoint) {
    CVorlantaApp& app = TheApp();
    BigDisplayReadout& r = m_Readouts[i];
    QMenu* menu = app.BuildPopupMenu(kValueMenu);
    // The first row is a heading.
    if (!menu->actions().isEmpty()) menu->actions().first()->setEnabled(false);
    // Each row with a nonzero MEASID names its menu item. When SetMenuItemText succeeds, the item
    // is checked if the row is present.
    for (const MeasValueRow& row : app.m_MeasValues) {
        if (!row.MEASID) continue;
        std::string name;
        app.GetMeasValueName(uint16_t(row.MEASID), name);
        if (SetMenuItemText(menu, row.MEASID, name)) CheckMenuItem(menu, row.MEASID, row.Present != 0);
    }
    CheckMenuItem(menu, ID_BIGDISPLAY_SHOWMINMAX, r.m_bShowMinMax != 0);
    const uint32_t command = TrackPopupMenu(*menu, screenPoint);
    // The menu is freed before the chosen command is acted on.
    app.FreePopupMenus(menu);

    // A command of 0 means nothing was chosen, and nothing changes.
    if (command == 0) return;
    if (command == ID_BIGDISPLAY_SHOWMINMAX) {
        r.m_bShowMinMax = !r.m_bShowMinMax;
        AppProfile().WriteProfileInt(kSetup, Format("BigDisplayIsShowMinMax_%d", i), r.m_bShowMinMax);
    } else if (command == ID_BIGDISPLAY_RESET) {
        // A reset clears only the tracker; nothing is written to the profile.
        r.m_MinMax.Reset();
    } else {
        // Any other command is taken as the MEASID it stands for. The title text changes with it,
        // so the fonts are refitted, and the old extremes are dropped.
        r.m_MeasId = command;
        AppProfile().WriteProfileInt(kSetup, Format("BigDisplayID_%d", i), int(command));
        m_bFontsValid = 0;
        r.m_MinMax.Reset();
    }
    // Only the changed readout is repainted.
    if (r.m_Static) r.m_Static->Invalidate(true);
}
