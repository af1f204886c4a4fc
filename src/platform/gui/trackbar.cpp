#include "platform/gui/trackbar.h"

TrackBar::TrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    // A user action is reported before the value changes; the change that follows is the
    // user's. A drag is reported once, at the release.
    connect(this, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderNoAction && action != QAbstractSlider::SliderMove) m_bUserAction = true;
    });
    connect(this, &QSlider::valueChanged, this, [this](int) {
        if (m_bUserAction && !isSliderDown()) Commit();
    });
    connect(this, &QSlider::sliderReleased, this, [this] { Commit(); });
}

void TrackBar::Commit() {
    m_bUserAction = false;
    if (m_OnCommit) m_OnCommit(value());
}
