// The platform pieces the link stands on: port locator, serial port, auto-reset event.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "linktestutil.h"
#include "platform/autoresetevent.h"
#include "platform/portlocator.h"
#include "platform/serialport.h"

namespace fs = std::filesystem;

namespace {

// Builds a private tree under /tmp shaped like sysfs, with class/tty entries and USB device
// folders, and points the locator at it. Each test starts empty, and TearDown deletes the tree.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array; if it fails,
        // ASSERT ends SetUp before root is used.
        char dir[] = "/tmp/vorlanta-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        fs::create_directories(root / "class/tty");
    }
    void TearDown() override { fs::remove_all(root); }

    // A terminal whose device node sits in a USB interface below a device with these ids.
    void AddUsbTty(const std::string& name, const std::string& vid, const std::string& pid) {
        // The id files go in the USB device folder, one level above the interface folder that the
        // tty's device link names; a match found here shows the locator reads the ids from that
        // parent.
        const fs::path usb = root / "devices/usb1" / ("1-" + name);
        const fs::path iface = usb / ("1-" + name + ":1.0");
        fs::create_directories(iface);
        std::ofstream(usb / "idVendor") << vid << "\n";
        std::ofstream(usb / "idProduct") << pid << "\n";
        fs::create_directories(root / "class/tty" / name);
        fs::create_directory_symlink(iface, root / "class/tty" / name / "device");
    }
    // A terminal with no device link, standing for a port with no USB parent; the first test
    // expects it to be passed over.
    void AddPlainTty(const std::string& name) { fs::create_directories(root / "class/tty" / name); }

    // Each call builds a new locator, so nothing is cached between calls; the null first argument
    // gives no environment-variable override.
    PortSearchResult Find(uint32_t vid, std::array<uint32_t, 3> pids) {
        UsbPortLocator locator(nullptr, (root / "class/tty").string(), "/dev");
        return locator.Find(vid, pids);
    }

    fs::path root;
};

// The expected results show that ids are read as hex without regard to case ("7a10" matches
// 0x7A10), that the vendor must match as well (ttyUSB0 is left out), and that a product id in any
// of the three slots counts.
TEST_F(FakeSysfs, FindsTheOneTerminalWithTheIds) {
    AddPlainTty("ttyS0");
    AddUsbTty("ttyACM0", "1209", "7a10");
    AddUsbTty("ttyUSB0", "0403", "7A10");
    const auto result = Find(0x1209, {0x7A10, 0, 0});
    EXPECT_EQ(result.Status, PortSearch::Found);
    EXPECT_EQ(result.Path, "/dev/ttyACM0");
    EXPECT_EQ(Find(0x1209, {0x0001, 0x7A10, 0}).Status, PortSearch::Found);
}

// A second terminal with the same ids makes the result Ambiguous instead of picking one.
TEST_F(FakeSysfs, TwoMatchesAreAmbiguousNoneIsNone) {
    AddUsbTty("ttyACM0", "1209", "7A10");
    EXPECT_EQ(Find(0x1209, {0x7A11, 0, 0}).Status, PortSearch::None);
    AddUsbTty("ttyACM1", "1209", "7A10");
    EXPECT_EQ(Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::Ambiguous);
}

// Unused slots of the product array are zero, so a device reporting 0000 must not match them.
TEST_F(FakeSysfs, AProductIdOfZeroMatchesNothing) {
    AddUsbTty("ttyACM0", "1209", "0000");
    EXPECT_EQ(Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::None);
}

