// The MUX telemetry board page (tab "muxboard").
#pragma once

#include "app/tabdialog.h"

class CMUXBoardDialog : public CTabDialog {
public:
    static constexpr int IDD = 212;

    explicit CMUXBoardDialog(QWidget* parent = nullptr);
    ~CMUXBoardDialog() override;

    void LoadLayout() override;
};
