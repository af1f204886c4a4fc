// Posted window messages: a message number with two parameters, carried to its window as a
// Qt event and dispatched there by the window's own handler table.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/notifysink.h"

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
        : QEvent(EventType()), m_Message(message), m_WParam(wParam), m_LParam(lParam) {}
    static QEvent::Type EventType();

    uint32_t Message() const { return m_Message; }
    uintptr_t WParam() const { return m_WParam; }
    intptr_t LParam() const { return m_LParam; }

private:
    uint32_t m_Message;
    uintptr_t m_WParam;
    intptr_t m_LParam;
};

// A window's table of message handlers.
class MessageMap {
public:
    using Handler = std::function<intptr_t(uintptr_t wParam, intptr_t lParam)>;

    void On(uint32_t message, Handler handler) { m_Handlers[message] = std::move(handler); }
    bool Has(uint32_t message) const { return m_Handlers.count(message) != 0; }
    // Runs the message's handler; false when the table has none.
    bool Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result = nullptr) const;

private:
    std::unordered_map<uint32_t, Handler> m_Handlers;
};

// Queues the message for target's thread and returns at once; callable from any thread.
void PostWindowMessage(QObject* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

// The sink through which core code and its threads post to one window. The window detaches
// it before it is destroyed; a post that comes later is dropped.
class WindowNotifySink : public NotifySink {
public:
    explicit WindowNotifySink(QObject* target) : m_pTarget(target) {}
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void Detach();

private:
    std::mutex m_Lock;
    QObject* m_pTarget;
};
