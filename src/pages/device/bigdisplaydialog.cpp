#include "pages/device/bigdisplaydialog.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CBigDisplayDialog::CBigDisplayDialog(QWidget* parent) : CTabDialog(IDD, parent) {}

CBigDisplayDialog::~CBigDisplayDialog() = default;

void CBigDisplayDialog::LoadLayout() { ReplaceLayout("BigDisplay", Items); }
