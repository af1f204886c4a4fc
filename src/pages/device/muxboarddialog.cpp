#include "pages/device/muxboarddialog.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CMUXBoardDialog::CMUXBoardDialog(QWidget* parent) : CTabDialog(IDD, parent) {}

CMUXBoardDialog::~CMUXBoardDialog() = default;

void CMUXBoardDialog::LoadLayout() { ReplaceLayout("MUXBoard", Items); }
