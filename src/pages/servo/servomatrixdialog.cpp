/*
 * Draws the input-by-output matrix on an owner-drawn grid widget and turns mouse actions on it
 * into edits of the receiver setup image. Each paint recomputes the model's cell states and the
 * button states, grows the header row and column to fit their texts (measured widths are cached by
 * font and texts), then paints the sum-signal frames, the headers and the cells. Left clicks edit
 * a header's label or apply a cell click through the model, and right clicks on an assigned cell
 * open the curve dialog. Every dialog runs through RunEditor, which records it and opens
 * m_Session, so CancelEdits can withdraw it and the caller can decide whether its choices are
 * taken or a snapshot is put back. After a change the page notifies the app of receiver and
 * transmitter setup changes and repaints.
 */
#include "pages/servo/servomatrixdialog.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "app/askdevice.h"
#include "app/devicequestion.h"
#include "app/optionsstore.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/asyncrecords.h"
#include "pages/servo/deletedialog.h"
#include "pages/servo/lineedit.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/messages.h"
#include "platform/utf.h"

namespace {

// Maps the layout's control names to this page's control IDs, ending in an empty entry with ID 0.
const LayoutControl Items[] = {
    {"txtMatrix", CServoMatrixDialog::IDC_GRID},
    {"btCopy", CServoMatrixDialog::IDC_SERVO_COPY},
    {"btReset", CServoMatrixDialog::IDC_RESET},
    {"btServoVoltages", CServoMatrixDialog::IDC_SERVO_VOLTAGES},
    {"btGyroSettingss", CServoMatrixDialog::IDC_GYRO_SETTINGS},
    {"btSumServo", CServoMatrixDialog::IDC_SUM_SIGNAL},
    {"", 0},
};

// The delete confirmation's caption names it.
constexpr int kDeleteName = 1500;

// The last hovered cell, for the whole run: a tooltip pops again only on another cell.
int s_LastTipColumn = -1, s_LastTipRow = -1;

// The grid lets the mouse through to the page, which hit-tests and tracks it.
class MatrixGridWidget : public OwnerDrawWidget {
public:
    MatrixGridWidget() { setAttribute(Qt::WA_TransparentForMouseEvents); }
};

// QFont refuses a pixel size below 1, so a computed height of 0 (a cell of 1 pixel times 3/4)
// becomes 1. The weight is applied as given, and the style hint picks a sans-serif face when the
// family is missing.
QFont MatrixFont(const QFont& face, int pixelHeight, int weight) {
    QFont font(face.family());
    font.setPixelSize(std::max(pixelHeight, 1));
    font.setWeight(QFont::Weight(weight));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The header or cell edge, then its fill inside: one pixel in at the top left, two at the
// bottom right.
QRect DrawCellFrame(QPainter& painter, const QRect& rect, uint32_t fill) {
    DrawSunkenOuterEdge(painter, rect);
    // For a 10x10 rect at (0,0), the inner rect is (1,1) and 7x7. A rect 3 pixels or less wide or
    // high gives an invalid inner rect, which is not filled; callers check it before drawing text.
    const QRect inner(rect.left() + 1, rect.top() + 1, rect.width() - 3, rect.height() - 3);
    if (inner.isValid()) painter.fillRect(inner, ColorFromRef(fill));
    return inner;
}

}  // namespace

// Each button's command runs its member dialog under a caption phrase. The four setup dialogs ask
// the same session whether their choices may be taken, so their OK can check before writing.
CServoMatrixDialog::CServoMatrixDialog(QWidget* parent)
    : CTabDialog(IDD, parent),
      m_Model(TheApp()),
      m_CurveDlg(this),
      m_CopyDlg(this),
      m_VoltageDlg(this),
      m_GyroDlg(this),
      m_SumDlg(this) {
    // The update is passed on only to the curve dialog, and only while it is open.
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
    OnCommand(IDC_RESET, [this] { OnResetAssignments(); });
    // Named by their captions.
    OnCommand(IDC_SERVO_COPY, [this] { RunSetupDialog(m_CopyDlg, 1008); });
    OnCommand(IDC_SERVO_VOLTAGES, [this] { RunSetupDialog(m_VoltageDlg, 1009); });
    OnCommand(IDC_GYRO_SETTINGS, [this] { RunSetupDialog(m_GyroDlg, 1012); });
    OnCommand(IDC_SUM_SIGNAL, [this] { RunSetupDialog(m_SumDlg, 1013); });
    for (CServoSetupDialog* dialog : std::initializer_list<CServoSetupDialog*>{&m_CopyDlg, &m_VoltageDlg, &m_GyroDlg, &m_SumDlg})
        dialog->m_CanTakeChoices = [this] { return m_Session.MayTake(TheApp()); };
}

CServoMatrixDialog::~CServoMatrixDialog() = default;

// Buttons are 90 wide and 96 apart, in one row below the 300-pixel-high grid.
void CServoMatrixDialog::BuildControls() {
    // The layout places everything; these positions only serve a page without one.
    m_Grid = AddControl(IDC_GRID, new MatrixGridWidget, 4, 4, 500, 300);
    m_Grid->SetDrawHandler([this](QPainter& painter, const QRect& client) { DrawGrid(painter, client); });
    int x = 4;
    for (int id : {IDC_RESET, IDC_SERVO_COPY, IDC_SERVO_VOLTAGES, IDC_GYRO_SETTINGS, IDC_SUM_SIGNAL}) {
        AddControl(id, new QPushButton, x, 310, 90, 14);
        x += 96;
    }
}

bool CServoMatrixDialog::OnInitDialog() {
    // Every cell starts free; the first paint or show replaces these states through
    // ComputeCellStates.
    for (auto& row : m_Model.m_CellState) std::fill(std::begin(row), std::end(row), CELL_FREE);
    return true;
}

void CServoMatrixDialog::UpdateLanguageData() {
    const CVorlantaApp& app = TheApp();
    // Captions are re-read from the app's phrases on each language change; the grid repaints
    // because its header texts come from phrases too.
    SetDlgItemText(IDC_RESET, app.Phrase(50051));
    SetDlgItemText(IDC_SERVO_COPY, app.Phrase(50052));
    SetDlgItemText(IDC_SERVO_VOLTAGES, app.Phrase(50053));
    SetDlgItemText(IDC_GYRO_SETTINGS, app.Phrase(54000));
    SetDlgItemText(IDC_SUM_SIGNAL, app.Phrase(55000));
    Invalidate(true);
}

void CServoMatrixDialog::LoadLayout() {
    // Geometry is reset to its defaults, then each of the eight fields is read in the order of
    // kMatrixGeometryKeys and clamped to [0, kMatrixGeometryMax]. Without options the defaults
    // stay.
    ReplaceLayout("Matrix", Items);
    m_Geometry = MatrixGeometry{};
    if (const COptionsStore* options = TheApp().m_pOptions) {
        for (int i = 0; i < 8; ++i) {
            int32_t value = 0;
            options->GetInt(kMatrixGeometryKeys[i], value);
            *MatrixGeometryField(m_Geometry, i) = ClampMatrixGeometry(value);
        }
    }
    // Holds until the next paint recomputes it from the widget's size.
    m_nCellSize = 1;
}

void CServoMatrixDialog::UpdateSetupData() {
    // The curve dialog outlives its receiver's going and coming back.
    if (m_CurveDlg.m_bOpen) m_CurveDlg.UpdateSetupData();
    Invalidate(true);
}

void CServoMatrixDialog::CancelEdits() {
    // The base class cancels first; then the open dialog, if any, is ended unless the session
    // keeps it.
    CTabDialog::CancelEdits();
    // A dialog outlives a re-read or a reconnect of its own receiver (a synchronisation run
    // ends with one), with what the user has chosen in it.
    if (!m_pOpenEditor || m_Session.StaysOpen(TheApp())) return;
    // Another setup in its place ends it; the old run is not aborted on another receiver.
    if (m_pOpenEditor == &m_CurveDlg) m_CurveDlg.Withdraw();
    else m_pOpenEditor->Command(IDCANCEL);  // the dialog's own way out
}

int CServoMatrixDialog::RunEditor(CDialogBase& dialog) {
    // m_pOpenEditor is set only for the modal run, so CancelEdits sees a dialog only while DoModal
    // is on the stack.
    m_pOpenEditor = &dialog;
    // The session is opened before DoModal so it records the receiver the dialog was opened on.
    m_Session.Open(TheApp());
    const int result = dialog.DoModal();
    m_pOpenEditor = nullptr;
    // A withdrawn session overrides whatever button closed the dialog, so callers never treat a
    // withdrawn OK as OK.
    return m_Session.Withdrawn() ? kWithdrawn : result;
}

bool CServoMatrixDialog::TakesChoices(int namePhrase) {
    // The session is asked again after OK, because the receiver may have changed while the dialog
    // was open.
    if (m_Session.MayTake(TheApp())) return true;
    TellNotWritten(namePhrase);
    return false;
}

void CServoMatrixDialog::TellNotWritten(int namePhrase) {
    // A zero phrase means the session's cause has nothing to tell, and no notice is shown; without
    // a shell the notice is dropped as well.
    const int phrase = NotWrittenPhrase(m_Session.Cause());
    if (!phrase) return;
    if (IAppShell* shell = TheApp().Shell())
        shell->ShowStatusNotice(StatusText::Naming(phrase, namePhrase, NotWrittenAbsence(m_Session.Cause())));
}

void CServoMatrixDialog::Invalidate(bool erase) {
    // Before BuildControls there is no grid, and calls do nothing.
    if (m_Grid) m_Grid->Invalidate(erase);
}

void CServoMatrixDialog::OnLiveStatus(const uint8_t* payload) {
    // The payload is read only when its presence byte is nonzero and the curve dialog is open.
    if (payload[LiveStatus::PresenceC] != 0 && m_CurveDlg.m_bOpen) m_CurveDlg.OnLiveStatus(payload);
}

intptr_t CServoMatrixDialog::OnValuesUpdated(uintptr_t, intptr_t) {
    // Posted rather than handled here, so the curve dialog takes it up from its own message queue.
    if (m_CurveDlg.m_bOpen) m_CurveDlg.PostMessage(WM_VALUES_UPDATED, 0, 0);
    return 0;
}

QFont CServoMatrixDialog::HeaderFont(int cellSize) const {
    const CVorlantaApp& app = TheApp();
    const QFont mainFont = app.m_pMainDlg ? QFont(app.m_pMainDlg->m_Font) : font();
    // The text is three quarters of the cell size but never larger than the main font: with a
    // 12-pixel main font, a cell of 20 gives min(15, 12) = 12 and a cell of 8 gives 6. Weight 400
    // is normal.
    return MatrixFont(mainFont, std::min(cellSize * 3 / 4, QFontInfo(mainFont).pixelSize()), 400);
}

MatrixGeometry CServoMatrixDialog::DrawnGeometry() const {
    const CVorlantaApp& app = TheApp();
    // Measured in the largest header font: headers never outgrow it.
    const QFont font = HeaderFont(1 << 16);
    std::string texts[kMatrixInputs + kMatrixOutputs];
    // The cache key is the font's key followed by each header text, each after a newline, so any
    // change of font or of one text forces a new measurement.
    std::string key = font.key().toStdString();
    for (int i = 0; i < kMatrixInputs + kMatrixOutputs; ++i) {
        texts[i] = i < kMatrixInputs ? MatrixInputHeaderLook(m_Model, app, i, 0).text
                                     : MatrixOutputHeaderLook(m_Model, app, i - kMatrixInputs, 0).text;
        key += '\n';
        key += texts[i];
    }
    if (key != m_HeaderWidths.key) {
        const QFontMetrics fm(font);
        // Both widths restart at 0 before taking maxima over the new texts.
        m_HeaderWidths = HeaderWidths{std::move(key), 0, 0};
        for (int i = 0; i < kMatrixInputs + kMatrixOutputs; ++i) {
            // The first kMatrixInputs texts are row headers and give the input width; the rest are
            // column headers and give the output width.
            int& widest = i < kMatrixInputs ? m_HeaderWidths.inputs : m_HeaderWidths.outputs;
            widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(texts[i])));
        }
    }
    const int inputs = m_HeaderWidths.inputs, outputs = m_HeaderWidths.outputs;
    // The edge takes three pixels of a header, and the text keeps two more from it.
    constexpr int kHeaderMargin = 8;
    MatrixGeometry g = m_Geometry;
    // Row headers are written across, so their width grows Th. Column headers are turned upright,
    // so their width grows the height Tv. A widest input text of 52 pixels makes Th at least 60.
    g.Th = std::max(g.Th, ClampMatrixGeometry(inputs + kHeaderMargin));
    g.Tv = std::max(g.Tv, ClampMatrixGeometry(outputs + kHeaderMargin));
    return g;
}

