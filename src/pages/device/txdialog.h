// The transmitter page (tab "txbase").
#pragma once

#include "app/tabdialog.h"

class CTxDialog : public CTabDialog {
public:
    static constexpr int IDD = 137;

    explicit CTxDialog(QWidget* parent = nullptr);
    ~CTxDialog() override;

    void LoadLayout() override;
};
