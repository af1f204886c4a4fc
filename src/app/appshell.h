// What the data model asks of the main window. The shell implements it; tests replace it.
// Every call comes on the GUI thread.
#pragma once

#include <functional>
#include <string>

#include "app/statusnotice.h"

class IAppShell {
public:
    virtual ~IAppShell() = default;
    virtual void SetWindowTitle(const std::string& title) = 0;
    virtual void SetStatusInfo(const std::string& text) = 0;
    // The info pane shows only the start of its text, cut behind an ellipsis.
    virtual bool StatusInfoCut() const = 0;
    virtual void SetStatusError(const std::string& text) = 0;
    // A phrase in the error pane: a language switch shows it in the new language.
    virtual void SetStatusErrorPhrase(int phraseId) = 0;
    // A notice that an edit was lost, in the error pane: the routine texts above do not hide
    // it until the user has had the time to read it (StatusNotices).
    virtual void ShowStatusNotice(const StatusText& notice) = 0;
    // What is wrong now, in the error pane: shown at once, above a notice that holds the pane,
    // and held as a notice is.
    virtual void ShowStatusWarning(const StatusText& warning) = 0;
    // What the warning warned of has ended: it goes, read or not.
    virtual void EndStatusWarning(const StatusText& warning) = 0;
    // The device (AbsentDevice) is connected: the notices that said it was not go.
    virtual void DeviceBack(int device) = 0;
    // The notices that `ends` picks say what is no longer true: they go, shown, waiting or read.
    virtual void EndStatusNotices(const std::function<bool(const StatusText&)>& ends) = 0;
    virtual void SetProgress(int percent) = 0;
};

// Hands an edited block to the device link, which writes it once its write hold has passed.
class ISetupLink {
public:
    virtual ~ISetupLink() = default;
    virtual void WriteSetup(bool rx, const struct SetupData& image) = 0;
    virtual void WriteDynamic(bool rx, const struct DynamicData& data) = 0;
};
