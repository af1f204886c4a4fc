// The voice-data generator: turns a phrase list, an aliases file and 8-bit WAV files into a
// voice file and a C header, loads the result into the voice page's pool and plays test
// phrases, sequences and voice actions on the PC or on the transmitter. Its texts are fixed
// English ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/dialogbase.h"
#include "voice/voicelist.h"

class CPCComm;
class CVoicePool;

constexpr int IDC_VOICEGEN_PARAM = 1000;
constexpr int IDC_VOICEGEN_SELECT_VOC = 1001;
constexpr int IDC_VOICEGEN_SELECT_H = 1002;
constexpr int IDC_VOICEGEN_LIST_PATH = 1003;
constexpr int IDC_VOICEGEN_VOC_PATH = 1004;
constexpr int IDC_VOICEGEN_H_PATH = 1005;
constexpr int IDC_VOICEGEN_LOAD_ALIASES = 1006;
constexpr int IDC_VOICEGEN_ALIASES_PATH = 1007;
constexpr int IDC_VOICEGEN_SEQUENCE = 1009;
constexpr int IDC_VOICEGEN_PHRASE = 1010;
constexpr int IDC_VOICEGEN_ACTION = 1011;
constexpr int IDC_VOICEGEN_PLAY_PHRASE = 1012;
constexpr int IDC_VOICEGEN_PLAY_SEQUENCE = 1013;
constexpr int IDC_VOICEGEN_PLAY_ACTION = 1014;
constexpr int IDC_VOICEGEN_PLAY_ALL_PHRASES = 1015;
constexpr int IDC_VOICEGEN_PLAY_ALL_ACTIONS = 1016;
constexpr int IDC_VOICEGEN_LOAD_SETTINGS = 1128;
constexpr int IDC_VOICEGEN_TEST_PC = 1405;
constexpr int IDC_VOICEGEN_TEST_DEVICE = 1406;

class CGenerateVoiceDataDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 220;

    CGenerateVoiceDataDlg(CVoicePool& pool, CPCComm& comm, QWidget* parent = nullptr);
    ~CGenerateVoiceDataDlg() override;

    void OnLoadAliases();
    void OnLoadSettings();
    void OnSelectVocFile();
    void OnSelectHFile();
    void OnGenerateVoiceFiles();
    void OnQuit();
    void OnPlayPhrase();
    void OnPlaySequence();
    void OnPlayAction();
    void OnPlayAllPhrases();
    void OnPlayAllActions();
    void OnTestTarget();

    // Told after a generation changed the pool, with its voice file and what that now holds.
    void SetOnPoolChanged(std::function<void(const std::string& vocPath, VoiceFileWrite voc)> onChanged) {
        m_OnPoolChanged = std::move(onChanged);
    }

    const VoicePaths& Paths() const { return m_Paths; }
    bool m_bTestOnPC = true;
    // The pause after each action of "Play all actions" on the device.
    int m_nActionPauseMs = 2000;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override { OnGenerateVoiceFiles(); }
    void OnCancel() override { OnQuit(); }

private:
    void ReadAliasFile();
    int32_t ReadParam();
    void EnablePlayButtons();
    void ShowPath(int staticId, const std::string& path);
    void SelectPath(bool save, const char* filter, const char* extension, const char* key, std::string& path,
                    int staticId);

    CVoicePool& m_Pool;
    CPCComm& m_Comm;
    VoiceAliases m_Aliases;
    VoicePaths m_Paths;
    std::function<void(const std::string&, VoiceFileWrite)> m_OnPoolChanged;
};
