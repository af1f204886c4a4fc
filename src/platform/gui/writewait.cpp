#include "platform/gui/writewait.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>

#include "platform/format.h"
#include "platform/gui/dialogs.h"

namespace {
// The width the file's path is cut to in the wait's text.
constexpr int kPathWidth = 400;
}  // namespace

WriteWaitDialog::WriteWaitDialog() : m_pPrevious(SetWriteWait(this)) {}

WriteWaitDialog::~WriteWaitDialog() { SetWriteWait(m_pPrevious); }

QProgressDialog* WriteWaitDialog::Shown() const {
    for (auto it = m_Dialogs.rbegin(); it != m_Dialogs.rend(); ++it)
        if (*it) return it->get();
    return nullptr;
}

bool WriteWaitDialog::Waiting(const std::string& target, uint64_t taken, uint64_t total, int waitedMs) {
    // Windows live on the GUI thread only; a short wait needs none.
    if (waitedMs < kShownAfterMs || QThread::currentThread() != qApp->thread()) return true;
    const size_t level = m_Depth;
    if (m_Dialogs.size() <= level) m_Dialogs.resize(level + 1);
    std::unique_ptr<QProgressDialog>& dialog = m_Dialogs[level];
    if (!dialog) {
        // A window of its own: the saving window may close meanwhile, and must not take the
        // wait with it.
        dialog = std::make_unique<QProgressDialog>();
        dialog->setWindowTitle(QString::fromStdString(DialogPhrase(1002)));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->setMinimumDuration(0);
        dialog->setRange(0, 1000);
        KeepNextMessageBoxOff({});
    } else if (dialog->wasCanceled()) {
        return false;
    }
    const QString path =
        dialog->fontMetrics().elidedText(QString::fromStdString(target), Qt::ElideMiddle, kPathWidth);
    dialog->setLabelText(QString::fromStdString(Format(DialogPhrase(56106), path.toStdString(), taken, total)));
    dialog->setValue(total ? int(taken * 1000 / total) : 0);
    dialog->show();
    ++m_Depth;
    QCoreApplication::processEvents();
    --m_Depth;
    // Only this write's end takes its wait away; the events may have ended deeper ones.
    return !m_Dialogs[level] || !m_Dialogs[level]->wasCanceled();
}

void WriteWaitDialog::Ended() {
    if (m_Dialogs.size() <= m_Depth) return;
    std::unique_ptr<QProgressDialog> dialog = std::move(m_Dialogs[m_Depth]);
    m_Dialogs.resize(m_Depth);
    if (dialog && dialog->isVisible()) KeepNextMessageBoxOff(dialog->frameGeometry());
}
