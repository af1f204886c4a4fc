#include "pages/device/climbsensedialog.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CClimbsenseDialog::CClimbsenseDialog(QWidget* parent) : CTabDialog(IDD, parent) {}

CClimbsenseDialog::~CClimbsenseDialog() = default;

void CClimbsenseDialog::LoadLayout() { ReplaceLayout("ClimbsenseCfg", Items); }
