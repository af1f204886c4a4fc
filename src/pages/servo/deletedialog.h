// The question before the servo matrix page removes an assignment, with a checkbox that
// stops further questions. The page sets m_bOption, runs DoModal and on OK reads it back.
#pragma once

#include "platform/gui/dialogbase.h"

class CDeleteDialog : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 159;
    static constexpr int IDC_QUESTION = 1135;
    static constexpr int IDC_DONT_ASK = 1106;

    explicit CDeleteDialog(QWidget* parent = nullptr);
    ~CDeleteDialog() override;

    bool m_bOption = false;  // do not ask again

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
};
