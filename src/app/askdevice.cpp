#include "app/askdevice.h"

#include "app/appshell.h"
#include "app/devicequestion.h"
#include "app/statusnotice.h"
#include "app/vorlantaapp.h"
#include "platform/gui/dialogs.h"

namespace {
int Ask(QWidget* owner, const std::string& text, unsigned flags, const std::function<bool()>& stillAsked,
        const std::function<int()>& endedPhrase, int namePhrase) {
    CVorlantaApp& app = TheApp();
    const int answer = AskWhile(owner, text, app.Phrase(1002), flags, stillAsked);
    if (answer != IDENDED) return answer;
    if (IAppShell* shell = app.Shell()) shell->ShowStatusNotice(StatusText::Naming(endedPhrase(), namePhrase));
    return answer;
}
}  // namespace

int AskAboutDevices(QWidget* owner, int textPhrase, unsigned flags, unsigned devices, int namePhrase) {
    CVorlantaApp& app = TheApp();
    DeviceQuestion question;
    question.Open(app, devices);
    return Ask(owner, app.Phrase(textPhrase), flags, [&] { return question.StillAsked(app); },
               [&] { return question.EndedPhrase(); }, namePhrase);
}

int AskAbout(QWidget* owner, const std::string& text, unsigned flags, const std::function<bool()>& stillAsked,
             int endedPhrase, int namePhrase) {
    return Ask(owner, text, flags, stillAsked, [endedPhrase] { return endedPhrase; }, namePhrase);
}
