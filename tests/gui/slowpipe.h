// A save to a pipe whose reader the test is: the reader takes bytes only when the test says,
// and the save's wait goes step by step on the test's clock, which moves on by kStepMs at each
// step. At each step the test says what happens (bytes taken, a device that goes, a click on
// the wait's Cancel). Nothing depends on how fast the machine is.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProgressDialog>
#include <QPushButton>

#include <chrono>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "platform/filewrite.h"
#include "platform/gui/writewait.h"

class SlowPipe {
public:
    // The smallest pipe the system makes, so that a model file fills it.
    static constexpr int kCapacity = 4096;

    explicit SlowPipe(const std::filesystem::path& where) : path(where.string()) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(::fcntl(m_fd, F_SETPIPE_SZ, kCapacity), kCapacity);
    }
    ~SlowPipe() {
        if (m_fd >= 0) ::close(m_fd);
    }
    SlowPipe(const SlowPipe&) = delete;
    SlowPipe& operator=(const SlowPipe&) = delete;

    // Takes up to n of the bytes waiting in the pipe; returns how many it took.
    size_t Take(size_t n) {
        char buffer[4096];
        size_t got = 0;
        while (got < n) {
            const ssize_t k = ::read(m_fd, buffer, std::min(sizeof buffer, n - got));
            if (k <= 0) break;
            read.append(buffer, size_t(k));
            got += size_t(k);
        }
        return got;
    }
    size_t TakeAll() { return Take(SIZE_MAX); }
    // Fills the pipe as bytes of an earlier writer would, so that a short file waits too.
    void Fill() {
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const std::string bytes(kCapacity, '#');
        const ssize_t n = ::write(writer, bytes.data(), bytes.size());
        ::close(writer);
        ASSERT_GT(n, 0);
        m_Filler += size_t(n);
    }
    // What the program wrote, of what was taken.
    std::string Written() const { return read.substr(std::min(m_Filler, read.size())); }

    const std::string path;
    std::string read;  // every byte taken

private:
    int m_fd = -1;
    size_t m_Filler = 0;
};

// The program's wait for pipes and devices, with the test's steps before each of its own.
class DrivenWait : public IWriteWait {
public:
    static constexpr int kStepMs = 500;
    // Told the file written and the step of its write (1 for the first).
    using Step = std::function<void(const std::string& target, int step)>;

    explicit DrivenWait(Step step) : m_Step(std::move(step)), m_pPrevious(SetWriteWait(this)) {
        SetDeviceWriteTiming({.stalledMs = kStalledWriteMs, .stepMs = 1, .now = [this] { return m_Now; }});
    }
    ~DrivenWait() override {
        SetDeviceWriteTiming({});
        SetWriteWait(m_pPrevious);
    }
    DrivenWait(const DrivenWait&) = delete;
    DrivenWait& operator=(const DrivenWait&) = delete;

    bool Waiting(const std::string& target, uint64_t taken, uint64_t total, int waitedMs) override {
        m_Now += std::chrono::milliseconds(kStepMs);
        ++steps;
        m_Step(target, ++m_WriteStep);
        return m_Window.Waiting(target, taken, total, waitedMs);
    }
    void Ended() override {
        m_WriteStep = 0;
        ++ended;
        m_Window.Ended();
    }

    QProgressDialog* Shown() const { return m_Window.Shown(); }
    // A click on the shown wait's Cancel, as the user's.
    void ClickCancel() {
        ASSERT_NE(Shown(), nullptr);
        auto* cancel = Shown()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    }

    int steps = 0;  // of all writes
    int ended = 0;

private:
    Step m_Step;
    WriteWaitDialog m_Window;  // made first: its own place as the wait is then taken by this one
    IWriteWait* m_pPrevious;
    std::chrono::steady_clock::time_point m_Now{};
    int m_WriteStep = 0;
};