bool CServoMatrixDialog::HitTest(const QPoint& pagePoint, int& column, int& row) const {
    if (!m_Grid) return false;
    // The page point is mapped into grid coordinates. The cell size comes from the widget's
    // current size rather than m_nCellSize, so hit-testing works before the first paint.
    const QPoint p = m_Grid->mapFrom(this, pagePoint);
    const MatrixGeometry g = DrawnGeometry();
    const int size = MatrixCellSize(g, m_Grid->width(), m_Grid->height());
    // Returns false outside every column or row span. A header gives -1 on its axis, so callers
    // that want a cell also check for negatives.
    return MatrixHitTest(g, size, size, p.x(), p.y(), column, row);
}

QRect CServoMatrixDialog::CellRect(int column, int row) const {
    if (!m_Grid) return QRect();
    const MatrixGeometry g = DrawnGeometry();
    const int size = MatrixCellSize(g, m_Grid->width(), m_Grid->height());
    const MatrixSpan x = MatrixColumn(g, size, column), y = MatrixRow(g, size, row);
    // The reverse of HitTest: grid coordinates mapped back to the page. Without a grid it returns
    // a null rect.
    return QRect(m_Grid->mapTo(this, QPoint(x.pos, y.pos)), QSize(x.size, y.size));
}

void CServoMatrixDialog::EnableButtons() {
    // Button i follows the model's m_ButtonEnabled[i]; the model fills both in ComputeCellStates.
    for (int b = 0; b < kMatrixButtons; ++b) EnableDlgItem(kMatrixButtonIds[b], m_Model.m_ButtonEnabled[b]);
}

