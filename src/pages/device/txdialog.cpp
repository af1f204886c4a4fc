#include "pages/device/txdialog.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CTxDialog::CTxDialog(QWidget* parent) : CTabDialog(IDD, parent) {}

CTxDialog::~CTxDialog() = default;

void CTxDialog::LoadLayout() { ReplaceLayout("TxCfg", Items); }
