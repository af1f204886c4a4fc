// Every modal window the program opens goes through one of these helpers: message boxes,
// modal dialogs, file and colour dialogs and popup menus. While a DialogScript is active
// (tests), no window is shown and nothing blocks: each helper takes the next queued answer,
// or its default answer when none is queued, and the script records what was asked.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogtypes.h"

class QDialog;
class QMenu;
class QMessageBox;
class QPoint;
class QRect;
class QWidget;

struct MessageBoxRecord {
    std::string text, caption;
    unsigned flags = 0;
    int answer = 0;
    // The box counts as open: its answer is being given, and the program has not ended it.
    bool open = false;
};

struct FileDialogRecord {
    bool save = false;
    std::string title, filter, initialPath;
    // The name a save dialog asked whether to replace, as the user confirmed it; empty when
    // it asked nothing.
    std::string replaceAsked;
};

class DialogScript {
public:
    using ModalHandler = std::function<int(QDialog&)>;

    // Becomes the active script; the previous one is active again after destruction.
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    static DialogScript* Active();

    // Answers, each taken once, in the order queued.
    void AnswerMessageBox(int answer) {
        m_MessageBoxAnswers.push_back([answer] { return answer; });
    }
    // Runs while the message box counts as open (it may let events in); returns the answer.
    void AnswerMessageBox(std::function<int()> handler) { m_MessageBoxAnswers.push_back(std::move(handler)); }
    // Runs with the modal dialog after its initialisation; returns the end code unless the
    // handler ends the dialog itself.
    void AnswerModal(ModalHandler handler) { m_ModalHandlers.push_back(std::move(handler)); }
    // The name typed and, for saving, the filter chosen (the dialog starts with the first). A
    // saved name that exists, once it has its extension, is confirmed in the replace question.
    void AnswerFileName(std::optional<std::string> path, int filter = 0) {
        m_FileAnswers.push_back({std::move(path), filter});
    }
    void AnswerColor(std::optional<uint32_t> colour) { m_ColorAnswers.push_back(colour); }
    void AnswerPopupMenu(uint32_t command) { m_PopupAnswers.push_back(command); }
    // Forgets every answer not yet taken.
    void DropAnswers();
    // The next message box answer queued, none when none is (for the helpers below).
    std::function<int()> TakeMessageBoxAnswer();

    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<std::string> modalDialogs;  // class name of each modal dialog run
    std::vector<FileDialogRecord> fileDialogs;
    int colorDialogs = 0;
    int popupMenus = 0;

private:
    friend int RunModalDialog(QDialog&);
    friend std::optional<std::string> AskFileName(QWidget*, bool, const std::string&, const std::string&,
                                                  const std::string&, const std::string&);
    friend std::optional<uint32_t> AskColor(QWidget*, uint32_t);
    friend uint32_t TrackPopupMenu(QMenu&, const QPoint&);

    DialogScript* m_pPrevious;
    std::deque<std::function<int()>> m_MessageBoxAnswers;
    std::deque<ModalHandler> m_ModalHandlers;
    std::deque<std::pair<std::optional<std::string>, int>> m_FileAnswers;
    std::deque<std::optional<uint32_t>> m_ColorAnswers;
    std::deque<uint32_t> m_PopupAnswers;
};

// While it lives, no script is active and the helpers show real windows (a test that drives
// them as a user does); the script before it is active again afterwards.
class UnscriptedDialogs {
public:
    UnscriptedDialogs();
    ~UnscriptedDialogs();
    UnscriptedDialogs(const UnscriptedDialogs&) = delete;
    UnscriptedDialogs& operator=(const UnscriptedDialogs&) = delete;

private:
    DialogScript* m_pPaused;
};

// A message box with MB_* buttons and icon; returns IDOK, IDCANCEL, IDYES or IDNO. Without
// an owner the box stands alone. Unscripted default: the "no" answer of its buttons (IDOK for
// MB_OK, IDCANCEL for OK/Cancel and Yes/No/Cancel, IDNO for Yes/No).
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);
// The box ShowMessageBox shows, not yet shown.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                            unsigned flags);

// The next message box shown keeps off area (global, the frame of a wait that has just gone):
// a click meant for that window cannot land on the box. An empty area forgets it.
void KeepNextMessageBoxOff(const QRect& area);

// Qt's own texts (the standard buttons, the file dialog) in the language of an ISO 639-1 code,
// from the translations installed with Qt; English, Qt's own, for "en", an empty code, or
// (false) when none are installed for that language.
bool LoadPlatformTranslations(const std::string& languageCode);

// A message box whose answer acts on something that may go while it is open (a device): it
// ends unanswered, returning IDENDED, once stillAsked says no at a call of
// EndQuestionsNoLongerAsked. Otherwise as ShowMessageBox.
int AskWhile(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags,
             std::function<bool()> stillAsked);
// Ends each open question of AskWhile whose stillAsked says no; called whenever what they ask
// about may have changed.
void EndQuestionsNoLongerAsked();

// Runs an initialised dialog modally; returns its end code. Unscripted default: IDCANCEL.
int RunModalDialog(QDialog& dialog);

// The program's phrases for the texts the helpers add to Qt's own windows (the save dialog's
// note on a name too long, the wait for a slow pipe or device); none: those texts stay empty.
void SetDialogPhrases(std::function<std::string(int)> phrase);
std::string DialogPhrase(int id);

// A file dialog with a "Description|patterns||" filter; the chosen path, or none when the
// user cancels. For saving, a name without extension gets the chosen filter's extension, or
// defaultExtension (without the dot) when that filter names none, before the dialog asks
// whether to replace the file of that name: the name returned is the one the user confirmed.
// A name too long for its folder once it has its extension greys Save, and a note says why.
// Unscripted default: cancelled.
std::optional<std::string> AskFileName(QWidget* owner, bool save, const std::string& title, const std::string& filter,
                                       const std::string& initialPath, const std::string& defaultExtension = "");

// The colour dialog; colours as 0x00BBGGRR. Unscripted default: cancelled.
std::optional<uint32_t> AskColor(QWidget* owner, uint32_t initial);

// Shows a popup menu and returns the command id of the chosen item, 0 when none is chosen.
// Unscripted default: 0.
uint32_t TrackPopupMenu(QMenu& menu, const QPoint& globalPos);