void CServoMatrixDialog::DrawGrid(QPainter& painter, const QRect& client) {
    CVorlantaApp& app = TheApp();
    // States are recomputed on every paint, so cells and buttons show the image as it is now;
    // CancelEdits or another page may have changed it.
    m_Model.ComputeCellStates();
    EnableButtons();

    const MatrixGeometry geometry = DrawnGeometry();
    const int W = MatrixCellSize(geometry, client.width(), client.height());
    // Stored for other code; hit tests recompute it instead.
    m_nCellSize = W;
    // The button face colour fills the background and is the fill for unavailable headers.
    const uint32_t face = ColorToRef(palette().color(QPalette::Button));
    painter.fillRect(client, ColorFromRef(face));

    const QFont mainFont = app.m_pMainDlg ? QFont(app.m_pMainDlg->m_Font) : font();
    const QFont headerFont = HeaderFont(W);
    const QFont cellFont = MatrixFont(mainFont, W, 900);
    // Header text is skipped when its height would round to 0. With W = 1, 1 * 3 / 4 = 0.
    // MatrixFont would still clamp that to a 1-pixel font.
    const bool headerText = std::min(W * 3 / 4, QFontInfo(mainFont).pixelSize()) >= 1;

    // Frames are painted before the cells, so only their edges stay visible around the framed
    // columns. QRect built from two points includes both corners, hence right - 1 and bottom - 1.
    for (const MatrixFrame& f : MatrixSumFrames(m_Model, app, geometry, W, W))
        painter.fillRect(QRect(QPoint(f.left, f.top), QPoint(f.right - 1, f.bottom - 1)), ColorFromRef(f.colour));

    // Column or row -1 gives the header span on that axis.
    auto rect = [&](int column, int row) {
        const MatrixSpan x = MatrixColumn(geometry, W, column), y = MatrixRow(geometry, W, row);
        return QRect(x.pos, y.pos, x.size, y.size);
    };

    painter.setFont(headerFont);
    for (int r = 0; r < kMatrixInputs; ++r) {
        const MatrixLook look = MatrixInputHeaderLook(m_Model, app, r, face);
        const QRect inner = DrawCellFrame(painter, rect(-1, r), look.fill);
        if (!headerText || look.text.empty()) continue;
        painter.setPen(ColorFromRef(look.textColour));
        // Right-aligned with two pixels kept from the inner right edge.
        painter.drawText(inner.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(look.text));
    }
    for (int c = 0; c < kMatrixOutputs; ++c) {
        const MatrixLook look = MatrixOutputHeaderLook(m_Model, app, c, face);
        const QRect inner = DrawCellFrame(painter, rect(c, -1), look.fill);
        if (!headerText || look.text.empty() || !inner.isValid()) continue;
        // Turned a quarter left, read from the bottom up, ending just above the cells.
        painter.save();
        painter.setClipRect(inner);
        painter.setPen(ColorFromRef(look.textColour));
        const int textHeight = painter.fontMetrics().height();
        // After rotate(-90) the local x axis points up and the local y axis points right. Drawing
        // at y = ascent keeps the text's full height between the origin and textHeight to its
        // right, which the translation centres in the header's width.
        painter.translate(inner.left() + (inner.width() - textHeight) / 2, inner.bottom() - 2);
        painter.rotate(-90);
        painter.drawText(0, painter.fontMetrics().ascent(), QString::fromStdString(look.text));
        painter.restore();
    }

    // Cell marks use the main font's family at the full cell height, at weight 900.
    painter.setFont(cellFont);
    for (int r = 0; r < kMatrixInputs; ++r) {
        for (int c = 0; c < kMatrixOutputs; ++c) {
            const MatrixLook look = MatrixCellLook(m_Model, app, r, c);
            const QRect inner = DrawCellFrame(painter, rect(c, r), look.fill);
            if (look.text.empty() || !inner.isValid()) continue;
            painter.setPen(ColorFromRef(look.textColour));
            painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(look.text));
        }
    }
}

