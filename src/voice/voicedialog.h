// The voice page: plays the phrases, beeps and numbers of the current language's voice data.
// The main window keeps it without a tab.
#pragma once

#include "app/tabdialog.h"

class CVoiceDialog : public CTabDialog {
public:
    static constexpr int IDD = 219;

    explicit CVoiceDialog(QWidget* parent = nullptr);
    ~CVoiceDialog() override;

    void LoadLayout() override;
};
