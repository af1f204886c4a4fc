// The program itself, started on a virtual X display with software OpenGL: it opens on the
// navigation page's 3D view, is closed as a window manager closes it, and ends with status 0.
// Built with the sanitizers, the leak check at exit must pass too.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" test_program_exit <path of vorlanta>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "link/usbids.h"
#include "xcbutil.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string g_program;

constexpr int kNavPageTab = 4;  // the main tabs in their default order: servo, Tx, Rx, RF usage, navigation
constexpr auto kWait = std::chrono::seconds(90);  // a sanitized build starts and ends slowly

// The top-level window that process maps, or 0 at the deadline.
xcb_window_t WaitForWindow(xcb_connection_t* c, pid_t process, xcb_atom_t pidAtom, Clock::time_point deadline) {
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            xcb_window_t window = 0;
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(e);
                if (!map->override_redirect) window = map->window;
            }
            std::free(e);
            if (window && XcbWindowPid(c, window, pidAtom) == process) return window;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(c)) return 0;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

// The process has loaded an OpenGL driver: the 3D view made its context.
bool HasGlDriver(pid_t process) {
    std::ifstream in("/proc/" + std::to_string(process) + "/maps");
    std::string line;
    while (std::getline(in, line))
        if (line.find("_dri.so") != std::string::npos) return true;
    return false;
}

// The exit status, or -1 when the process did not end by the deadline (it is then killed).
int WaitForExit(pid_t process, Clock::time_point deadline) {
    int status = 0;
    while (waitpid(process, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(process, SIGKILL);
            waitpid(process, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ProgramExit, AfterThe3dViewEndsWithStatusZero) {
    ASSERT_FALSE(g_program.empty()) << "usage: test_program_exit <path of vorlanta>";
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    ASSERT_FALSE(xcb_connection_has_error(c)) << "no X display: run under xvfb-run";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = XcbAtom(c, "_NET_WM_PID"), protocols = XcbAtom(c, "WM_PROTOCOLS"),
                     deleteWindow = XcbAtom(c, "WM_DELETE_WINDOW");
    xcb_flush(c);

    // A profile of its own that opens the navigation page on its 3D view, and no device.
    char dir[] = "/tmp/vorlanta-exit-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string home(dir);
    fs::create_directories(home + "/config/Kestrova");
    fs::create_directories(home + "/runtime");
    fs::permissions(home + "/runtime", fs::perms::owner_all);
    std::ofstream(home + "/config/Kestrova/TARVO family.ini")
        << "[Setup]\nActiveMainTab=" << kNavPageTab << "\nActiveNavViewTab=1\n";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        setenv(LINK_PORT_ENV, (home + "/no-port").c_str(), 1);
        setenv(MUX_PORT_ENV, (home + "/no-mux-port").c_str(), 1);
        execl(g_program.c_str(), g_program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = Clock::now() + kWait;
    const xcb_window_t window = WaitForWindow(c, child, pidAtom, deadline);
    EXPECT_NE(window, 0u) << "the program showed no window";
    bool glLoaded = false;
    while (window && !(glLoaded = HasGlDriver(child)) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(glLoaded) << "the 3D view made no OpenGL context";

    if (window) {
        XcbSendProtocol(c, window, protocols, deleteWindow, XCB_CURRENT_TIME, 0);
    } else {
        kill(child, SIGTERM);
    }
    EXPECT_EQ(WaitForExit(child, Clock::now() + kWait), 0);
    xcb_disconnect(c);
    fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) g_program = argv[1];
    return RUN_ALL_TESTS();
}
