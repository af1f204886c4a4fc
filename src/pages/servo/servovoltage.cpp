#include "pages/servo/servovoltage.h"

CServoVoltage::CServoVoltage(QWidget* parent) : CDialogBase(IDD, parent) {}

CServoVoltage::~CServoVoltage() = default;
