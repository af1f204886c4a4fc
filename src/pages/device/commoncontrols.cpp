/*
 * Builds the shared widget kinds of the device pages' control tables, and keeps each readout's
 * text as the function that makes it, so that a page can show a readout once and later make all of
 * them again.
 */
#include "pages/device/commoncontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "platform/gui/dialogbase.h"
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
    // Reached only for a value outside the enumerators.
    return nullptr;
}

// The text is shown before make is kept; a later Show for the same id replaces the earlier make.
void ReadoutTexts::Show(CDialogBase& page, int id, Make make) {
    page.SetDlgItemText(id, make());
    m_Make[id] = std::move(make);
}

void ReadoutTexts::Clear(CDialogBase& page, int id) {
    page.SetDlgItemText(id, std::string());
    m_Make.erase(id);
}

// The map's order is unspecified, so the readouts are set in no fixed sequence.
void ReadoutTexts::Remake(CDialogBase& page) const {
    for (const auto& [id, make] : m_Make) page.SetDlgItemText(id, make());
}
