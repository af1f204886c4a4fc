/*
 * Serves the device side of a simulated port. Plug opens a pseudo-terminal behind the link path,
 * stores its descriptors under m_WriteMutex and starts Serve on its own thread. Serve polls the
 * master side, gathers bytes and cuts frames by start byte, length and sum, passing each to the
 * derived device's HandleFrame. SendRaw and Reply take the same mutex, so frames never interleave.
 * Unplug stops and joins the thread before Vanish removes the link and closes the descriptors.
 */
#include "simterminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/bytes.h"

namespace sim {

namespace {

constexpr uint8_t kFrameStart = 0xEF;
// The length field sits at offsets 5 and 6, so 7 bytes must be buffered before it can be read.
constexpr size_t kLengthEnd = 7;  // start, source, destination, command and length

}  // namespace

std::atomic<uint32_t>& LostReplies() {
    static std::atomic<uint32_t> count{0};
    return count;
}

bool OpenLinkedTerminal(const std::string& linkPath, int& masterOut, int& slaveOut) {
    // On any failure, what is already open is closed and the out parameters are left untouched.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0) close(master);
        return false;
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return false;
    }
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        close(master);
        return false;
    }
    // Raw before the link opens it: the protocol is binary and must not be echoed.
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    // Non-blocking, so Serve's read and WriteAllTo see EAGAIN instead of hanging.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    // Point the link's path at the new terminal in one step.
    const std::string temp = linkPath + ".new";
    std::error_code ec;
    // A leftover temporary link would make create_symlink fail, so it goes first.
    std::filesystem::remove(temp, ec);
    std::filesystem::create_symlink(name, temp, ec);
    // The rename replaces linkPath at once: a reader finds either the old terminal or the new one,
    // never no link.
    if (!ec) std::filesystem::rename(temp, linkPath, ec);
    if (ec) {
        close(slave);
        close(master);
        return false;
    }
    masterOut = master;
    slaveOut = slave;
    return true;
}

bool WriteAllTo(int fd, const uint8_t* bytes, size_t length) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    size_t done = 0;
    while (done < length) {
        // Partial writes advance done; EAGAIN, EINTR and a zero-byte write wait up to 10 ms for
        // room, until the 500 ms deadline passes. Any other error returns false at once.
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd pfd{fd, POLLOUT, 0};
        poll(&pfd, 1, 10);
    }
    return true;
}

Terminal::Terminal(std::string linkPath, size_t minFrame, size_t maxFrame)
    : m_LinkPath(std::move(linkPath)), m_MinFrame(minFrame), m_MaxFrame(maxFrame) {}

Terminal::~Terminal() { Unplug(); }

bool Terminal::Plug() {
    // Joins any previous serving thread and closes its terminal before the new one is opened.
    Unplug();
    int master = -1, slave = -1;
    if (!OpenLinkedTerminal(m_LinkPath, master, slave)) return false;
    {
        // Stored as a pair under the mutex, so a SendRaw from another thread sees either no
        // terminal or this one.
        std::lock_guard lock(m_WriteMutex);
        m_Master = master;
        m_Slave = slave;
    }
    m_bStop = false;
    m_bPlugged = true;
    // The thread gets master by value: Reply compares it with m_Master, so replies from a thread
    // whose terminal was replaced are dropped.
    m_Thread = std::thread([this, master] { Serve(master); });
    return true;
}

void Terminal::Unplug() {
    m_bStop = true;
    if (m_Thread.joinable()) m_Thread.join();
    Vanish();
}

// May run on the serving thread, which then sees m_bPlugged false and returns from Serve.
void Terminal::Vanish() {
    std::error_code ec;
    std::filesystem::remove(m_LinkPath, ec);
    CloseDescriptors();
    m_bPlugged = false;
    // A request on its way goes with the port.
    LostReplies().fetch_add(1, std::memory_order_release);
}

std::chrono::steady_clock::time_point Terminal::UnpluggedAt() const {
    std::lock_guard lock(m_WriteMutex);
    return m_UnpluggedAt;
}

void Terminal::CloseDescriptors() {
    std::lock_guard lock(m_WriteMutex);
    if (m_Master >= 0) {
        // Stamped only when a terminal was actually open.
        m_UnpluggedAt = std::chrono::steady_clock::now();
        close(m_Master);
    }
    if (m_Slave >= 0) close(m_Slave);
    m_Master = m_Slave = -1;
}

bool Terminal::SendRaw(const uint8_t* bytes, size_t length) {
    std::lock_guard lock(m_WriteMutex);
    // Returns false when unplugged or when the write fails or times out.
    return m_Master >= 0 && WriteAllTo(m_Master, bytes, length);
}

void Terminal::Reply(int master, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(m_WriteMutex);
    if (m_Master == master) WriteAllTo(master, bytes.data(), bytes.size());
}

void Terminal::Serve(int master) {
    Started();
    std::vector<uint8_t> buffer;
    uint8_t chunk[4096];
    while (!m_bStop) {
        Tick();
        pollfd pfd{master, POLLIN, 0};
        // The 5 ms poll keeps the loop returning to Tick and the stop flag even when nothing
        // arrives.
        if (poll(&pfd, 1, 5) <= 0 || !(pfd.revents & POLLIN)) continue;
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) continue;
        buffer.insert(buffer.end(), chunk, chunk + n);
        // Cut frames: resynchronise on the start byte, check length and sum.
        size_t pos = 0;
        while (true) {
            while (pos < buffer.size() && buffer[pos] != kFrameStart) ++pos;
            if (buffer.size() - pos < kLengthEnd) break;
            const size_t length = GetU16LE(&buffer[pos + 5]);
            // A length out of range means this 0xEF was not a frame start; resynchronise one byte
            // later.
            if (length < m_MinFrame || length > m_MaxFrame) {
                ++pos;
                continue;
            }
            // The frame is not all here yet; keep it for the next read.
            if (buffer.size() - pos < length) break;
            uint32_t sum = 0;
            // Sum of every byte before the last two, cut to 16 bits, compared with the
            // little-endian trailing word.
            for (size_t i = 0; i < length - 2; ++i) sum += buffer[pos + i];
            if (static_cast<uint16_t>(sum) != GetU16LE(&buffer[pos + length - 2])) {
                ++pos;
                continue;
            }
            HandleFrame(master, &buffer[pos], length);
            // HandleFrame may have called Vanish, which closed master; the buffer is no longer
            // needed.
            if (!m_bPlugged) return;  // vanished
            pos += length;
        }
        // Drops consumed frames and noise; a partial frame stays at the front for the next read.
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(pos));
    }
}

}  // namespace sim