void CServoMatrixDialog::showEvent(QShowEvent* event) {
    CTabDialog::showEvent(event);
    // The buttons as the paint will leave them: changed during a paint, they paint again.
    m_Model.ComputeCellStates();
    EnableButtons();
}

bool CServoMatrixDialog::event(QEvent* event) {
    // The tip shows only while the last mouse move found a text and the point is on a cell rather
    // than a header. Returning true keeps the base class from showing a tooltip of its own.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int column = 0, row = 0;
        if (!m_strTip.empty() && HitTest(help->pos(), column, row) && column >= 0 && row >= 0)
            QToolTip::showText(help->globalPos(), QString::fromStdString(m_strTip), this);
        else
            QToolTip::hideText();
        return true;
    }
    return CTabDialog::event(event);
}

void CServoMatrixDialog::mousePressEvent(QMouseEvent* event) {
    CTabDialog::mousePressEvent(event);
    // The base handler runs first; other buttons do nothing here.
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton) OnRButtonDown(event->position().toPoint());
}

// Called through m_Status on each hover. Off the cells, any tip, its text and the status are
// cleared.
void CServoMatrixDialog::OnMouseMove(const QPoint& pagePoint) {
    CVorlantaApp& app = TheApp();
    int column = 0, row = 0;
    if (!HitTest(pagePoint, column, row) || column < 0 || row < 0) {
        QToolTip::hideText();
        m_strTip.clear();
        m_Status.Show(std::string());
        return;
    }
    const std::string status = MatrixStatusText(m_Model, app, row, column);
    // An inactive model gives no tip, but the status still names the channel and servo.
    const std::string tip = m_Model.IsActive() ? FormatMatrixTip(MatrixCellTip(m_Model, app, row, column), app) : "";
    // Hidden on another cell so that Qt shows the new text after its delay.
    if (tip.empty() || column != s_LastTipColumn || row != s_LastTipRow) QToolTip::hideText();
    m_strTip = tip;
    // The file-scope statics keep the last cell across pages, so returning to the same cell does
    // not hide a tip that is showing.
    s_LastTipColumn = column;
    s_LastTipRow = row;
    m_Status.Show(status);
}

