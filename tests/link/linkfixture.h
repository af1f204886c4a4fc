// The fixture of the link tests: a simulated device on a pseudo-terminal in a folder of its
// own and a link with shortened time constants.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "link/pccomm.h"
#include "link/usbids.h"
#include "linktestutil.h"
#include "platform/messages.h"
#include "platform/portlocator.h"
#include "simdevice.h"

inline LinkTiming FastTiming() { return sim::FastLinkTiming(); }

// The link's own locator, counting its searches: the worker searches once per cycle, so the
// count tells the tests how many cycles have passed.
class CountingLocator : public PortLocator {
public:
    explicit CountingLocator(std::atomic<size_t>& count) : m_Count(count) {}
    PortSearchResult Find(uint32_t vendorId, const std::array<uint32_t, 3>& productIds) override {
        m_Count.fetch_add(1);
        return m_Inner.Find(vendorId, productIds);
    }

private:
    std::atomic<size_t>& m_Count;
    UsbPortLocator m_Inner{LINK_PORT_ENV};
};

inline bool SameImage(const SetupData& a, const SetupData& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A link to the simulated device, whose port the link finds through LINK_PORT_ENV.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/vorlanta-link-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_Dir = dir;
        const std::string path = m_Dir + "/port";
        // Read by the link's locator when it is built.
        setenv(LINK_PORT_ENV, path.c_str(), 1);
        device = std::make_unique<sim::Device>(path);
    }
    void TearDown() override {
        if (link) link->Stop();
        link.reset();
        device.reset();
        std::filesystem::remove_all(m_Dir);
    }

    void Start(const LinkTiming& timing = FastTiming(), bool plug = true) {
        if (plug) {
            ASSERT_TRUE(device->Plug());
        }
        link = std::make_unique<CPCComm>(timing, std::make_unique<CountingLocator>(m_Searches));
        link->SetNotifyWindow(&sink);
        link->SetDeviceIds(LINK_USB_VID, LINK_USB_PID, 0, 0);
    }

    // Connected, versions and dynamic data of both devices read, and each read told.
    void StartIdentified(const LinkTiming& timing = FastTiming()) {
        Start(timing);
        ASSERT_TRUE(WaitUntil([&] { return link->IsLoaded(0x63) && Told({{0x41, 1}, {0x42, 1}, {0x21, 1}, {0x22, 1}}); }));
    }

    // Every block of both devices read and told (the transmitter's dynamic data a second time,
    // for the receiver), the work copies taken from the device.
    void StartFullyRead(const LinkTiming& timing = FastTiming()) {
        StartIdentified(timing);
        link->RequestRead(true, true);
        ASSERT_TRUE(WaitUntil([&] {
            return link->IsLoaded(0x7F) && Told({{5, 1}, {6, 1}, {9, 1}, {10, 1}, {17, 1}, {18, 1}, {33, 2}});
        }));
        link->RevertEdits(true, true);
    }

    // The window has been told of at least so many reads of each block (by mask): the message
    // follows the block's loaded flag.
    bool Told(std::initializer_list<std::pair<intptr_t, size_t>> reads) const {
        return std::all_of(reads.begin(), reads.end(),
                           [&](const auto& r) { return sink.Count(WM_COMM_EVENT, COMMEVENT_BLOCK_READ, r.first) >= r.second; });
    }

    size_t CountRequests(uint16_t cmd) {
        return device->With([&](sim::State& s) {
            return static_cast<size_t>(std::count_if(s.Requests.begin(), s.Requests.end(),
                                                     [&](const sim::Request& r) { return r.Cmd == cmd; }));
        });
    }

    bool DeviceSetupIs(bool tx, const SetupData& image) {
        return device->With([&](sim::State& s) { return SameImage(tx ? s.Tx.Setup : s.Rx.Setup, image); });
    }

    const std::string& Dir() const { return m_Dir; }
    // Port searches of the link so far: one per worker cycle, connected or not (none while it
    // counts down to opening the port).
    size_t Searches() const { return m_Searches.load(); }
    // Wakes the worker for n more cycles, each begun after the one before: n - 1 of them have
    // run whole when it returns. Connected with nothing to do, the worker runs none of itself.
    bool WaitCycles(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const size_t from = Searches();
            link->RequestRead(false, false);  // asks for nothing, as a window that heard of no change
            if (!WaitUntil([&] { return Searches() > from; })) return false;
        }
        return true;
    }

    std::unique_ptr<sim::Device> device;
    std::unique_ptr<CPCComm> link;
    RecordingSink sink;

private:
    std::string m_Dir;
    std::atomic<size_t> m_Searches{0};
};

