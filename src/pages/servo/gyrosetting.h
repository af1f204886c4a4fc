// The gyro settings dialog: the control parameters of the heading-lock gyros.
// A member of the servo matrix page, opened modally by one of its buttons.
#pragma once

#include "platform/gui/dialogbase.h"

class CGyrosetting : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 214;

    explicit CGyrosetting(QWidget* parent = nullptr);
    ~CGyrosetting() override;
};
