#include "pages/device/sensordialog.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CSensorDialog::CSensorDialog(QWidget* parent) : CTabDialog(IDD, parent) {}

CSensorDialog::~CSensorDialog() = default;

void CSensorDialog::LoadLayout() { ReplaceLayout("Sensor", Items); }
