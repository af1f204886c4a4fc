// The servo matrix page offscreen, on a new model of a receiver type with gyros: clicks,
// the label editor, the delete confirmation, the member dialogs, hovering and the drawing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/optionsstore.h"
#include "app/testapp.h"
#include "link/asyncrecords.h"
#include "pages/servo/deletedialog.h"
#include "pages/servo/gyrosetting.h"
#include "pages/servo/lineedit.h"
#include "pages/servo/servocopydialog.h"
#include "pages/servo/servomatrixdialog.h"
#include "pages/servo/servovoltage.h"
#include "pages/servo/sumservoconfig.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/messages.h"
#include "platform/utf.h"

namespace {

const MatrixGeometry kGeometry{4, 100, 8, 2, 4, 80, 8, 2};

std::string Label(const LabelRecord& label) { return Utf16FieldToUtf8(reinterpret_cast<const char*>(&label) + 8, 16); }

// Twelve servos with four slots each, gyro 0 and gyro 2 with a heading-lock input B.
struct ServoPage : ::testing::Test, AppFixtureBase {
    void SetUp() override {
        lang = MakeTestLang("[51003]\n1=Servo label\n2=Servoname\n[51004]\n1=Channel label\n2=Kanalname\n"
                            "[50030]\n1=Input\n2=Eingang\n[50031]\n1=Output\n2=Ausgang\n"
                            "[50103]\n1=Servo %d: click for channel %d\n2=x\n");
        HardwareInfo hw = ReceiverHardware(0xC001, 12, 4, 96);
        hw.GyroTypes[0] = 1;
        hw.GyroTypes[2] = 2;
        hw.ServoVoltageCaps = 1;
        StartApp(hw);
        for (int i = 0; i < kMatrixColours; ++i) app.m_ServoMatrixColors[i] = kColours[i];
        SetTheApp(&app);
        app.ApplyNewModel(4, 0);
        // Both devices count as connected, so that every notification writes to the link.
        app.m_bRxConnected = app.m_bTxConnected = 1;
        page = std::make_unique<CServoMatrixDialog>();
        page->Create(&parent);
        page->m_Geometry = kGeometry;
        page->setGeometry(0, 0, 1100, 700);
        page->Grid()->setGeometry(10, 10, 1013, 600);
        page->m_Model.ComputeCellStates();
        link.writes.clear();
    }
    void TearDown() override {
        page.reset();
        SetTheApp(nullptr);
    }

