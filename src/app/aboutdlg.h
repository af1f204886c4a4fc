// The About box: the program's name, its version, the date and time of the build and a
// translated about text.
#pragma once

#include "platform/gui/dialogbase.h"

constexpr int IDC_ABOUT_TEXT = 1005;
constexpr int IDC_ABOUT_ICON = 1006;

class CAboutDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 100;

    CAboutDlg();

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
};
