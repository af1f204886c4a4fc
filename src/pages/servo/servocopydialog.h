// The servo copy dialog: copies one servo output's settings onto others.
// A member of the servo matrix page, opened modally by one of its buttons.
#pragma once

#include "pages/servo/servosetupdialog.h"

class QComboBox;
class QListWidget;

class CServoCopyDialog : public CServoSetupDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 168;
    static constexpr int IDC_SRC_SERVO = 1067, IDC_DST_SERVOS = 1100, IDC_LABEL = 1139, IDC_LABEL2 = 1140;

    explicit CServoCopyDialog(QWidget* parent = nullptr);
    ~CServoCopyDialog() override;

    void OnSourceChanged();
    void OnDestinationChanged();

    int m_nSourceServo = 0;  // kept between openings
    QComboBox* m_pSource = nullptr;
    QListWidget* m_pDestinations = nullptr;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
};