    void Mouse(QEvent::Type type, int column, int row, Qt::MouseButton button) {
        const QPoint p = page->CellRect(column, row).center();
        const Qt::MouseButtons buttons = type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(p), QPointF(page->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(page.get(), &event);
    }
    void Click(int column, int row) { Mouse(QEvent::MouseButtonPress, column, row, Qt::LeftButton); }
    void RightClick(int column, int row) { Mouse(QEvent::MouseButtonPress, column, row, Qt::RightButton); }
    void Hover(int column, int row) { Mouse(QEvent::MouseMove, column, row, Qt::NoButton); }
    uint32_t Cell(int input, int output) {
        page->m_Model.ComputeCellStates();
        return page->m_Model.m_CellState[input][output];
    }
    int Asked(const char* dialog) const {
        return int(std::count(script.modalDialogs.begin(), script.modalDialogs.end(), dialog));
    }
    // Answers the delete confirmation with the checkbox ticked or not.
    void AnswerConfirmation(bool tick, int end) {
        script.AnswerModal([=](QDialog& d) {
            auto& confirm = static_cast<CDeleteDialog&>(d);
            confirm.CheckDlgButton(CDeleteDialog::IDC_DONT_ASK, tick);
            confirm.Command(uint32_t(end));
            return IDCANCEL;
        });
    }
    const std::vector<std::string> kNotified{"rx setup", "tx setup"};
    static constexpr uint32_t kColours[kMatrixColours] = {0xFFFFFF, 0x00C000, 0xC08000, 0x0000FF, 0x808080,
                                                          0x00FFFF, 0xFF00FF, 0xFF0000, 0x000000, 0xF0F0F0};

    DialogScript script;
    QWidget parent;
    std::unique_ptr<CServoMatrixDialog> page;
};

}  // namespace

TEST_F(ServoPage, LeftClicksFollowTheCellStates) {
    SetupData& d = app.m_RxSetupData;
    // Free: channel 6 joins servo 1 in its second slot.
    ASSERT_EQ(Cell(5, 0), CELL_FREE);
    Click(0, 5);
    EXPECT_EQ(page->m_Model.FindInputSlot(0, 5), 1);
    EXPECT_EQ(link.writes, kNotified);

    // Assigned: removed after the confirmation.
    link.writes.clear();
    AnswerConfirmation(false, IDOK);
    Click(0, 5);
    EXPECT_EQ(Asked("CDeleteDialog"), 1);
    EXPECT_EQ(page->m_Model.FindInputSlot(0, 5), -1);
    EXPECT_EQ(link.writes, kNotified);

    // Blocked: nothing changes, but the notifications run.
    link.writes.clear();
    ASSERT_EQ(Cell(16, 0), CELL_BLOCKED);
    const auto before = std::make_unique<SetupData>(d);
    Click(0, 16);
    EXPECT_EQ(std::memcmp(before.get(), &d, sizeof d), 0);
    EXPECT_EQ(link.writes, kNotified);

    // Failsafe channel and failsafe type never ask.
    Click(38, 13);
    EXPECT_EQ(d.FailsafeChannel, 13);
    EXPECT_EQ(Cell(13, 39), CELL_BLOCKED);
    Click(38, 13);
    EXPECT_EQ(d.FailsafeChannel, 0xFF);
    d.FailSafeType[3] = 0x20;
    Click(39, 3);
    EXPECT_EQ(d.FailSafeType[3], 0x00);
    Click(39, 3);
    EXPECT_EQ(d.FailSafeType[3], 0x40);
    // Gyro 2 input B (column 35) takes a channel.
    Click(35, 14);
    EXPECT_EQ(d.GyroConfig[2].B.Input, 14);
    EXPECT_EQ(Asked("CDeleteDialog"), 1);

    // Inactive: nothing at all.
    link.writes.clear();
    app.m_bRxConnected = app.m_bTxConnected = app.m_bModelOpen = 0;
    Click(0, 7);
    Click(-1, 3);
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(script.modalDialogs.size(), 1u);
}

TEST_F(ServoPage, DeleteConfirmationCancelAndDoNotAskAgain) {
    SetupData& d = app.m_RxSetupData;
    // Cancel changes and notifies nothing, even with the box ticked.
    const auto before = std::make_unique<SetupData>(d);
    AnswerConfirmation(true, IDCANCEL);
    Click(2, 2);
    EXPECT_EQ(std::memcmp(before.get(), &d, sizeof d), 0);
    EXPECT_TRUE(link.writes.empty());
    EXPECT_FALSE(page->m_bNoDeleteConfirm);

    // Ticked with OK: this removal goes ahead and later ones do not ask.
    script.AnswerModal([&](QDialog& dlg) {
        auto& confirm = static_cast<CDeleteDialog&>(dlg);
        EXPECT_FALSE(confirm.IsDlgButtonChecked(CDeleteDialog::IDC_DONT_ASK));
        confirm.CheckDlgButton(CDeleteDialog::IDC_DONT_ASK, true);
        confirm.Command(IDOK);
        return IDCANCEL;
    });
    Click(2, 2);
    EXPECT_EQ(page->m_Model.FindInputSlot(2, 2), -1);
    EXPECT_TRUE(page->m_bNoDeleteConfirm);
    Click(3, 3);
    EXPECT_EQ(page->m_Model.FindInputSlot(3, 3), -1);
    EXPECT_EQ(Asked("CDeleteDialog"), 2);
}

TEST_F(ServoPage, LabelEditorWritesBothImages) {
    // The default name, shown black on white at once, into both images.
    app.m_RxSetupData.Servoname[2].Textcolor = 0x0000FF;
    app.m_RxSetupData.Servoname[2].Backgroundcolor = 0x00FFFF;
    script.AnswerColor(0x123456);
    script.AnswerModal([&](QDialog& d) {
        auto& editor = static_cast<CLineEdit&>(d);
        auto* edit = editor.Item<QLineEdit>(CLineEdit::IDC_TEXT);
        EXPECT_EQ(editor.GetWindowText(), "Servo label");
        EXPECT_EQ(edit->maxLength(), 15);
        EXPECT_EQ(edit->palette().color(QPalette::Base), ColorFromRef(0x00FFFF));
        editor.Command(CLineEdit::IDC_BACKGROUND_COLOUR);
        EXPECT_EQ(edit->palette().color(QPalette::Base), ColorFromRef(0x123456));
        editor.Command(CLineEdit::IDC_DEFAULT_NAME);
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
        editor.Command(IDOK);
        return IDCANCEL;
    });
    Click(2, -1);
    for (const SetupData* image : {&app.m_RxSetupData, &app.m_TxSetupData}) {
        EXPECT_EQ(Label(image->Servoname[2]), "Servo 3");
        EXPECT_EQ(uint32_t{image->Servoname[2].Textcolor}, 0x000000u);
        EXPECT_EQ(uint32_t{image->Servoname[2].Backgroundcolor}, 0xFFFFFFu);
    }
    EXPECT_EQ(link.writes, kNotified);

    // A typed channel name in a chosen text colour; the edit holds 15 characters.
    script.AnswerColor(0x00AA00);
    script.AnswerModal([&](QDialog& d) {
        auto& editor = static_cast<CLineEdit&>(d);
        EXPECT_EQ(editor.GetWindowText(), "Channel label");
        EXPECT_EQ(editor.GetDlgItemText(CLineEdit::IDC_TEXT), "Channel 5");
        editor.Command(CLineEdit::IDC_TEXT_COLOUR);
        // Typed over the selected text: what does not fit is not taken.
        auto* edit = editor.Item<QLineEdit>(CLineEdit::IDC_TEXT);
        edit->selectAll();
        edit->insert(QString("Elevator trim \u00e4\u00f6\u00fc"));
        editor.Command(IDOK);
        return IDCANCEL;
    });
    Click(-1, 4);
    EXPECT_EQ(Label(app.m_TxSetupData.Channelname[4]), "Elevator trim \xc3\xa4");
    EXPECT_EQ(uint32_t{app.m_RxSetupData.Channelname[4].Textcolor}, 0x00AA00u);
    EXPECT_EQ(page->GetChannelName(4, false, true), "Elevator trim \xc3\xa4");

    // Cancel after the default-name button changes nothing.
    const auto before = std::make_unique<SetupData>(app.m_RxSetupData);
    script.AnswerModal([&](QDialog& d) {
        static_cast<CLineEdit&>(d).Command(CLineEdit::IDC_DEFAULT_NAME);
        return IDCANCEL;
    });
    Click(-1, 4);
    EXPECT_EQ(std::memcmp(before.get(), &app.m_RxSetupData, sizeof(SetupData)), 0);
    EXPECT_EQ(Asked("CLineEdit"), 3);
    // Outputs past the servos have no label.
    Click(30, -1);
    EXPECT_EQ(Asked("CLineEdit"), 3);
}

TEST_F(ServoPage, MemberDialogsRestoreTheImageOnCancel) {
    SetupData& d = app.m_RxSetupData;
    // The curve dialog: an edit cancelled is undone (image and dynamic data), OK keeps it;
    // each opening initialises the dialog again.
    int opened = 0;
    auto curveEdit = [&](int end) {
        script.AnswerModal([&, end](QDialog&) {
            ++opened;
            EXPECT_TRUE(page->m_CurveDlg.m_bOpen);
            EXPECT_EQ(page->m_CurveDlg.m_nOutput, 4);
            EXPECT_EQ(page->m_CurveDlg.m_nChannel, 4);
            d.ServoConfig[4].FrameRate = 77;
            app.m_RxDynamicData.FailSafeValues[3] = int16_t(app.m_RxDynamicData.FailSafeValues[3] + 99);
            page->m_CurveDlg.Command(uint32_t(end));
            return IDCANCEL;
        });
    };
    const auto before = std::make_unique<SetupData>(d);
    const DynamicData dynamicBefore = app.m_RxDynamicData;
    curveEdit(IDCANCEL);
    RightClick(4, 4);
    EXPECT_EQ(std::memcmp(before.get(), &d, sizeof d), 0);
    EXPECT_EQ(std::memcmp(&dynamicBefore, &app.m_RxDynamicData, sizeof(DynamicData)), 0);
    EXPECT_EQ(link.writes, (std::vector<std::string>{"rx setup", "rx dynamic"}));
    curveEdit(IDOK);
    RightClick(4, 4);
    EXPECT_EQ(d.ServoConfig[4].FrameRate, 77);
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(page->m_CurveDlg.m_bOpen);

    // The four buttons' dialogs, the same way.
    const struct {
        int button;
        const char* dialog;
    } buttons[] = {{CServoMatrixDialog::IDC_SERVO_COPY, "CServoCopyDialog"},
                   {CServoMatrixDialog::IDC_SERVO_VOLTAGES, "CServoVoltage"},
                   {CServoMatrixDialog::IDC_GYRO_SETTINGS, "CGyrosetting"},
                   {CServoMatrixDialog::IDC_SUM_SIGNAL, "CSumServoConfig"}};
    for (const auto& b : buttons) {
        for (int end : {IDCANCEL, IDOK}) {
            link.writes.clear();
            const uint32_t hiLo = d.ServoHiLo;
            script.AnswerModal([&](QDialog&) {
                d.ServoHiLo = hiLo + 1;
                return end;
            });
            page->Item<QPushButton>(b.button)->click();
            EXPECT_EQ(d.ServoHiLo, end == IDOK ? hiLo + 1 : hiLo) << b.dialog;
            EXPECT_EQ(link.writes, std::vector<std::string>{"rx setup"}) << b.dialog;
        }
        EXPECT_EQ(Asked(b.dialog), 2);
    }
}

// A refill of the pages while a dialog is open over the page: with the setup of the receiver
// it was opened for (a gap, a re-read) it stays and OK takes what was typed; with another
// setup in its place it is withdrawn, takes nothing, puts no snapshot back over that setup,
// and the user is told why, by the dialog's name.
TEST_F(ServoPage, ARefillKeepsTheOpenDialogOnlyForItsOwnReceiver) {
    SetupData& d = app.m_RxSetupData;
    auto typeLabel = [&](const char* text, const std::function<void()>& refill) {
        script.AnswerModal([text, refill](QDialog& dialog) {
            auto& editor = static_cast<CLineEdit&>(dialog);
            auto* edit = editor.Item<QLineEdit>(CLineEdit::IDC_TEXT);
            edit->selectAll();
            edit->insert(text);
            refill();
            editor.Command(IDOK);
            return IDOK;
        });
        Click(2, -1);
    };
    typeLabel("Kept", [&] {
        app.m_bRxConnected = 0;
        page->CancelEdits();
        app.m_bRxConnected = 1;
        page->CancelEdits();
    });
    EXPECT_EQ(Label(d.Servoname[2]), "Kept");
    EXPECT_TRUE(shell.notices.empty());

    const auto before = std::make_unique<SetupData>(d);
    typeLabel("Meant for one", [&] {
        app.m_RxDeviceEpoch = app.m_RxDeviceEpoch + 1;
        page->CancelEdits();
    });
    EXPECT_EQ(std::memcmp(before.get(), &d, sizeof d), 0);
    EXPECT_EQ(shell.notices, std::vector<StatusText>{StatusText::Naming(50055, 51003)});

    // The curve dialog outlives a re-read of its own receiver.
    script.AnswerModal([&](QDialog&) {
        page->CancelEdits();
        EXPECT_TRUE(page->m_CurveDlg.m_bOpen);
        page->m_CurveDlg.Command(IDOK);
        return IDCANCEL;
    });
    RightClick(4, 4);

    // The receiver's own settings taken in place of the setup the dialog was opened on: the
    // curve dialog ends too, and no snapshot is put back over them.
    shell.notices.clear();
    auto replaced = [&](QDialog&) {
        d.ServoHiLo = d.ServoHiLo + 1;
        d.ServoConfig[4].FrameRate = uint8_t(d.ServoConfig[4].FrameRate + 1);
        app.m_RxProductionData.Serial = app.m_RxProductionData.Serial + 1;
        page->CancelEdits();
        return IDCANCEL;
    };
    script.AnswerModal([&](QDialog& dialog) {
        const int result = replaced(dialog);
        EXPECT_FALSE(page->m_CurveDlg.m_bOpen);
        return result;
    });
    RightClick(4, 4);
    script.AnswerModal(replaced);
    page->Item<QPushButton>(CServoMatrixDialog::IDC_SERVO_COPY)->click();
    EXPECT_EQ(d.ServoHiLo, before->ServoHiLo + 2);
    EXPECT_EQ(d.ServoConfig[4].FrameRate, uint8_t(before->ServoConfig[4].FrameRate + 2));
    EXPECT_EQ(Asked("CServoCurveDialog"), 2);
    EXPECT_EQ(Asked("CServoCopyDialog"), 1);
    // The curve dialog's edits were written as they were made: it tells nothing.
    EXPECT_EQ(shell.notices, std::vector<StatusText>{StatusText::Naming(50057, 1008)});
}

// OK while the receiver is away and no model holds the setup: nothing is taken into the image
// or written, and the user is told so by the dialog's name. With a model open the model takes it.
TEST_F(ServoPage, OkWhileTheReceiverIsAwayTakesNothingUnlessAModelHoldsIt) {
    SetupData& d = app.m_RxSetupData;
    const struct {
        const char* dialog;
        int name;
        std::function<void()> open;
        std::function<void(CDialogBase&)> choose;
    } dialogs[] = {
        {"servo copy", 1008, [&] { page->Item<QPushButton>(CServoMatrixDialog::IDC_SERVO_COPY)->click(); },
         [](CDialogBase& dlg) { static_cast<CServoCopyDialog&>(dlg).m_pDestinations->item(3)->setSelected(true); }},
        {"voltages", 1009, [&] { page->Item<QPushButton>(CServoMatrixDialog::IDC_SERVO_VOLTAGES)->click(); },
         [](CDialogBase& dlg) { dlg.CheckDlgButton(CServoVoltage::kBankIds[2][3], true); }},
        {"gyro settings", 1012, [&] { page->Item<QPushButton>(CServoMatrixDialog::IDC_GYRO_SETTINGS)->click(); },
         [](CDialogBase& dlg) {
             auto* edit = dlg.Item<QLineEdit>(CGyrosetting::kIds[CGyrosetting::kGainRows[0]][0]);
             edit->setText("77");
             edit->setModified(true);  // as the user's typing leaves it
             static_cast<CGyrosetting&>(dlg).OnGainEditDone();
         }},
        {"sum signal", 1013, [&] { page->Item<QPushButton>(CServoMatrixDialog::IDC_SUM_SIGNAL)->click(); },
         [](CDialogBase& dlg) { dlg.CheckDlgButton(CSumServoConfig::IDC_12, true); }},
        {"label editor", 51004, [&] { Click(-1, 6); },
         [](CDialogBase& dlg) { dlg.Item<QLineEdit>(CLineEdit::IDC_TEXT)->setText("Flaps"); }},
        {"delete question", 1500, [&] { Click(2, 2); }, [](CDialogBase&) {}},
    };
    page->m_SumDlg.m_nPauseMs = 0;
    app.m_bTxConnected = 0;  // the label's other half waits too
    for (const bool model : {false, true}) {
        for (const auto& dialog : dialogs) {
            SCOPED_TRACE(dialog.dialog);
            SCOPED_TRACE(model);
            app.m_bModelOpen = model ? 1 : 0;
            app.m_bRxConnected = 1;
            const auto before = std::make_unique<SetupData>(d);
            shell.notices.clear();
            link.writes.clear();
            script.AnswerModal([&](QDialog& opened) {
                auto& dlg = static_cast<CDialogBase&>(opened);
                dialog.choose(dlg);
                app.m_bRxConnected = 0;  // a gap: the page hears of it
                page->CancelEdits();
                dlg.Command(IDOK);
                return IDCANCEL;
            });
            dialog.open();
            EXPECT_EQ(std::memcmp(before.get(), &d, sizeof d) == 0, !model);
            EXPECT_TRUE(link.writes.empty());
            // The notice says the receiver is away, and ends when it is back.
            const std::vector<StatusText> notices{StatusText::Naming(50058, dialog.name, kReceiverAbsent)};
            if (model)
                EXPECT_TRUE(shell.notices.empty());
            else
                EXPECT_EQ(shell.notices, notices);
        }
    }
}

TEST_F(ServoPage, RightClicksThatOpenNothing) {
    SetupData& d = app.m_RxSetupData;
    d.FailsafeChannel = 14;
    RightClick(38, 14);  // assigned failsafe channel
    RightClick(39, 2);   // failsafe type
    RightClick(0, 5);    // free
    RightClick(0, -1);   // a header
    app.m_bRxConnected = app.m_bTxConnected = app.m_bModelOpen = 0;
    RightClick(1, 1);    // assigned, but inactive
    EXPECT_TRUE(script.modalDialogs.empty());
    EXPECT_TRUE(link.writes.empty());
}

TEST_F(ServoPage, ResetAsksFirst) {
    SetupData& d = app.m_RxSetupData;
    script.AnswerMessageBox(IDCANCEL);
    page->Command(CServoMatrixDialog::IDC_RESET);
    ASSERT_EQ(script.messageBoxes.size(), 1u);
    EXPECT_EQ(script.messageBoxes[0].flags, MB_OKCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(script.messageBoxes[0].caption, "Vorlanta");
    EXPECT_EQ(page->m_Model.FindInputSlot(1, 1), 0);
    EXPECT_TRUE(link.writes.empty());
    script.AnswerMessageBox(IDOK);
    page->Command(CServoMatrixDialog::IDC_RESET);
    EXPECT_EQ(page->m_Model.FindInputSlot(1, 1), -1);
    EXPECT_EQ(Label(d.Channelname[0]), "Channel 1");
    EXPECT_EQ(link.writes, kNotified);
}

TEST_F(ServoPage, HoverFeedsTheStatusBarAndTooltip) {
    Hover(0, 5);
    EXPECT_EQ(shell.info, "Input: Channel 6, Output: Servo 1");
    Hover(0, -1);
    EXPECT_EQ(shell.info, "");
    Hover(7, 5);
    EXPECT_EQ(shell.info, "Input: Channel 6, Output: Servo 8");
    // Qt asks for the tooltip after its delay: the hovered cell's text; off the cells none.
    auto askTip = [&](int column, int row) {
        Hover(column, row);
        const QPoint p = page->CellRect(column, row).center();
        QHelpEvent help(QEvent::ToolTip, p, page->mapToGlobal(p));
        QApplication::sendEvent(page.get(), &help);
    };
    askTip(0, 5);
    EXPECT_EQ(QToolTip::text(), "Servo 1: click for channel 6");
    askTip(1, 5);
    EXPECT_EQ(QToolTip::text(), "Servo 2: click for channel 6");
    askTip(0, -1);
    for (int i = 0; i < 200 && QToolTip::isVisible(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(ServoPage, DrawsEveryStateAndTheSumFrame) {
    SetupData& d = app.m_RxSetupData;
    d.SumServoConfig.Enabled = 1;
    d.SumServoConfig.OutputServo = 9;
    d.Servoname[1].Backgroundcolor = 0x3366CC;
    const QImage image = page->Grid()->grab().toImage();
    // The header row and column as drawn: grown to the longest header texts.
    const MatrixGeometry g = page->DrawnGeometry();
    EXPECT_GE(g.Tv, kGeometry.Tv);
    const int W = MatrixCellSize(g, 1013, 600);
    auto at = [&](int column, int row) {
        const MatrixSpan x = MatrixColumn(g, W, column), y = MatrixRow(g, W, row);
        return ColorToRef(image.pixelColor(x.pos + x.size / 2, y.pos + 2));
    };
    EXPECT_EQ(at(0, 5), kColours[MC_FREE]);
    EXPECT_EQ(at(0, 0), kColours[MC_MASTER]);
    EXPECT_EQ(at(0, 16), kColours[MC_PROHIBITED]);
    EXPECT_EQ(at(12, 0), kColours[MC_DISABLED]);   // beyond the servos
    EXPECT_EQ(at(31, 3), kColours[MC_DISABLED]);   // gyro 1 does not exist
    EXPECT_EQ(at(1, -1), 0x3366CCu);                // a servo's label colour
    EXPECT_EQ(at(30, -1), kColours[MC_FREE]);
    // The frame of the sum signal's output servo shows around its column.
    const MatrixSpan x9 = MatrixColumn(g, W, 9);
    EXPECT_EQ(ColorToRef(image.pixelColor(x9.pos - 1, MatrixRow(g, W, 3).pos + 3)), kColours[MC_SUMOUTSERVO]);
    const MatrixSpan x10 = MatrixColumn(g, W, 10);
    EXPECT_EQ(ColorToRef(image.pixelColor(x10.pos - 1, MatrixRow(g, W, 3).pos + 3)), kColours[MC_SUMSERVO]);
    // Drawing enables the buttons as the model says.
    EXPECT_TRUE(page->GetDlgItem(CServoMatrixDialog::IDC_SERVO_VOLTAGES)->isEnabled());
    EXPECT_FALSE(page->GetDlgItem(CServoMatrixDialog::IDC_SUM_SIGNAL)->isEnabled());

    // Inactive: every cell disabled, the buttons too.
    app.m_bRxConnected = app.m_bTxConnected = app.m_bModelOpen = 0;
    const QImage inactive = page->Grid()->grab().toImage();
    const MatrixSpan x0 = MatrixColumn(g, W, 0), y0 = MatrixRow(g, W, 0);
    EXPECT_EQ(ColorToRef(inactive.pixelColor(x0.pos + 3, y0.pos + 3)), kColours[MC_DISABLED]);
    EXPECT_FALSE(page->GetDlgItem(CServoMatrixDialog::IDC_RESET)->isEnabled());
}

// Geometry options are any 32-bit value in the file: kept to what a grid can use.
TEST_F(ServoPage, GeometryOptionsAreClampedAndMissingOnesAreZero) {
    COptionsStore options;
    options.AddEntry("servomatrix_horizontal_offset", "2147483647");
    options.AddEntry("servomatrix_horizontal_text", "-2147483648");
    options.AddEntry("servomatrix_horizontal_ext", "0x10");
    options.AddEntry("servomatrix_vertical_dist", "3");
    app.m_pOptions = &options;
    page->LoadLayout();
    app.m_pOptions = nullptr;
    const MatrixGeometry& g = page->m_Geometry;
    EXPECT_EQ(g.Oh, kMatrixGeometryMax);
    EXPECT_EQ(g.Th, 0);
    EXPECT_EQ(g.Eh, 16);
    EXPECT_EQ(g.Dv, 3);
    for (int32_t missing : {g.Dh, g.Ov, g.Tv, g.Ev}) EXPECT_EQ(missing, 0);
    // Still a usable grid: one-pixel cells and a hit test that ends.
    EXPECT_EQ(MatrixCellSize(g, page->Grid()->width(), page->Grid()->height()), 1);
    int column = 0, row = 0;
    EXPECT_FALSE(page->HitTest(QPoint(5, 5), column, row));
}

TEST_F(ServoPage, CurveDialogGetsLiveDataOnlyWhileOpen) {
    CServoCurveDialog& curve = page->m_CurveDlg;
    int values = 0;
    curve.OnMessage(WM_VALUES_UPDATED, [&](uintptr_t, intptr_t) {
        ++values;
        return intptr_t(0);
    });
    auto valuesUpdated = [&] {
        page->SendMessage(WM_VALUES_UPDATED);
        QCoreApplication::sendPostedEvents(&curve);
    };
    valuesUpdated();
    EXPECT_EQ(values, 0);

    // Live status goes on only with its section at 48 present; the dialog then shows the
    // synchronisation progress of the section at 146.
    uint8_t payload[LiveStatus::PayloadSize] = {};
    payload[LiveStatus::PresenceE] = 1;
    payload[163] = 42;
    auto progress = [&] { return curve.Item<QProgressBar>(1162)->value(); };

    curve.SetServoAndChannel(3, 16);
    EXPECT_TRUE(curve.m_bFixedValueInput);
    EXPECT_FALSE(curve.m_bChannelInput);
    for (int end : {IDOK, IDCANCEL}) {
        script.AnswerModal([&](QDialog&) {
            EXPECT_TRUE(curve.m_bOpen);
            valuesUpdated();
            payload[LiveStatus::PresenceC] = 0;
            payload[163] = 42;
            const int before = progress();
            page->OnLiveStatus(payload);
            EXPECT_EQ(progress(), before);
            payload[LiveStatus::PresenceC] = 1;
            page->OnLiveStatus(payload);
            EXPECT_EQ(progress(), 42);
            curve.Command(uint32_t(end));
            return IDCANCEL;
        });
        EXPECT_EQ(curve.DoModal(), end);
        EXPECT_FALSE(curve.m_bOpen);
    }
    EXPECT_EQ(values, 2);
    valuesUpdated();
    EXPECT_EQ(values, 2);
    payload[163] = 7;
    page->OnLiveStatus(payload);
    EXPECT_EQ(progress(), 42);
}

// Another receiver behind the link ends the curve dialog even when it tells the same serial
// and type: the link has counted it as another device.
TEST_F(ServoPage, AReplacedReceiverEndsTheCurveDialogWhateverItsSerial) {
    SetupData& d = app.m_RxSetupData;
    const uint8_t hiLo = d.ServoHiLo;
    script.AnswerModal([&](QDialog&) {
        d.ServoHiLo = uint8_t(hiLo + 1);  // what the other receiver holds
        app.m_RxDeviceEpoch = app.m_RxDeviceEpoch + 1;
        page->CancelEdits();
        EXPECT_FALSE(page->m_CurveDlg.m_bOpen);
        return IDCANCEL;
    });
    RightClick(4, 4);
    EXPECT_EQ(d.ServoHiLo, uint8_t(hiLo + 1));  // no snapshot put back over it
    EXPECT_EQ(Asked("CServoCurveDialog"), 1);
}
