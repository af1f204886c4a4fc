#include "platform/gui/trackbar.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

TrackBar::TrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    // A user action is reported before the value changes; the change that follows is the
    // user's. A drag is reported once, at the release, unless the bar reports continuously.
    connect(this, &QSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderNoAction) return;
        if (action != QAbstractSlider::SliderMove || m_bContinuous) m_bUserAction = true;
    });
    connect(this, &QSlider::valueChanged, this, [this](int) {
        if (m_bUserAction && (m_bContinuous || !isSliderDown())) Commit();
    });
    connect(this, &QSlider::sliderReleased, this, [this] {
        // In continuous mode the drag's last step has been reported already.
        if (!m_bContinuous || !m_bReported || m_LastReported != value()) Commit();
    });
}

void TrackBar::CancelDrag() {
    if (!isSliderDown()) return;
    m_bCancelling = true;
    // The slider lets go of its handle as at a release, so that the moves and the release the
    // mouse still sends are ignored.
    const QPointF at = mapFromGlobal(QCursor::pos());
    QMouseEvent release(QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(this, &release);
    setSliderDown(false);
    m_bCancelling = false;
    m_bUserAction = false;
}

void TrackBar::Commit() {
    if (m_bCancelling) return;
    m_bUserAction = false;
    m_bReported = true;
    m_LastReported = value();
    if (m_OnCommit) m_OnCommit(value());
}
