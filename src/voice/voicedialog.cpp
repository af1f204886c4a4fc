#include "voice/voicedialog.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CVoiceDialog::CVoiceDialog(QWidget* parent) : CTabDialog(IDD, parent) {}

CVoiceDialog::~CVoiceDialog() = default;

void CVoiceDialog::LoadLayout() { ReplaceLayout("Voice", Items); }
