/*
 * Implements the terminal port on two descriptors: the terminal, opened non-blocking in raw mode,
 * and an eventfd that WakeReader bumps so that the poll in Read or WaitForWake returns early. A
 * wake that arrives before the wait leaves the counter set, so it ends the next wait. Write loops
 * over partial writes and polls for room until one deadline. Without an eventfd, waits end only by
 * timeout.
 */
#include "platform/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/trace.h"

PosixSerialPort::PosixSerialPort() : m_WakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // The port still works without it; only wake-ups are lost.
    if (m_WakeFd < 0) Trace("serial: no wake-up descriptor (errno %d)\n", errno);
}

PosixSerialPort::~PosixSerialPort() {
    Close();
    if (m_WakeFd >= 0) ::close(m_WakeFd);
}

void PosixSerialPort::WakeReader() {
    if (m_WakeFd < 0) return;
    const uint64_t one = 1;
    // Several wakes add up in the counter and one TakeWake clears them all. An eventfd write fails
    // only when the counter is already nonzero, so ignoring the result loses no wake.
    [[maybe_unused]] const ssize_t n = ::write(m_WakeFd, &one, sizeof one);
}

bool PosixSerialPort::TakeWake() {
    uint64_t count = 0;
    return m_WakeFd >= 0 && ::read(m_WakeFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

void PosixSerialPort::WaitForWake(uint32_t timeoutMs) {
    pollfd pfd{m_WakeFd, POLLIN, 0};
    // With no eventfd, poll gets no descriptors and acts as a plain sleep; kWaitForever is clamped
    // to INT32_MAX ms like any large value.
    if (::poll(&pfd, m_WakeFd >= 0 ? 1 : 0, static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX))) > 0) TakeWake();
}

bool PosixSerialPort::Open(const std::string& path) {
    // Closing first keeps a reopen from leaking the old descriptor and lock.
    Close();
    // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK makes read and
    // write return at once, and poll supplies the waiting.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Trace("serial: cannot open %s (errno %d)\n", path.c_str(), errno);
        return false;
    }
    // TIOCEXCL keeps other users out but not root; the lock covers root too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        Trace("serial: %s is in use\n", path.c_str());
        ::close(fd);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        Trace("serial: %s is not a terminal\n", path.c_str());
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    // The protocol is binary: no line discipline, no echo, no translation of any byte.
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem lines and CREAD enables the receiver; VMIN and VTIME of 0 make read
    // return whatever is there.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    m_Fd = fd;
    return true;
}

void PosixSerialPort::Close() {
    if (m_Fd < 0) return;
    // The exclusive mode belongs to the terminal, not to our descriptor: give it back.
    ::ioctl(m_Fd, TIOCNXCL);
    ::flock(m_Fd, LOCK_UN);
    ::close(m_Fd);
    m_Fd = -1;
}

int PosixSerialPort::Read(uint8_t* buffer, size_t capacity, uint32_t timeoutMs) {
    if (m_Fd < 0) return -1;
    pollfd fds[2] = {{m_Fd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
    int timeout = timeoutMs == kWaitForever ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX));
    if (m_WakeFd < 0 && timeout < 0) timeout = 100;  // nothing could wake it: look at the stop flag now and then
    const int ready = ::poll(fds, m_WakeFd >= 0 ? 2 : 1, timeout);
    // An interrupted poll counts as a read with no bytes, and the caller tries again.
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready == 0) return 0;
    // The wake wins when bytes are also ready; the bytes stay for the next Read.
    if (m_WakeFd >= 0 && (fds[1].revents & POLLIN)) {
        TakeWake();
        return 0;
    }
    const pollfd& pfd = fds[0];
    if (pfd.revents & POLLIN) {
        const ssize_t n = ::read(m_Fd, buffer, capacity);
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        // A read of 0 bytes after POLLIN, as on hang-up, counts as failure.
        return -1;
    }
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 0;
}

size_t PosixSerialPort::Write(const uint8_t* data, size_t count, uint32_t timeoutMs) {
    if (m_Fd < 0) return 0;
    using Clock = std::chrono::steady_clock;
    // The timeout covers the whole call: with 0, bytes the driver takes at once go out, and the
    // first EAGAIN ends the call.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_Fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // EAGAIN, EINTR and a zero-byte write fall through to wait for room.
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd pfd{m_Fd, POLLOUT, 0};
        // A poll timeout or error returns the partial count.
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) break;
    }
    return done;
}

void PosixSerialPort::PurgeReceive() {
    if (m_Fd >= 0) ::tcflush(m_Fd, TCIFLUSH);
}

void PosixSerialPort::PurgeAll() {
    // TCIOFLUSH also drops output not yet sent; TCIFLUSH drops only received bytes.
    if (m_Fd >= 0) ::tcflush(m_Fd, TCIOFLUSH);
}

std::unique_ptr<SerialPort> CreateSerialPort() { return std::make_unique<PosixSerialPort>(); }
