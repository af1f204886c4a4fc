// The sum signal dialog: the receiver's sum signal output.
// A member of the servo matrix page, opened modally by one of its buttons.
#pragma once

#include "platform/gui/dialogbase.h"

class CSumServoConfig : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 218;

    explicit CSumServoConfig(QWidget* parent = nullptr);
    ~CSumServoConfig() override;
};
