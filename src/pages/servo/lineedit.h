// The label editor of the servo matrix page: the name of a servo output or input channel
// with its text and background colours, and a button that restores the default name. The
// page fills the members, runs DoModal and on OK reads them back; nothing else changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/dialogbase.h"

class CLineEdit : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 150;
    static constexpr int IDC_TEXT = 1066;
    static constexpr int IDC_DEFAULT_NAME = 1044;
    static constexpr int IDC_TEXT_COLOUR = 1080;
    static constexpr int IDC_BACKGROUND_COLOUR = 1099;
    static constexpr int kMaxChars = 15;  // as the label record holds

    explicit CLineEdit(QWidget* parent = nullptr);
    ~CLineEdit() override;

    std::string m_strText;
    std::string m_strDefault;
    std::string m_strTitle;
    uint32_t m_TextColor = 0;  // 0x00BBGGRR
    uint32_t m_BkColor = 0;    // 0x00BBGGRR

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnDefaultName();
    void OnTextColour();
    void OnBackgroundColour();
    // The edit shows the label's colours.
    void ApplyColours();
};
