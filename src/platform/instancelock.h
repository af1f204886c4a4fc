// Only one copy of the program runs at a time: the first copy holds an exclusive flock on a
// lock file in the user's runtime folder. The kernel drops the lock when the process ends,
// also after a crash, so the next start runs normally.
#pragma once

#include <string>

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Unavailable };
    // Acquired when this process now holds the lock at path (or held it already);
    // HeldElsewhere when another process holds it; Unavailable when the lock file cannot be
    // opened (no guard is possible then).
    Result Acquire(const std::string& path);
    void Release();
    bool Held() const { return m_Fd >= 0; }

    // $XDG_RUNTIME_DIR/vorlanta.lock, else vorlanta.lock in a private per-user folder under the
    // temp folder (created with mode 0700; refused when it is not ours).
    static std::string DefaultPath();

private:
    int m_Fd = -1;
};
