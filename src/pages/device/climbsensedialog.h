// The Climbsense variometer page (tab "climbsense").
#pragma once

#include "app/tabdialog.h"

class CClimbsenseDialog : public CTabDialog {
public:
    static constexpr int IDD = 207;

    explicit CClimbsenseDialog(QWidget* parent = nullptr);
    ~CClimbsenseDialog() override;

    void LoadLayout() override;
};
