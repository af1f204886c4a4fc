/*
 * Carries numbered messages with two parameters to a QObject as posted Qt events, and routes them
 * through a window's handler table. The sink's mutex orders posts against Detach, so a racing post
 * is queued or dropped.
 */
#include "platform/gui/windowmessage.h"

#include <QCoreApplication>

QEvent::Type WindowMessageEvent::EventType() {
    // Registered once, on the first call; every message event shares this type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool MessageMap::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) const {
    auto it = m_Handlers.find(message);
    if (it == m_Handlers.end()) return false;
    intptr_t r = it->second(wParam, lParam);
    // The handler's result is passed back only when the caller asked for it.
    if (result) *result = r;
    return true;
}

void PostWindowMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // A null target drops the message; the queue takes ownership of the event.
    if (target) QCoreApplication::postEvent(target, new WindowMessageEvent(message, wParam, lParam));
}

void WindowNotifySink::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> hold(m_Lock);
    PostWindowMessage(m_pTarget, message, wParam, lParam);
}

void WindowNotifySink::Detach() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_pTarget = nullptr;
}
