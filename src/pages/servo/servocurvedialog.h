// The servo curve dialog: everything about one output as driven by one input channel. It is
// a member of the servo matrix page, opened by a right click on an assigned cell.
#pragma once

#include <cstdint>

#include "platform/gui/dialogbase.h"

class CServoCurveDialog : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 134;

    explicit CServoCurveDialog(QWidget* parent = nullptr);
    ~CServoCurveDialog() override;

    // The output (matrix column) and input (matrix row) to edit; called before DoModal.
    void SetServoAndChannel(int output, int channel);
    // A live-status payload with its section at 48 present, while the dialog is open; read
    // during the call only.
    void OnLiveStatus(const uint8_t* payload);

    int m_nOutput = 0;
    int m_nChannel = 0;
    int m_nCurveChannel = 255;
    bool m_bChannelInput = false;    // a channel drives the output (not the fixed value)
    bool m_bFixedValueInput = false; // the fixed value drives the output
    // From the end of the initialisation until OK or Cancel: the page passes live data on.
    bool m_bOpen = false;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};
