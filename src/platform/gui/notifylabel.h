// A static text that reports double clicks to its page while its notify style is set (the
// pages take the style away while they edit the value in place). Its text is plain; a text
// wider than the label (unless it wraps) is cut with an ellipsis rather than at the label's edge.
#pragma once

#include <QLabel>

#include <functional>

class NotifyLabel : public QLabel {
public:
    explicit NotifyLabel(QWidget* parent = nullptr);

    void SetNotify(bool notify) { m_bNotify = notify; }
    bool Notify() const { return m_bNotify; }
    void SetOnDoubleClick(std::function<void()> handler) { m_OnDoubleClick = std::move(handler); }

    // The text as the label draws it at its present width.
    QString ShownText() const;
    // Where a text too wide is cut: at its end unless set otherwise.
    void SetElideMode(Qt::TextElideMode mode) { m_ElideMode = mode; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;

    bool m_bNotify = false;
    Qt::TextElideMode m_ElideMode = Qt::ElideRight;
    std::function<void()> m_OnDoubleClick;
};