TEST_F(FakeSysfs, SysfsIsWalkedAgainOnlyWhenTheDeviceFolderChanges) {
    const fs::path dev = root / "dev";
    fs::create_directories(dev);
    UsbPortLocator locator(nullptr, (root / "class/tty").string(), dev.string());
    // For returns one shared watch per folder, so every locator on the same device folder uses a
    // single watch.
    EXPECT_EQ(TtyChangeWatch::For(dev.string()), TtyChangeWatch::For(dev.string()));  // one watch, shared
    ASSERT_TRUE(TtyChangeWatch::For(dev.string())->IsWatching());

    EXPECT_EQ(locator.Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::None);
    AddUsbTty("ttyACM0", "1209", "7A10");  // sysfs knows it, the device node is not there yet
    // sysfs changed but the watched device folder did not, so all five calls reuse the cached
    // answer and SearchCount stays at 1.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(locator.Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::None);
    EXPECT_EQ(locator.SearchCount(), 1u);

    // Creating the node changes the watched folder, so the next Find walks sysfs again.
    std::ofstream(dev / "ttyACM0") << "";
    const auto found = locator.Find(0x1209, {0x7A10, 0, 0});
    EXPECT_EQ(found.Status, PortSearch::Found);
    EXPECT_EQ(found.Path, (dev / "ttyACM0").string());
    EXPECT_EQ(locator.Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::Found);
    EXPECT_EQ(locator.SearchCount(), 2u);
    // Another query is searched for at once.
    EXPECT_EQ(locator.Find(0x1209, {0x7A11, 0, 0}).Status, PortSearch::None);
    EXPECT_EQ(locator.SearchCount(), 3u);

    // The node is removed together with the sysfs entry; the change to the device folder makes the
    // next Find walk sysfs again and report None.
    fs::remove_all(root / "class/tty/ttyACM0");
    fs::remove(dev / "ttyACM0");
    EXPECT_EQ(locator.Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::None);
}

// The device folder does not exist, so no watch is possible and a cached answer expires by time.
// The injected clock traces this: the walk at 5000 caches None, at 5000 + kUnwatchedSearchMs − 1
// the cache is still used, and one millisecond later a second walk finds the new terminal.
TEST_F(FakeSysfs, WithoutAWatchSysfsIsWalkedAtMostOnceASecond) {
    uint64_t now = 5000;
    UsbPortLocator locator(nullptr, (root / "class/tty").string(), (root / "no-such-dev").string(), [&] { return now; });
    EXPECT_EQ(locator.Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::None);
    AddUsbTty("ttyACM0", "1209", "7A10");
    now += UsbPortLocator::kUnwatchedSearchMs - 1;
    EXPECT_EQ(locator.Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::None);
    now += 1;
    EXPECT_EQ(locator.Find(0x1209, {0x7A10, 0, 0}).Status, PortSearch::Found);
    EXPECT_EQ(locator.SearchCount(), 2u);
}

// Here the port comes only from the variable, since the sysfs path does not exist. The expected
// results show that a path naming no file gives None and the same path gives Found once the file
// exists.
TEST(UsbPortLocator, TheEnvironmentVariableNamesThePort) {
    char dir[] = "/tmp/vorlanta-env-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/port";
    setenv("VORLANTA_TEST_LOCATOR_PORT", path.c_str(), 1);
    UsbPortLocator locator("VORLANTA_TEST_LOCATOR_PORT", "/nonexistent");
    EXPECT_EQ(locator.Find(1, {1, 0, 0}).Status, PortSearch::None);
    std::ofstream(path) << "";
    const auto found = locator.Find(1, {1, 0, 0});
    EXPECT_EQ(found.Status, PortSearch::Found);
    EXPECT_EQ(found.Path, path);
    unsetenv("VORLANTA_TEST_LOCATOR_PORT");
    fs::remove_all(dir);
}

// A pseudo-terminal left in its default (cooked, echoing) mode: the port must make it raw.
struct Pty {
    // posix_openpt, grantpt and unlockpt must run in this order before the slave named by ptsname
    // can be opened; the test plays the device side on master.
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        name = ptsname(master);
    }
    ~Pty() {
        // A test that closes master early sets it to -1 so that the destructor does not close it
        // again.
        if (master >= 0) close(master);
    }
    int master;
    std::string name;
};

