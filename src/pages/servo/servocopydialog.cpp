/*
 * Copies one servo output's settings onto a chosen set of other outputs. OnInitDialog fills the
 * source box with the active servos. OnSourceChanged then refills the destination list with every
 * active servo except the source. OK stays disabled until at least one destination is selected.
 * OnOK passes the source, the selected servo indices and the active count to
 * ServoSetup::CopyServoConfig on the app's setup image, then saves the placement.
 */
#include "pages/servo/servocopydialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <vector>

#include "app/lang.h"
#include "app/tabdialog.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/servo/servomatrixmodel.h"
#include "pages/servo/servosetupdialogsmodel.h"

namespace {

constexpr int kCopyMinWidth = 130;
constexpr int kLayoutInset = 4;  // the layout keeps this much from each edge

const LayoutControl Items[] = {
    {"lb_ServoCopy", CServoCopyDialog::IDC_LABEL}, {"cmb_SrcServo", CServoCopyDialog::IDC_SRC_SERVO},
    {"lb_ServoCopy2", CServoCopyDialog::IDC_LABEL2}, {"lst_DstServos", CServoCopyDialog::IDC_DST_SERVOS},
    {"bt_OK", IDOK}, {"bt_Cancel", IDCANCEL}, {"", 0},
};
const ID_Match Matches[] = {
    {CServoCopyDialog::IDC_LABEL, 52001}, {CServoCopyDialog::IDC_LABEL2, 52002}, {IDOK, 52003}, {IDCANCEL, 52004}, {0, 0},
};
}  // namespace

CServoCopyDialog::CServoCopyDialog(QWidget* parent)
    : CServoSetupDialog(IDD, "ServoCopy", "CopyWindowPos", kCopyMinWidth, 200, true, parent) {}

CServoCopyDialog::~CServoCopyDialog() = default;

void CServoCopyDialog::BuildControls() {
    resize(MapDialogRect(0, 0, 160, 220).size());
    AddControl(IDC_LABEL, new QLabel, 7, 7, 146, 8);
    m_pSource = AddControl(IDC_SRC_SERVO, new QComboBox, 7, 17, 146, 12);
    AddControl(IDC_LABEL2, new QLabel, 7, 35, 146, 8);
    m_pDestinations = AddControl(IDC_DST_SERVOS, new QListWidget, 7, 45, 146, 140);
    // MultiSelection toggles each clicked item, so several destinations can be picked without
    // modifier keys.
    m_pDestinations->setSelectionMode(QAbstractItemView::MultiSelection);
    AddControl(IDOK, new QPushButton("OK"), 47, 199, 50, 14);
    AddControl(IDCANCEL, new QPushButton("Cancel"), 103, 199, 50, 14);
    connect(m_pSource, &QComboBox::activated, this, [this] { OnSourceChanged(); });
    connect(m_pDestinations, &QListWidget::itemSelectionChanged, this, [this] { OnDestinationChanged(); });
}

bool CServoCopyDialog::OnInitDialog() {
    CVorlantaApp& app = TheApp();
    if (CLang* lang = app.m_pLang) lang->TranslateDialog(this, Matches);
    // The labels say what to do: the dialog is never narrower than they are long, in the font
    // that the layout gives them.
    const QFontMetrics metrics = app.m_pMainDlg ? QFontMetrics(app.m_pMainDlg->m_Font) : fontMetrics();
    int widest = 0;
    // This is measured after TranslateDialog, so the width is that of the translated texts.
    for (int id : {IDC_LABEL, IDC_LABEL2}) widest = std::max(widest, metrics.horizontalAdvance(Item<QLabel>(id)->text()));
    FitMinimumSize(widest + 2 * kLayoutInset + 2, 0);  // and a label's own pixel
    InitFrame(Items);
    SetWindowText(app.Phrase(1008));
    const ServoMatrixModel model(app);
    const int servos = model.ActiveServos();
    // Clamps the kept source into the active range. With 8 servos, a kept 11 becomes 7. With none,
    // servos - 1 is -1, and the next check makes it 0.
    if (m_nSourceServo > servos - 1) m_nSourceServo = servos - 1;
    if (m_nSourceServo < 0) m_nSourceServo = 0;
    m_pSource->clear();
    for (int s = 0; s < servos; ++s) CVorlantaApp::AddComboItem(m_pSource, model.GetServoName(s, true, true), s, false);
    // Selects the kept source when the box has that row, else the first row, else nothing (-1)
    // when no servo was added.
    m_pSource->setCurrentIndex(m_nSourceServo < m_pSource->count() ? m_nSourceServo : (m_pSource->count() ? 0 : -1));
    // The destination list is built here, before its width is measured below.
    OnSourceChanged();
    // Nor narrower than the servo names, in the list and in the source's box: the longest a
    // label holds shows whole.
    const int scrollBar = m_pDestinations->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pDestinations);
    const int names = std::max(m_pSource->sizeHint().width(),
                               m_pDestinations->sizeHintForColumn(0) + 2 * m_pDestinations->frameWidth() + scrollBar);
    // This only widens: the minimum taken from the labels stays when the names are narrower.
    FitMinimumSize(std::max(minimumWidth(), names + 2 * kLayoutInset), 0);
    EnableDlgItem(IDOK, false);
    return true;
}

void CServoCopyDialog::OnSourceChanged() {
    CVorlantaApp& app = TheApp();
    m_nSourceServo = int(CVorlantaApp::GetComboSelData(m_pSource, 0));
    const ServoMatrixModel model(app);
    // Signals are blocked while the list is rebuilt, so clearing the old selection doesn't run
    // OnDestinationChanged. It runs once at the end instead.
    const QSignalBlocker block(m_pDestinations);
    m_pDestinations->clear();
    for (int s = 0; s < model.ActiveServos(); ++s) {
        // The source is left out, so it is never copied onto itself. Each item's data keeps the
        // real servo index, because the rows after the source are shifted by one.
        if (s == m_nSourceServo) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(model.GetServoName(s, true, true)));
        item->setData(Qt::UserRole, s);
        m_pDestinations->addItem(item);
    }
    OnDestinationChanged();
}

void CServoCopyDialog::OnDestinationChanged() { EnableDlgItem(IDOK, !m_pDestinations->selectedItems().isEmpty()); }

void CServoCopyDialog::OnOK() {
    // Ends here without copying when OK is disabled (Enter pressed with no destination), or when
    // EndedWithoutTaking says the choices are not to be taken.
    if (!GetDlgItem(IDOK)->isEnabled() || EndedWithoutTaking()) return;
    CVorlantaApp& app = TheApp();
    std::vector<int> destinations;
    for (QListWidgetItem* item : m_pDestinations->selectedItems()) destinations.push_back(item->data(Qt::UserRole).toInt());
    // Writes straight into the app's setup image. The placement is saved only after a copy has
    // been made.
    ServoSetup::CopyServoConfig(app.m_RxSetupData, m_nSourceServo, destinations, ServoMatrixModel(app).ActiveServos());
    SavePlacement();
    EndDialog(IDOK);
}
