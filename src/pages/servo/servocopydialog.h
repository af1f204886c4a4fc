// The servo copy dialog: copies one servo output's settings onto others.
// A member of the servo matrix page, opened modally by one of its buttons.
#pragma once

#include "platform/gui/dialogbase.h"

class CServoCopyDialog : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 168;

    explicit CServoCopyDialog(QWidget* parent = nullptr);
    ~CServoCopyDialog() override;
};
