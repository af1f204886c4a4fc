#include "platform/gui/trackbar.h"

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

void TrackBar::Commit() {
    m_bUserAction = false;
    m_bReported = true;
    m_LastReported = value();
    if (m_OnCommit) m_OnCommit(value());
}