void CServoMatrixDialog::OnLButtonDown(const QPoint& pagePoint) {
    QToolTip::hideText();
    CVorlantaApp& app = TheApp();
    int column = 0, row = 0;
    // With an inactive model, clicks are ignored entirely, without repaint or notices.
    if (!HitTest(pagePoint, column, row) || !m_Model.IsActive()) return;
    // Only the first 16 input rows and 30 output columns have labels to edit; other headers take
    // no click.
    if (column == -1 && row >= 0 && row < 16) {
        EditLabel(true, row);
    } else if (row == -1 && column >= 0 && column < 30) {
        EditLabel(false, column);
    } else if (column >= 0 && row >= 0) {
        // The states as drawn, unless the image changed since.
        m_Model.ComputeCellStates();
        const uint32_t state = m_Model.m_CellState[row][column];
        // Confirmation is asked only for assigned cells left of the failsafe channel column, and
        // only until the user has ticked the dialog's option.
        if (state == CELL_ASSIGNED && column < kFailsafeChannelOutput && !m_bNoDeleteConfirm) {
            CDeleteDialog confirm(this);
            confirm.m_bOption = m_bNoDeleteConfirm;
            const int result = RunEditor(confirm);
            if (result == kWithdrawn) TellNotWritten(kDeleteName);
            // A cancelled, withdrawn or untaken question drops the click; the option is remembered
            // only when the deletion goes ahead.
            if (result != IDOK || !TakesChoices(kDeleteName)) return;
            m_bNoDeleteConfirm = confirm.m_bOption;
        }
        // The model applies the click to its cell, whatever the cell's state.
        m_Model.ClickCell(row, column);
    }
    // A header click, or a click that changed nothing, still repaints and sends both change
    // notices.
    Invalidate(false);
    app.OnRxSetupChanged();
    app.OnTxSetupChanged();
    if (column >= 0 && row >= 0) {
        // The mouse rests on the cell: its texts tell what it holds now, not before the click.
        m_Model.ComputeCellStates();
        OnMouseMove(pagePoint);
    }
}

