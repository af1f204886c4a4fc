/*
 * Builds the About box at a fixed size in dialog units and fills it when shown: a caption from two
 * phrases, then the version, the build stamp and a further phrase.
 */
#include "app/aboutdlg.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "app/icons.h"
#include "app/vorlantaapp.h"
#include "platform/format.h"
#include "setup/devicerecords.h"

CAboutDlg::CAboutDlg() : CDialogBase(IDD) {}

void CAboutDlg::BuildControls() {
    // Dialog units are mapped to pixels first; fixing the size to the result stops the box from
    // being resized.
    resize(MapDialogRect(0, 0, 260, 110).size());
    setFixedSize(size());
    auto* icon = AddControl(IDC_ABOUT_ICON, new QLabel, 10, 10, 20, 20);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    auto* text = AddControl(IDC_ABOUT_TEXT, new QLabel, 40, 10, 210, 72);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* ok = AddControl(IDOK, new QPushButton("OK"), 200, 88, 50, 14);
    ok->setDefault(true);
}

bool CAboutDlg::OnInitDialog() {
    const CVorlantaApp& app = TheApp();
    std::string command = app.Phrase(12901);
    // Every '&' is removed so that mnemonic markers do not appear as characters in the caption.
    command.erase(std::remove(command.begin(), command.end(), '&'), command.end());
    const std::string name = app.Phrase(1002);
    SetWindowText(command + " " + name);
    // %02i pads the minor version to two digits, so major 3 and minor 5 show as V3.05.
    SetDlgItemText(IDC_ABOUT_TEXT, name + Format(" - V%i.%02i\n\n", kProgramVersionMajor, kProgramVersionMinor) +
                                       Format("Build: %s, %s\n\n", __DATE__, __TIME__) + app.Phrase(1004));
    return true;
}
