// The servo-bank voltages dialog: the lower or higher supply voltage per servo bank.
// A member of the servo matrix page, opened modally by one of its buttons.
#pragma once

#include "platform/gui/dialogbase.h"

class CServoVoltage : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 169;

    explicit CServoVoltage(QWidget* parent = nullptr);
    ~CServoVoltage() override;
};
