/*
 * Asks a question through AskWhile while a condition holds, and turns the outcome into status
 * notices that name the asking button. A question that ended unanswered posts one notice. A yes
 * given when nothing can act posts another and comes back as IDENDED. Both public entries share
 * Ask: one draws its checks from a DeviceQuestion, the other from the caller's callbacks.
 */
#include "app/askdevice.h"

#include "app/appshell.h"
#include "app/devicequestion.h"
#include "app/statusnotice.h"
#include "app/vorlantaapp.h"
#include "platform/gui/dialogs.h"

namespace {
void Tell(int phrase, int namePhrase, int absentDevice = kNoDeviceAbsent) {
    if (IAppShell* shell = TheApp().Shell())
        shell->ShowStatusNotice(StatusText::Naming(phrase, namePhrase, absentDevice));
}

// Yes given while the device is away: the notice that nothing was done, and the device.
struct Gone {
    int phrase = 0;  // 0 when yes can act now
    int device = kNoDeviceAbsent;
};

int Ask(QWidget* owner, const std::string& text, unsigned flags, const std::function<bool()>& stillAsked,
        const std::function<int()>& endedPhrase, const std::function<Gone()>& goneAtYes, int namePhrase) {
    CVorlantaApp& app = TheApp();
    const int answer = AskWhile(owner, text, app.Phrase(1002), flags, stillAsked);
    if (answer == IDENDED) {
        Tell(endedPhrase(), namePhrase);
        return answer;
    }
    // Only yes and OK go on to the act check; no, cancel and any other answer are returned
    // unchanged.
    if (answer != IDYES && answer != IDOK) return answer;
    // goneAtYes is called only after the dialog has closed, so it judges the device as it is when
    // yes was given.
    if (const Gone gone = goneAtYes(); gone.phrase) {
        Tell(gone.phrase, namePhrase, gone.device);
        return IDENDED;
    }
    return answer;
}
}  // namespace

int AskAboutDevices(QWidget* owner, int textPhrase, unsigned flags, unsigned devices, int namePhrase) {
    CVorlantaApp& app = TheApp();
    DeviceQuestion question;
    question.Open(app, devices);
    // The lambdas capture question by reference, which holds because they run only inside Ask,
    // while question is still alive.
    return Ask(owner, app.Phrase(textPhrase), flags, [&] { return question.StillAsked(app); },
               [&] { return question.EndedPhrase(); },
               [&] { return question.MayAct(app) ? Gone{} : Gone{question.GonePhrase(), question.GoneDevice()}; },
               namePhrase);
}

int AskAbout(QWidget* owner, const std::string& text, unsigned flags, const std::function<bool()>& stillAsked,
             int endedPhrase, const std::function<bool()>& connected, int gonePhrase, int absentDevice,
             int namePhrase) {
    // endedPhrase is copied into its lambda; connected is captured by reference, which is valid
    // because Ask returns before AskAbout does.
    return Ask(owner, text, flags, stillAsked, [endedPhrase] { return endedPhrase; },
               [&connected, gonePhrase, absentDevice] { return connected() ? Gone{} : Gone{gonePhrase, absentDevice}; },
               namePhrase);
}