void CServoMatrixDialog::EditLabel(bool isChannel, int index) {
    const CVorlantaApp& app = TheApp();
    // The label's colours are copied before the editor runs. The editor is seeded with the name as
    // shown (the user's name) and with the default name it can fall back to.
    const LabelRecord label = isChannel ? app.m_RxSetupData.Channelname[index] : app.m_RxSetupData.Servoname[index];
    CLineEdit editor(this);
    editor.m_strTitle = app.Phrase(isChannel ? 51004 : 51003);
    editor.m_strText = isChannel ? GetChannelName(index, false, true) : GetServoName(index, false, true);
    editor.m_strDefault = isChannel ? GetChannelName(index, false, false) : GetServoName(index, false, false);
    editor.m_TextColor = label.Textcolor;
    editor.m_BkColor = label.Backgroundcolor;
    const int result = RunEditor(editor);
    const int name = isChannel ? 51004 : 51003;  // its title
    if (result == kWithdrawn) TellNotWritten(name);
    // The name is stored as UTF-16 and only after OK with the session still allowing it. The
    // colours are set with it.
    if (result == IDOK && TakesChoices(name))
        m_Model.SetName(isChannel, index, Utf8ToUtf16(editor.m_strText), editor.m_TextColor, editor.m_BkColor);
}

