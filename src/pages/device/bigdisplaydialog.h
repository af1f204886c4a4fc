// The big display of three chosen live values (tab "bigdisplay").
#pragma once

#include "app/tabdialog.h"

class CBigDisplayDialog : public CTabDialog {
public:
    static constexpr int IDD = 211;

    explicit CBigDisplayDialog(QWidget* parent = nullptr);
    ~CBigDisplayDialog() override;

    void LoadLayout() override;
};
