// The voice page: owns the program's voice pool and keeps it loaded with the voice-data file
// of the current language; it shows which file that is and whether it was loaded.
#pragma once

#include "app/tabdialog.h"
#include "voice/voicefile.h"
#include "voice/voicepool.h"

constexpr int IDC_VOICE_COMMANDS = 1403;
constexpr int IDC_VOICE_FILE = 1404;
constexpr int IDC_VOICE_LIST = 1409;
constexpr int IDC_VOICE_BUTTON = 1044;
constexpr int IDC_VOICE_FILE_STATE = 1410;  // the path and state inside group 1404

class CVoiceDialog : public CTabDialog {
public:
    static constexpr int IDD = 219;

    explicit CVoiceDialog(QWidget* parent = nullptr);
    ~CVoiceDialog() override;

    void UpdateLanguageData() override;
    void LoadLayout() override;

    const VoiceFileStatus& FileStatus() const { return m_FileStatus; }
    // The generator has loaded the pool, with what it wrote to vocPath, or emptied it.
    void ShowGeneratedPool(const std::string& vocPath, VoiceFileWrite voc);

    CVoicePool m_VoicePool;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;

private:
    void ShowFileStatus();

    VoiceFileStatus m_FileStatus;
};
