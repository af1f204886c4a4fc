// The new-model dialog: the user picks the receiver and the transmitter type of a new model.
#pragma once

#include <memory>

#include "app/layout.h"
#include "platform/gui/dialogbase.h"

class QComboBox;

constexpr int IDC_NEWMODEL_RX_LABEL = 1001;
constexpr int IDC_NEWMODEL_TX_LABEL = 1002;
constexpr int IDC_NEWMODEL_RX_TYPE = 1067;
constexpr int IDC_NEWMODEL_TX_TYPE = 1068;

class CNewModel : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 171;

    explicit CNewModel(QWidget* parent = nullptr);
    ~CNewModel() override;

    void LoadLayout();
    void UpdateLanguageData();
    void SaveWindowPlacement();

    // Rows of the receiver and transmitter type tables; set by OK.
    int m_nRxType = 0;
    int m_nTxType = 0;
    std::unique_ptr<CLayout> m_pLayout;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void EnableOk();

    QComboBox* m_RxTypeCombo = nullptr;
    QComboBox* m_TxTypeCombo = nullptr;
};
