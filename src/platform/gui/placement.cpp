/*
 * Saves a window's normal frame and show state as a binary profile value, and puts the window back
 * from that value on the screens there are now. Saving takes the restored frame even while the
 * window is maximized or minimized, and stores right and bottom as left plus width and top plus
 * height. Restoring parses the bytes and lists each screen's available area with the primary
 * screen first. It hands both, with the window's minimum size, to FitPlacement and applies the
 * frame and the maximized state that come back.
 */
#include "platform/gui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <optional>
#include <vector>

#include "platform/profile.h"
#include "platform/windowplacement.h"

void SaveWindowPlacement(const QWidget& window, const std::string& section, const std::string& entry) {
    WindowPlacement p;
    const bool minimized = window.isMinimized(), maximized = window.isMaximized();
    // Maximized wins when both states are set.
    p.showCmd = maximized ? SW_SHOWMAXIMIZED : minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    if (minimized && (window.windowState() & Qt::WindowMaximized)) p.flags = WPF_RESTORETOMAXIMIZED;
    // While maximized or minimized, geometry() is not the frame the window returns to, so the
    // normal geometry is saved; an invalid one falls back to the current frame.
    QRect normal = (maximized || minimized) ? window.normalGeometry() : window.geometry();
    if (!normal.isValid()) normal = window.geometry();
    p.left = normal.left();
    p.top = normal.top();
    // Right and bottom are exclusive: left 100 and width 800 give right 900, where QRect::right()
    // would give 899.
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    const auto bytes = p.ToBytes();
    AppProfile().WriteProfileBinary(section, entry, bytes.data(), bytes.size());
}

bool RestoreWindowPlacement(QWidget& window, const std::string& section, const std::string& entry) {
    std::vector<uint8_t> bytes;
    // The read's result is not checked; FromBytes decides, and an unparsable value ends the
    // restore with false.
    AppProfile().GetProfileBinary(section, entry, bytes);
    const std::optional<WindowPlacement> stored = WindowPlacement::FromBytes(bytes.data(), bytes.size());
    if (!stored) return false;
    std::vector<PlacementRect> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const auto add = [&](const QScreen* screen) {
        const QRect r = screen->availableGeometry();
        screens.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    };
    // The primary screen goes first; the others follow in Qt's order.
    if (primary) add(primary);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) add(screen);
    const std::optional<FittedPlacement> fitted =
        FitPlacement(*stored, screens, window.minimumWidth(), window.minimumHeight());
    if (!fitted) return false;
    const PlacementRect& f = fitted->frame;
    // Width and height come back from the exclusive edges, the same convention as saving.
    window.setGeometry(f.left, f.top, f.right - f.left, f.bottom - f.top);
    // A minimized state is never restored, only maximized or normal.
    window.setWindowState(fitted->maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    return true;
}
