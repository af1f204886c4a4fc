// A slider that reports a new position once the user is done with it: when the handle is
// released, after a click on the groove or a key step, never while dragging and never when
// the program sets the value. In continuous mode every user movement is reported, each step
// of a drag included (still never a value the program sets).
#pragma once

#include <QSlider>

#include <functional>

class TrackBar : public QSlider {
public:
    explicit TrackBar(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    void SetOnCommit(std::function<void(int position)> onCommit) { m_OnCommit = std::move(onCommit); }
    void SetContinuous(bool continuous) { m_bContinuous = continuous; }
    bool IsContinuous() const { return m_bContinuous; }
    // Ends a drag in progress without reporting it; the rest of the drag moves nothing. The
    // value it was dragged over belonged to what the bar showed before the program sets it anew.
    void CancelDrag();

private:
    void Commit();

    std::function<void(int)> m_OnCommit;
    bool m_bUserAction = false;
    bool m_bContinuous = false;
    int m_LastReported = 0;
    bool m_bReported = false;
    bool m_bCancelling = false;
};
