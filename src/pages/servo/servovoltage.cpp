#include "pages/servo/servovoltage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "app/tabdialog.h"
#include "app/vorlantaapp.h"
#include "pages/servo/servomatrixmodel.h"
#include "pages/servo/servosetupdialogsmodel.h"
#include "platform/format.h"
#include "platform/gui/layoutwindows.h"

namespace {
// Names of the layout's controls, bound once for all openings.
struct BankNames {
    std::vector<std::string> names;
    std::vector<LayoutControl> items;
    BankNames() {
        const char* kinds[4] = {"lbl_SrvBnk_%d", "txt_SrvBnk_%d", "rd_SrvBnk_%d_Lo", "rd_SrvBnk_%d_Hi"};
        for (int b = 0; b < 8; ++b)
            for (int k = 0; k < 4; ++k) names.push_back(Format(kinds[k], b + 1));
        for (int b = 0; b < 8; ++b)
            for (int k = 0; k < 4; ++k) items.push_back({names[size_t(b * 4 + k)].c_str(), uint32_t(CServoVoltage::kBankIds[b][k])});
        items.push_back({"bt_OK", IDOK});
        items.push_back({"bt_Cancel", IDCANCEL});
        items.push_back({"", 0});
    }
};
const BankNames& Names() {
    static const BankNames names;
    return names;
}

// What the layout "ServoVoltages" puts around the banks: the inset of the dialog's client
// area, the gaps between cells, a bank frame's padding, its radios' height and the row of buttons.
constexpr int kLayoutInset = 4, kGapX = 6, kGapY = 4;
constexpr int kBankPadX = 8 + 8, kBankPadY = 20 + 8, kRadioHeight = 22, kButtonRow = 28;
}  // namespace

CServoVoltage::CServoVoltage(QWidget* parent)
    : CServoSetupDialog(IDD, "ServoVoltages", "VoltageWindowPos", 400, 200, false, parent) {}

CServoVoltage::~CServoVoltage() = default;

void CServoVoltage::BuildControls() {
    resize(MapDialogRect(0, 0, 320, 200).size());
    for (int b = 0; b < 8; ++b) {
        const int x = 7 + (b % 4) * 76, y = 7 + (b / 4) * 86;
        AddControl(kBankIds[b][0], new QGroupBox, x, y, 72, 82);
        auto* names = AddControl(kBankIds[b][1], new QPlainTextEdit, x + 4, y + 10, 64, 40);
        names->setReadOnly(true);
        // The dialog is never smaller than the names need. A scroll bar shown while the box was
        // still narrow would stay and break the names anew at the width it leaves.
        names->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* group = new QButtonGroup(this);  // each bank's pair on its own
        group->addButton(AddControl(kBankIds[b][2], new QRadioButton, x + 4, y + 54, 64, 10));
        group->addButton(AddControl(kBankIds[b][3], new QRadioButton, x + 4, y + 66, 64, 10));
    }
    AddControl(IDOK, new QPushButton("OK"), 207, 180, 50, 14);
    AddControl(IDCANCEL, new QPushButton("Cancel"), 263, 180, 50, 14);
}

bool CServoVoltage::OnInitDialog() {
    CVorlantaApp& app = TheApp();
    LoadFrame(Names().items.data());
    SetDlgItemText(IDOK, app.Phrase(53001));
    SetDlgItemText(IDCANCEL, app.Phrase(53002));
    const bool other = app.m_RxHardwareFlags.Flags & 1;
    const ServoMatrixModel model(app);
    const uint32_t mask = app.m_RxSetupData.ServoHiLo;
    for (int b = 0; b < 8; ++b) {
        SetDlgItemText(kBankIds[b][2], app.Phrase(other ? 53006 : 53004));
        SetDlgItemText(kBankIds[b][3], app.Phrase(other ? 53007 : 53005));
        SetDlgItemText(kBankIds[b][0], Format(app.Phrase(53003), b + 1));
        // The names come with CR LF between them; the edit breaks lines at LF alone.
        QString names = QString::fromStdString(ServoSetup::BankNames(b, [&](int s) { return model.GetServoName(s, true, true); }));
        SetWindowTextOf(GetDlgItem(kBankIds[b][1]), names.remove(QChar('\r')));
        CheckDlgButton(kBankIds[b][(mask >> b) & 1 ? 3 : 2], true);
    }
    // Arranged once, the controls have the layout's font to be measured in; then the stored
    // placement, kept no smaller than the banks need.
    ArrangeFrame(width(), height());
    FitBanks();
    RestorePlacement();
    SetWindowText(app.Phrase(1009));
    return true;
}

void CServoVoltage::FitBanks() {
    // Four banks side by side in two rows: each as wide as its widest text and as high as its
    // names, whole, and both radios.
    int content = 0, names = 0;
    for (const auto& ids : kBankIds) {
        auto* list = Item<QPlainTextEdit>(ids[1]);
        const QFontMetricsF fm(list->font());
        const int edges = 2 * (list->frameWidth() + int(std::ceil(list->document()->documentMargin())));
        int widest = 0;
        const QStringList lines = list->toPlainText().split(QLatin1Char('\n'));
        for (const QString& line : lines) widest = std::max(widest, int(std::ceil(fm.horizontalAdvance(line))));
        // The edit scrolls unless its last line ends a pixel above the bottom margin.
        names = std::max(names, int(lines.size()) * int(std::ceil(fm.lineSpacing())) + edges + 1);
        content = std::max(content, widest + edges + 1);  // and the cursor's pixel
        for (int k : {2, 3}) content = std::max(content, WidgetLayoutWindow(GetDlgItem(ids[k])).TextWidthNeeded());
        content = std::max(content, WidgetLayoutWindow(GetDlgItem(ids[0])).TextWidthNeeded() - kBankPadX);
    }
    const int bankWidth = content + kBankPadX;
    const int bankHeight = kBankPadY + names + 2 * (kGapY + kRadioHeight);
    FitMinimumSize(2 * kLayoutInset + 4 * bankWidth + 3 * kGapX, 2 * kLayoutInset + 2 * bankHeight + 2 * kGapY + kButtonRow);
}

void CServoVoltage::OnOK() {
    if (EndedWithoutTaking()) return;
    CVorlantaApp& app = TheApp();
    bool high[8];
    for (int b = 0; b < 8; ++b) high[b] = IsDlgButtonChecked(kBankIds[b][3]);
    app.m_RxSetupData.ServoHiLo = ServoSetup::BankMask(high);
    app.OnRxSetupChanged();
    SavePlacement();
    EndDialog(IDOK);
}
