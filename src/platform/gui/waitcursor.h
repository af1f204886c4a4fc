// The wait cursor while the GUI thread blocks on a device command or a long edit: shown
// while the object lives, nested waits stack.
#pragma once

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // How many wait cursors are shown now (tests).
    static int Depth();
};
