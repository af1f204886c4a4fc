// Simulated MUX boards: on a pseudo-terminal of their own, speaking the MUX frame (board
// index twice behind the length), or behind the simulated receiver, where their requests and
// replies travel as frames of the transmitter/receiver link addressed to and from 0x10. On
// their own port they tell their number now and then, which keeps the link from thinking
// them gone.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "setup/devicerecords.h"
#include "setup/setupdata.h"
#include "simdevice.h"
#include "simterminal.h"

namespace sim {

constexpr uint8_t kMux = 0x10;

struct MuxBoard {
    uint16_t Firmware = 0x0104;
    uint16_t Bootloader = 0x0101;
    MuxHardwareInfo Hardware{};
    MuxProductionData Production{};
    SetupData Setup{};
    uint32_t Updates = 0;   // CMD_UPDATE received
    uint32_t Restores = 0;  // CMD_RESTORE_DEFAULTS received
};

struct MuxRequest {
    uint16_t Cmd = 0;
    uint8_t Board = 0;
    std::vector<uint8_t> Data;  // behind the board indexes
    size_t FrameLength = 0;     // the whole request frame
};

struct MuxState {
    std::array<MuxBoard, 4> Boards;
    uint8_t BoardCount = 2;  // as the boards report it
    std::vector<MuxRequest> Requests;
    std::vector<std::pair<uint8_t, uint16_t>> WrittenTokens;  // board and id of every token record received
};

// Boards of type 0x3014 with three digital outputs; every MUX token of each board differs
// from the default image and from the other boards', and each sensor list holds the board's
// own ports.
MuxState DefaultMuxState(uint8_t boardCount = 2);

// What a restore of factory defaults leaves in a board's MUX tokens: the program's default
// image, which is the sensor board's setup, with a sensor list of the board type's own ports
// (a board never lists a value it has no port for).
void RestoreFactorySetup(MuxBoard& board);

// The boards' state, shared by the ways they are reached.
class MuxBus {
public:
    explicit MuxBus(MuxState state = DefaultMuxState()) : m_State(std::move(state)) {}

    template <typename F>
    auto With(F&& f) {
        std::lock_guard lock(m_Mutex);
        return f(m_State);
    }

    // Logs the request and answers it; false: no answer. The reply data goes behind the
    // board indexes.
    bool Answer(const MuxRequest& request, std::vector<uint8_t>& reply);

private:
    std::mutex m_Mutex;
    MuxState m_State;
};

// A whole MUX frame with its checksum.
std::vector<uint8_t> BuildMuxFrame(uint8_t source, uint8_t dest, uint16_t cmd, uint8_t board, const uint8_t* data,
                                   size_t length);

// The boards on a pseudo-terminal of their own.
class MuxDevice : public Terminal {
public:
    MuxDevice(std::string linkPath, std::shared_ptr<MuxBus> bus);
    ~MuxDevice();

    void AddFault(const FaultRule& rule);
    void ClearFaults();
    // How often the board count is sent unasked; 0: never.
    void SetKeepAlive(uint32_t ms) { m_KeepAliveMs = ms; }
    // Runs action once, as the request of this code to this board that follows skip others
    // arrives, before that request is carried out: what the user does at that moment. It runs
    // on the boards' thread, while the link waits for the reply.
    void OnRequest(uint16_t cmd, uint8_t board, uint32_t skip, std::function<void(const MuxRequest&)> action);

    // Unsolicited traffic, from any thread.
    bool SendFrame(uint16_t cmd, uint8_t board, const uint8_t* data, size_t length);

private:
    void HandleFrame(int master, const uint8_t* frame, size_t length) override;
    // The board count, sent unasked as each plug starts and then every m_KeepAliveMs.
    void Started() override;
    void Tick() override;

    std::shared_ptr<MuxBus> m_Bus;
    std::mutex m_FaultMutex;
    std::vector<FaultRule> m_Faults;
    struct RequestAction {
        uint16_t Cmd = 0;
        uint8_t Board = 0;
        uint32_t Skip = 0;
        std::function<void(const MuxRequest&)> Action;
    };
    std::vector<RequestAction> m_RequestActions;  // under m_FaultMutex
    std::atomic<uint32_t> m_KeepAliveMs{100};
    std::chrono::steady_clock::time_point m_NextKeepAlive;  // serving thread only
};

// Puts the boards behind the simulated receiver: they answer while the receiver is present.
void AttachMuxBoards(Device& device, std::shared_ptr<MuxBus> bus);

}  // namespace sim