void CServoMatrixDialog::OnRButtonDown(const QPoint& pagePoint) {
    QToolTip::hideText();
    CVorlantaApp& app = TheApp();
    int column = 0, row = 0;
    // Right clicks act only on model cells left of the failsafe channel column, and only on
    // assigned ones.
    if (!HitTest(pagePoint, column, row) || !m_Model.IsActive() || column < 0 || row < 0 ||
        column >= kFailsafeChannelOutput)
        return;
    m_Model.ComputeCellStates();
    if (m_Model.m_CellState[row][column] != CELL_ASSIGNED) return;
    // Both snapshots are taken before the dialog runs, because the curve dialog edits the image
    // while it is open.
    const auto setup = std::make_unique<SetupData>(app.m_RxSetupData);
    const DynamicData dynamic = app.m_RxDynamicData;
    m_CurveDlg.SetServoAndChannel(column, row);
    // Its edits go to the image as they are made: OK has nothing more to take.
    const int result = RunEditor(m_CurveDlg);
    if (result == kWithdrawn) {
        // The image is another receiver's as read: there is nothing to put back or to write.
        Invalidate(false);
        return;
    }
    // Cancel restores both snapshots only where the session allows putting back; OK keeps the live
    // edits.
    if (result == IDCANCEL && m_Session.MayPutBack(app)) {
        app.m_RxSetupData = *setup;
        app.m_RxDynamicData = dynamic;
    }
    // The notices are sent after OK and after Cancel alike, so other pages re-read the image.
    app.OnRxSetupChanged();
    app.OnRxDynamicDataChanged();
    Invalidate(false);
}

void CServoMatrixDialog::RunSetupDialog(CServoSetupDialog& dialog, int namePhrase) {
    CVorlantaApp& app = TheApp();
    const auto setup = std::make_unique<SetupData>(app.m_RxSetupData);
    // Marks the receiver setup as being edited for the length of the modal run.
    app.m_bRxSetupEditorOpen = true;
    const int result = RunEditor(dialog);
    app.m_bRxSetupEditorOpen = false;
    // Its OK asked whether the choices could be taken, and took them only then.
    const bool taken = result == IDOK && m_Session.Cause() == NotWrittenCause::None;
    // Any result other than a taken OK restores the snapshot, provided the session allows putting
    // it back.
    if (!taken && m_Session.MayPutBack(app)) app.m_RxSetupData = *setup;
    app.OnRxSetupChanged();
    // Called whatever the result; it gives a notice only when the session's cause maps to a
    // phrase.
    TellNotWritten(namePhrase);
    Invalidate(false);
}

void CServoMatrixDialog::OnResetAssignments() {
    CVorlantaApp& app = TheApp();
    // Its yes writes the receiver and the transmitter (the labels' tokens).
    if (AskAboutDevices(this, 50054, MB_OKCANCEL | MB_ICONEXCLAMATION, kAskReceiver | kAskTransmitter, 50051) != IDOK)
        return;
    // UpdateSetupData after the notices refreshes an open curve dialog and repaints the grid.
    m_Model.ResetAssignments();
    app.OnRxSetupChanged();
    app.OnTxSetupChanged();
    UpdateSetupData();
    Invalidate(false);
}
