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

bool WriteWaitDialog::Waiting(const std::string& target, uint64_t taken, uint64_t total, int waitedMs) {
    // Windows live on the GUI thread only; a short wait needs none.
    if (waitedMs < kShownAfterMs || QThread::currentThread() != qApp->thread()) return true;
    if (!m_pDialog) {
        // A window of its own: the saving window may close meanwhile, and must not take the
        // wait with it.
        m_pDialog = std::make_unique<QProgressDialog>();
        m_pDialog->setWindowTitle(QString::fromStdString(DialogPhrase(1002)));
        m_pDialog->setWindowModality(Qt::ApplicationModal);
        m_pDialog->setAutoReset(false);
        m_pDialog->setAutoClose(false);
        m_pDialog->setMinimumDuration(0);
        m_pDialog->setRange(0, 1000);
    } else if (m_pDialog->wasCanceled()) {
        return false;
    }
    const QString path =
        m_pDialog->fontMetrics().elidedText(QString::fromStdString(target), Qt::ElideMiddle, kPathWidth);
    m_pDialog->setLabelText(QString::fromStdString(Format(DialogPhrase(56106), path.toStdString(), taken, total)));
    m_pDialog->setValue(total ? int(taken * 1000 / total) : 0);
    m_pDialog->show();
    QCoreApplication::processEvents();
    return !m_pDialog->wasCanceled();
}

void WriteWaitDialog::Ended() { m_pDialog.reset(); }
