/*
 * Builds the connect-file dialog from dialog-unit positions, with three wrapping buttons that each
 * end it with their choice. When shown, it fills in a translated question about the receiver's
 * serial. OK and Cancel are overridden to do nothing, so the dialog closes only through Choose, or
 * through End when the receiver goes. The save-then-take button is enabled only while the model is
 * modified.
 */
#include "app/connectfiledlg.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/deviceevents.h"
#include "app/lang.h"
#include "app/vorlantaapp.h"

namespace {

// A push button whose text wraps over several lines.
class MultiLineButton : public QPushButton {
public:
    MultiLineButton() { setProperty("wordWrap", true); }  // so that measuring wraps its text too

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The text is cleared before the style draws, so only the button face is painted. The text
        // is then drawn over it, wrapped inside the content rect and narrowed by 2 pixels on each
        // side.
        option.text.clear();
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
        // A disabled button draws its text in the disabled button-text colour.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

// Control ids paired with the phrase ids that TranslateDialog puts on them, closed by a {0, 0}
// entry.
const ID_Match Matches[] = {
    {IDC_CONNECTFILE_TAKE_DEVICE, 20121},
    {IDC_CONNECTFILE_KEEP_MODEL, 20122},
    {IDC_CONNECTFILE_SAVE_THEN_TAKE, 20123},
    {0, 0},
};

}  // namespace

CConnectFileDialog::CConnectFileDialog(int64_t serial, QWidget* parent) : CDialogBase(IDD, parent), m_Serial(serial) {
    // A modal frame with a caption and no close box: only the buttons end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
}

void CConnectFileDialog::BuildControls() {
    setFixedSize(MapDialogRect(0, 0, 300, 154).size());
    AddControl(IDC_CONNECTFILE_ICON, new QLabel, 12, 12, 21, 20);
    auto* text = AddControl(IDC_CONNECTFILE_TEXT, new QLabel, 34, 7, 259, 33);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // The keep button comes first in the tab order.
    AddControl(IDC_CONNECTFILE_KEEP_MODEL, new MultiLineButton, 7, 79, 286, 32);
    // Take sits above keep on screen (y 43 against 79), though it is added after it.
    AddControl(IDC_CONNECTFILE_TAKE_DEVICE, new MultiLineButton, 7, 43, 286, 32);
    AddControl(IDC_CONNECTFILE_SAVE_THEN_TAKE, new MultiLineButton, 7, 115, 286, 32);
    // The numbers passed are the ones Choice() reports: 0 take, 1 keep, 2 save first.
    OnCommand(IDC_CONNECTFILE_TAKE_DEVICE, [this] { Choose(0); });
    OnCommand(IDC_CONNECTFILE_KEEP_MODEL, [this] { Choose(1); });
    OnCommand(IDC_CONNECTFILE_SAVE_THEN_TAKE, [this] { Choose(2); });
}

bool CConnectFileDialog::OnInitDialog() {
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Item<QLabel>(IDC_CONNECTFILE_ICON)->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(iconSize));
    const CVorlantaApp& app = TheApp();
    SetWindowText(app.Phrase(1002));
    if (CLang* lang = app.m_pLang) lang->TranslateDialog(this, Matches);
    SetDlgItemText(IDC_CONNECTFILE_TEXT, ConnectFileQuestion(app, m_Serial));
    // Save-then-take is enabled only while m_bModified is nonzero.
    EnableDlgItem(IDC_CONNECTFILE_SAVE_THEN_TAKE, app.m_bModified != 0);
    GetDlgItem(IDC_CONNECTFILE_KEEP_MODEL)->setFocus();
    return true;
}

void CConnectFileDialog::Choose(int choice) {
    m_nChoice = choice;
    EndDialog(choice);
}

void CConnectFileDialog::End() {
    // Once a button has been chosen, End does nothing, so Ended() stays false and Choice() keeps
    // the answer.
    if (m_nChoice >= 0) return;
    m_bEndedUnanswered = true;
    // -1 is the same value Choice() reports while no button has been pressed.
    EndDialog(-1);
}
