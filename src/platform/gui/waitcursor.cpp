/*
 * Shows the wait cursor for each object's lifetime, stacking Qt override cursors so waits nest.
 */
#include "platform/gui/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
// Each constructor adds one, each destructor takes one away.
int g_Depth = 0;
}  // namespace

CWaitCursor::CWaitCursor() {
    ++g_Depth;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CWaitCursor::~CWaitCursor() {
    QGuiApplication::restoreOverrideCursor();
    --g_Depth;
}

int CWaitCursor::Depth() { return g_Depth; }
