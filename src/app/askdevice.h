// Questions whose yes writes to a device, asked so that they end unanswered once what they ask
// about is no longer there: the status bar then says that nothing was written, naming the
// question by the button that asked it. Yes given while the device is away does nothing and
// says so in the same way; the question may wait for it to come back.
#pragma once

#include <functional>
#include <string>

class QWidget;

// About the devices of AskedDevices (devicequestion.h). Returns the answer, or IDENDED.
int AskAboutDevices(QWidget* owner, int textPhrase, unsigned flags, unsigned devices, int namePhrase);

// The same about anything else: stillAsked says whether it is still there, endedPhrase the
// notice (its %s the name) once it is not; connected whether yes can act on it now, gonePhrase
// the notice when it cannot, which ends once absentDevice (AbsentDevice) is back.
int AskAbout(QWidget* owner, const std::string& text, unsigned flags, const std::function<bool()>& stillAsked,
             int endedPhrase, const std::function<bool()>& connected, int gonePhrase, int absentDevice,
             int namePhrase);
