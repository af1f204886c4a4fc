/*
 * Edits one label: its text, text colour and background colour. The constructor ties the three
 * buttons to their handlers, BuildControls lays out the edit and five buttons in dialog units, and
 * OnInitDialog loads the caller's title, text and phrases into them. OnOK copies the edited text
 * back into m_strText. The colour members change only through the colour buttons or the
 * default-name button, and ApplyColours repaints the edit after each change so it previews them.
 */
#include "pages/servo/lineedit.h"

#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "app/vorlantaapp.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"

CLineEdit::CLineEdit(QWidget* parent) : CDialogBase(IDD, parent) {
    OnCommand(IDC_DEFAULT_NAME, [this] { OnDefaultName(); });
    OnCommand(IDC_TEXT_COLOUR, [this] { OnTextColour(); });
    OnCommand(IDC_BACKGROUND_COLOUR, [this] { OnBackgroundColour(); });
}

CLineEdit::~CLineEdit() = default;

void CLineEdit::BuildControls() {
    AddControl(IDC_TEXT, new QLineEdit, 7, 7, 186, 14);
    AddControl(IDC_TEXT_COLOUR, new QPushButton, 7, 27, 90, 14);
    AddControl(IDC_BACKGROUND_COLOUR, new QPushButton, 103, 27, 90, 14);
    AddControl(IDC_DEFAULT_NAME, new QPushButton, 7, 47, 90, 14);
    auto* ok = AddControl(IDOK, new QPushButton, 7, 71, 90, 14);
    AddControl(IDCANCEL, new QPushButton, 103, 71, 90, 14);
    // The OK button is the default, so Enter in the edit ends the dialog through OnOK.
    ok->setDefault(true);
    setFixedSize(MapDialogRect(0, 0, 200, 92).size());
}

bool CLineEdit::OnInitDialog() {
    SetWindowText(m_strTitle);
    auto* edit = Item<QLineEdit>(IDC_TEXT);
    // The limit is set before setText, so a longer text from the caller is cut to kMaxChars
    // characters.
    edit->setMaxLength(kMaxChars);
    edit->setText(QString::fromStdString(m_strText));
    const CVorlantaApp& app = TheApp();
    SetDlgItemText(IDOK, app.Phrase(51000));
    SetDlgItemText(IDC_DEFAULT_NAME, app.Phrase(51001));
    SetDlgItemText(IDC_TEXT_COLOUR, app.Phrase(51005));
    SetDlgItemText(IDC_BACKGROUND_COLOUR, app.Phrase(51006));
    SetDlgItemText(IDCANCEL, app.Phrase(51002));
    ApplyColours();
    return true;
}

void CLineEdit::OnOK() {
    m_strText = GetDlgItemText(IDC_TEXT);
    CDialogBase::OnOK();
}

// Restores the default name with black text on white. The edit shows this at once, but m_strText
// changes only at OK.
void CLineEdit::OnDefaultName() {
    SetDlgItemText(IDC_TEXT, m_strDefault);
    m_TextColor = 0x000000;
    m_BkColor = 0xFFFFFF;
    ApplyColours();
}

void CLineEdit::OnTextColour() {
    // A cancelled colour chooser yields an empty optional, which leaves both the colour and the
    // edit as they were.
    if (std::optional<uint32_t> colour = AskColor(this, m_TextColor)) {
        m_TextColor = *colour;
        ApplyColours();
    }
}

void CLineEdit::OnBackgroundColour() {
    if (std::optional<uint32_t> colour = AskColor(this, m_BkColor)) {
        m_BkColor = *colour;
        ApplyColours();
    }
}

void CLineEdit::ApplyColours() {
    QWidget* edit = GetDlgItem(IDC_TEXT);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, ColorFromRef(m_BkColor));
    palette.setColor(QPalette::Text, ColorFromRef(m_TextColor));
    edit->setPalette(palette);
    edit->update();
}
