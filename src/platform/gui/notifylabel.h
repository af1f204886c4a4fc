// A static text that reports double clicks to its page while its notify style is set (the
// pages take the style away while they edit the value in place).
#pragma once

#include <QLabel>

#include <functional>

class NotifyLabel : public QLabel {
public:
    explicit NotifyLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    void SetNotify(bool notify) { m_bNotify = notify; }
    bool Notify() const { return m_bNotify; }
    void SetOnDoubleClick(std::function<void()> handler) { m_OnDoubleClick = std::move(handler); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_bNotify = false;
    std::function<void()> m_OnDoubleClick;
};
