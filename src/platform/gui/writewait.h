// The wait a save shows while a pipe or device takes its bytes slowly: from kShownAfterMs on,
// how far the reader has come and a Cancel button, so that no save holds the window without
// a way out. Application-modal, so that the events it lets in reach no other window's input.
#pragma once

#include <memory>
#include <string>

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
    void Ended() override;

    // The wait shown now, null when none is (tests).
    QProgressDialog* Shown() const { return m_pDialog.get(); }

private:
    IWriteWait* m_pPrevious;
    std::unique_ptr<QProgressDialog> m_pDialog;
};
