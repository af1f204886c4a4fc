// The wait a save shows while a pipe or device takes its bytes slowly: from kShownAfterMs on,
// how far the reader has come and a Cancel button, so that no save holds the window without
// a way out. Application-modal, so that the events it lets in reach no other window's input.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/filewrite.h"

class QProgressDialog;

class WriteWaitDialog : public IWriteWait {
public:
    static constexpr int kShownAfterMs = 1000;

    // Tells every write to a pipe or device to this wait while the object lives.
    WriteWaitDialog();
    ~WriteWaitDialog() override;
    WriteWaitDialog(const WriteWaitDialog&) = delete;
    WriteWaitDialog& operator=(const WriteWaitDialog&) = delete;

    bool Waiting(const std::string& target, uint64_t taken, uint64_t total, int waitedMs) override;
    // The message that may follow a wait that was shown keeps off the place where it was, so
    // that a click meant for its Cancel cannot dismiss the message unseen.
    void Ended() override;

    // The wait shown now, the innermost one; null when none is (tests).
    QProgressDialog* Shown() const;

private:
    IWriteWait* m_pPrevious;
    // A write that starts while the events of another's wait run has a wait of its own, one
    // level deeper: each write's end closes its own wait only.
    std::vector<std::unique_ptr<QProgressDialog>> m_Dialogs;
    size_t m_Depth = 0;  // the waits whose events run now
};
