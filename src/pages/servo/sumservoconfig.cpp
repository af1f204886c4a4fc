#include "pages/servo/sumservoconfig.h"

CSumServoConfig::CSumServoConfig(QWidget* parent) : CDialogBase(IDD, parent) {}

CSumServoConfig::~CSumServoConfig() = default;
