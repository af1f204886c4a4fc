// The servo-bank voltages dialog: the lower or higher supply voltage for each servo bank.
// A member of the servo matrix page, opened modally by one of its buttons.
#pragma once

#include "pages/servo/servosetupdialog.h"

class CServoVoltage : public CServoSetupDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 169;
    // Per bank: title, names, lower radio, higher radio.
    static constexpr int kBankIds[8][4] = {
        {1142, 1143, 1140, 1141}, {1144, 1145, 1146, 1147}, {1156, 1157, 1158, 1159}, {1160, 1161, 1162, 1163},
        {1164, 1165, 1166, 1167}, {1168, 1169, 1170, 1171}, {1172, 1173, 1174, 1175}, {1176, 1177, 1178, 1179},
    };

    explicit CServoVoltage(QWidget* parent = nullptr);
    ~CServoVoltage() override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // The smallest size at which every bank shows its title, names and radios whole.
    void FitBanks();
};
