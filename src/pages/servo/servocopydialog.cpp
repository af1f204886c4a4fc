#include "pages/servo/servocopydialog.h"

CServoCopyDialog::CServoCopyDialog(QWidget* parent) : CDialogBase(IDD, parent) {}

CServoCopyDialog::~CServoCopyDialog() = default;
