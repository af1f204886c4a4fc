// The sensor page (tab "sensors").
#pragma once

#include "app/tabdialog.h"

class CSensorDialog : public CTabDialog {
public:
    static constexpr int IDD = 210;

    explicit CSensorDialog(QWidget* parent = nullptr);
    ~CSensorDialog() override;

    void LoadLayout() override;
};
