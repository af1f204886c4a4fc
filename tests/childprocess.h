// Work run in a child process as the program would run it: with its signal settings, under a
// file-size limit a shell may set, and as an unprivileged user where permissions decide (root
// may write anything). The child's result comes back through a pipe; a signal that ended the
// child is reported instead.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/filewrite.h"

// The user the tests drop to when they run as root.
constexpr uid_t kUnprivilegedUser = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// Makes path the unprivileged user's own when the tests run as root.
inline void GiveToTestUser(const std::string& path) {
    if (RunningAsRoot() && ::lchown(path.c_str(), kUnprivilegedUser, kUnprivilegedUser) != 0) std::abort();
}

struct ChildSetting {
    bool unprivileged = false;  // as kUnprivilegedUser when the tests run as root
    rlim_t fileSizeLimit = RLIM_INFINITY;
    int closeFd = -1;  // a descriptor of the parent's that the child must not hold
};

template <typename T>
struct ChildEnd {
    std::optional<T> value;  // none when the child ended without a result
    int signal = 0;          // the signal that ended the child
};

// Runs work in a child with the program's signal settings; meanwhile runs in the parent while
// the child works.
template <typename T>
ChildEnd<T> RunAsProgram(const ChildSetting& setting, const std::function<T()>& work,
                         const std::function<void()>& meanwhile = {}) {
    static_assert(std::is_trivially_copyable_v<T>);
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (setting.closeFd >= 0) ::close(setting.closeFd);
        // Ends a child that would hang on a blocked write; never reached by one that works.
        ::alarm(300);
        LetWritesFailInsteadOfSignals();
        if (setting.unprivileged && RunningAsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedUser) != 0 || ::setuid(kUnprivilegedUser) != 0))
            ::_exit(2);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = setting.fileSizeLimit;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        const T value = work();
        ::write(fds[1], &value, sizeof value) == ssize_t(sizeof value) ? ::_exit(0) : ::_exit(4);
    }
    ::close(fds[1]);
    ChildEnd<T> end;
    if (pid < 0) {
        ::close(fds[0]);
        return end;
    }
    if (meanwhile) meanwhile();
    T value;
    size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = ::read(fds[0], reinterpret_cast<char*>(&value) + got, sizeof value - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    if (got == sizeof value && WIFEXITED(status) && WEXITSTATUS(status) == 0) end.value = value;
    return end;
}

// Where a test whose child drops to the unprivileged user makes its folder: the temporary
// folder, unless that child cannot reach it (root's private TMPDIR, mode 0700), then the
// system's shared one.
inline std::filesystem::path TempFolderForChild() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        if (!RunningAsRoot()) return temp;
        for (const std::filesystem::path& candidate :
             {temp, std::filesystem::path("/tmp"), std::filesystem::path("/dev/shm")}) {
            const ChildEnd<bool> reached = RunAsProgram<bool>(
                {.unprivileged = true}, [&] { return ::access(candidate.c_str(), X_OK) == 0; });
            if (reached.value.value_or(false)) return candidate;
        }
        return temp;
    }();
    return folder;
}
