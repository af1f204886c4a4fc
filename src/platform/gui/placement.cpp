#include "platform/gui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/profile.h"
#include "platform/windowplacement.h"

void SaveWindowPlacement(const QWidget& window, const std::string& section, const std::string& entry) {
    WindowPlacement p;
    const bool minimized = window.isMinimized(), maximized = window.isMaximized();
    p.showCmd = maximized ? SW_SHOWMAXIMIZED : minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    if (minimized && (window.windowState() & Qt::WindowMaximized)) p.flags = WPF_RESTORETOMAXIMIZED;
    QRect normal = (maximized || minimized) ? window.normalGeometry() : window.geometry();
    if (!normal.isValid()) normal = window.geometry();
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    const auto bytes = p.ToBytes();
    AppProfile().WriteProfileBinary(section, entry, bytes.data(), bytes.size());
}

bool RestoreWindowPlacement(QWidget& window, const std::string& section, const std::string& entry) {
    std::vector<uint8_t> bytes;
    AppProfile().GetProfileBinary(section, entry, bytes);
    std::optional<WindowPlacement> p = WindowPlacement::FromBytes(bytes.data(), bytes.size());
    if (!p) return false;
    // The edges come from the profile: a frame that cannot be a window (empty, inside out, or
    // beyond what a widget can span) is ignored like a value of the wrong size.
    const auto fits = [](int64_t v) { return v >= -QWIDGETSIZE_MAX && v <= QWIDGETSIZE_MAX; };
    const int64_t width = int64_t(p->right) - p->left, height = int64_t(p->bottom) - p->top;
    if (!fits(p->left) || !fits(p->top) || !fits(p->right) || !fits(p->bottom) || width <= 0 || height <= 0)
        return false;
    QRect normal(p->left, p->top, int(width), int(height));
    bool visible = false;
    for (QScreen* screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(normal);
    if (!visible && QGuiApplication::primaryScreen())
        normal.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    window.setGeometry(normal);
    // A window closed while minimised comes back as it was before (not minimised).
    const bool maximized =
        p->showCmd == SW_SHOWMAXIMIZED || (p->showCmd == SW_SHOWMINIMIZED && (p->flags & WPF_RESTORETOMAXIMIZED));
    window.setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    return true;
}
