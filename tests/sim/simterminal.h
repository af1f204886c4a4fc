// The device side of a simulated port: Plug points a symlink at a fresh pseudo-terminal and
// starts a thread that cuts what the link writes into frames with a good sum; Unplug stops it
// and removes the symlink. The simulated devices derive from it and answer the frames.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// Every request that a simulated device has left without a good reply: dropped, unanswered,
// answered corrupt, cut short, with another code or late on purpose, or gone with the port.
// Counted before any reply goes out; the link's test timing watches it, so that a reply wait
// times out only for these.
std::atomic<uint32_t>& LostReplies();

// A new pseudo-terminal, its slave side raw and kept open, behind linkPath (re-pointed in
// one step).
bool OpenLinkedTerminal(const std::string& linkPath, int& master, int& slave);
// Writes all bytes to a non-blocking descriptor, waiting at most half a second for room.
bool WriteAllTo(int fd, const uint8_t* bytes, size_t length);

class Terminal {
public:
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // A new pseudo-terminal behind the symlink. Unplugs first when plugged.
    bool Plug();
    void Unplug();
    bool IsPlugged() const { return m_bPlugged.load(); }
    // When the port last went away: its descriptors closed, the link's side hung up.
    std::chrono::steady_clock::time_point UnpluggedAt() const;
    const std::string& LinkPath() const { return m_LinkPath; }

    // Unsolicited traffic, from any thread.
    bool SendRaw(const uint8_t* bytes, size_t length);

protected:
    // Frames start with 0xEF, carry their whole length (minFrame to maxFrame) at offset 5 and
    // end with the 16-bit sum of the bytes before it.
    Terminal(std::string linkPath, size_t minFrame, size_t maxFrame);
    // The serving thread calls into the derived device: its destructor unplugs first.
    ~Terminal();

    // From the serving thread: as it starts, once a turn, and for every whole frame.
    virtual void Started() {}
    virtual void Tick() {}
    virtual void HandleFrame(int master, const uint8_t* frame, size_t length) = 0;

    // Writes a reply unless the terminal it answers has gone meanwhile.
    void Reply(int master, const std::vector<uint8_t>& bytes);
    // Gone in the middle of a request; from the serving thread, which then stops.
    void Vanish();

private:
    void Serve(int master);
    void CloseDescriptors();

    std::string m_LinkPath;
    size_t m_MinFrame;
    size_t m_MaxFrame;

    mutable std::mutex m_WriteMutex;  // one frame at a time on the wire; guards the descriptors
    int m_Master = -1;
    int m_Slave = -1;  // kept open so that the master never sees a hang-up between connections
    std::thread m_Thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bPlugged{false};
    std::chrono::steady_clock::time_point m_UnpluggedAt;  // under m_WriteMutex
};

}  // namespace sim