// Sends all 256 byte values in both directions to show that the port puts the pty into raw mode.
// The failing second Open shows the first open is exclusive until Close.
TEST(PosixSerialPort, MovesEveryByteValueUnchangedAndOpensOnlyOnce) {
    Pty pty;
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(pty.name));
    PosixSerialPort second;
    EXPECT_FALSE(second.Open(pty.name));

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(write(pty.master, all.data(), all.size()), 256);
    std::vector<uint8_t> got;
    uint8_t buffer[512];
    // A pty may hand over bytes in pieces, so reads repeat; 100 tries of 20 ms bound the wait.
    for (int tries = 0; tries < 100 && got.size() < 256; ++tries) {
        const int n = port.Read(buffer, sizeof buffer, 20);
        ASSERT_GE(n, 0);
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, all);

    EXPECT_EQ(port.Write(all.data(), all.size(), 100), 256u);
    std::vector<uint8_t> back;
    for (int tries = 0; tries < 100 && back.size() < 256; ++tries) {
        pollfd pfd{pty.master, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0) continue;
        const ssize_t n = read(pty.master, buffer, sizeof buffer);
        if (n > 0) back.insert(back.end(), buffer, buffer + n);
    }
    EXPECT_EQ(back, all);
    // In the pty's default mode, bytes written from master would echo back to the port; a
    // zero-byte read here shows echo is off.
    EXPECT_EQ(port.Read(buffer, sizeof buffer, 1), 0);  // nothing echoed

    port.Close();
    EXPECT_TRUE(second.Open(pty.name));
}

TEST(PosixSerialPort, AReadWithoutTimeLimitEndsOnAWakeUp) {
    Pty pty;
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(pty.name));
    uint8_t buffer[16];
    // A wake-up that comes first ends the next read, once.
    port.WakeReader();
    // A wake-up sent before the read ends that read with 0 and is used up; the next zero-timeout
    // read also returns 0 because no bytes are waiting.
    EXPECT_EQ(port.Read(buffer, sizeof buffer, SerialPort::kWaitForever), 0);
    EXPECT_EQ(port.Read(buffer, sizeof buffer, 0), 0);

    // The reader loop sleeps until bytes come, tells of a port that hangs up, and ends when
    // stopped and woken.
    std::atomic<bool> stop{false};
    std::atomic<int> received{0}, failures{0};
    std::thread reader([&] {
        ReadPortUntilStopped(
            port, stop, 10, [&](const uint8_t*, int n) { received += n; }, [&] { ++failures; });
    });
    ASSERT_EQ(write(pty.master, "abc", 3), 3);
    EXPECT_TRUE(WaitUntil([&] { return received == 3; }));
    EXPECT_EQ(failures, 0);
    // Closing master hangs up the slave, and the failure callback is expected to report it.
    close(pty.master);  // unplugged
    pty.master = -1;
    EXPECT_TRUE(WaitUntil([&] { return failures > 0; }));
    // stop is set before the wake-up, so the loop checks stop after its read ends and returns.
    stop = true;
    port.WakeReader();
    reader.join();  // hangs here if the wake-up is lost
}

TEST(AutoResetEvent, OneSetReleasesOneWaitAndStopEndsAWaitAtOnce) {
    AutoResetEvent event;
    event.Set();
    // Set releases exactly one Wait; the second Wait times out. Reset drops a Set that nothing has
    // waited on yet.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(1));
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(1));

    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
        event.Wake();
    });
    // Wake ends a forever-wait once stop is true, and the Wait returns false because no Set
    // occurred.
    EXPECT_FALSE(event.Wait(AutoResetEvent::kWaitForever, &stop));  // hangs if the stop is missed
    stopper.join();

    std::thread setter([&] { event.Set(); });
    // A Set from another thread releases the forever-wait whether it comes before or during the
    // Wait.
    EXPECT_TRUE(event.Wait(AutoResetEvent::kWaitForever));
    setter.join();
}

}  // namespace
