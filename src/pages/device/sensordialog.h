// The sensor page (tab "sensors"): the receiver's sensor settings in a list of six fixed
// rows, and the Climbsense control channel, which the Climbsense page edits too. Every edit
// goes into the working receiver image and, whole token, into the transmitter's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/tabdialog.h"

class CXListCtrl;
class QComboBox;

constexpr int IDC_SENSOR_CTRLCHANNEL_LABEL = 1119;
constexpr int IDC_SENSOR_CTRLCHANNEL = 1307;
constexpr int IDC_SENSOR_LIST = 1100;

class CSensorDialog : public CTabDialog {
public:
    static constexpr int IDD = 210;

    explicit CSensorDialog(QWidget* parent = nullptr);
    ~CSensorDialog() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override;

    // Shows the control channel and the six rows from the receiver image.
    void FillSensorList();
    intptr_t OnCheckboxClicked(uintptr_t row, intptr_t column);
    intptr_t OnComboSelection(uintptr_t row, intptr_t column);
    intptr_t OnEditEnd(uintptr_t row, intptr_t column);
    void OnCtrlChannelChange();
    void OnHeaderEndTrack();
    intptr_t OnValuesUpdated(uintptr_t, intptr_t) { return 0; }
    void CommitSensorConfig();

    std::vector<std::string> m_Row0Choices, m_Row5Choices, m_Row1Choices, m_Row2Choices, m_Row3Choices;
    CXListCtrl* m_SensorList = nullptr;
    QComboBox* m_CtrlChannel = nullptr;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;

private:
    const std::vector<std::string>& Choices(int row, int column) const;
};

// The long names of the 16 input channels into a combo box, item data the channel; the
// entry of selected is chosen (the first when none fits, unless noneIfMissing).
void FillChannelCombo(QComboBox* box, int selected, bool noneIfMissing);
