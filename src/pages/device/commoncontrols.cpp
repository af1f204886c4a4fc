#include "pages/device/commoncontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "platform/gui/trackbar.h"

QWidget* NewCommonControl(CommonControl kind) {
    switch (kind) {
        case CommonControl::Group: return new QGroupBox;
        case CommonControl::Text: return new QLabel;
        case CommonControl::Value: {
            auto* label = new QLabel;
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            return label;
        }
        case CommonControl::Combo: return new QComboBox;
        case CommonControl::Slider: return new TrackBar(Qt::Horizontal);
        case CommonControl::Button: return new QPushButton;
        case CommonControl::Check: return new QCheckBox;
        case CommonControl::Radio: return new QRadioButton;
    }
    return nullptr;
}
