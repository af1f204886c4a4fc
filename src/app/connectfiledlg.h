// The connect-file dialog: a connected receiver's settings differ from the open model, and
// the user chooses which wins. It ends only through its three buttons.
#pragma once

#include <cstdint>

#include "platform/gui/dialogbase.h"

constexpr int IDC_CONNECTFILE_TAKE_DEVICE = 1046;
constexpr int IDC_CONNECTFILE_KEEP_MODEL = 1044;
constexpr int IDC_CONNECTFILE_SAVE_THEN_TAKE = 1045;
constexpr int IDC_CONNECTFILE_TEXT = 1133;
constexpr int IDC_CONNECTFILE_ICON = 1134;

class CConnectFileDialog : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 158;

    // About the receiver that tells this serial (0: none).
    explicit CConnectFileDialog(int64_t serial, QWidget* parent = nullptr);

    // The button pressed: 0 take the device's settings, 1 keep the model, 2 save the model
    // first; -1 while none was.
    int Choice() const { return m_nChoice; }
    // Ends it unanswered: the receiver it asks about is no longer there.
    void End();
    bool Ended() const { return m_bEndedUnanswered; }

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Choose(int choice);
    int64_t m_Serial;
    int m_nChoice = -1;
    bool m_bEndedUnanswered = false;
};
