#include "pages/servo/gyrosetting.h"

CGyrosetting::CGyrosetting(QWidget* parent) : CDialogBase(IDD, parent) {}

CGyrosetting::~CGyrosetting() = default;
