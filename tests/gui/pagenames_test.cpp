// The program with the simulated devices, offscreen: every page names what the receiver holds
// as the receiver holds it, and one thing by one name on every page, in both languages: a
// channel's failsafe type on the servo matrix and the servo monitor, the gyros of the gyro
// dialog and of the matrix, the synchronisation groups, and the synchronisation box's limits.
// Names alike but for one end read apart, and a wrapped note keeps a number with its unit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/menuresources.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/device/monitordlg.h"
#include "pages/device/monitorview.h"
#include "pages/servo/gyrosetting.h"
#include "pages/servo/servocurvedialog.h"
#include "pages/servo/servomatrixdialog.h"
#include "platform/format.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/trackbar.h"
#include "platform/gui/xlistctrl.h"
#include "platform/utf.h"
#include "programtest.h"
#include "readwhole.h"
#include "simdevice.h"

namespace {

using programtest::Pump;
using programtest::PumpUntil;

constexpr uint32_t kEnglish = ID_LANGUAGE_FIRST + 1, kGerman = ID_LANGUAGE_FIRST;

// A receiver with heading-lock gyros 2 to 4, current sensors for synchronisation, and servos 2
// and 3 (outputs 1 and 2) in group F on channel 2.
sim::State GyroAndGroupState() {
    sim::State s = sim::FreshKnownDevices();
    s.Rx.Hardware.DeviceType = 0xC025;
    const uint8_t types[5] = {1, 1, 2, 2, 2};
    std::copy(types, types + 5, s.Rx.Hardware.GyroTypes);
    s.Rx.Hardware.CurrentSensors = 2;
    ServoConfig* group = &s.Rx.Setup.ServoConfig[1];  // the master, then its member
    group[1] = group[0];
    group[0].Flags = 0xC5;
    group[1].Flags = 0x45;
    group[1].Input[0].Curve = 2;  // a curve of its own
    return s;
}

class PageNames : public programtest::ProgramTest {
protected:
    PageNames() : ProgramTest("vorlanta_names") {}
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(device.Plug());
    }
    // Both devices read, the main window shown.
    void Connect(CVorlantaDlg& dlg) {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        ASSERT_TRUE(device.SendSystemInfo());
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        dlg.resize(1280, 800);
        dlg.show();
    }
    // As a click on its tab: the tab shown already changes nothing.
    void Show(CVorlantaDlg& dlg, CTabDialog& page) {
        if (!page.isVisible()) programtest::ShowPage(dlg, page);
        ASSERT_TRUE(PumpUntil([&] { return page.isVisible(); }));
        Pump(30);
    }
    std::string Info(CVorlantaDlg& dlg) { return dlg.StatusBar()->GetPaneText(0); }
    // The mouse as the window system moves it, to a point of a widget.
    void MoveTo(CVorlantaDlg& dlg, QWidget& widget, QPoint at) {
        // Twice, so that a move comes even when the mouse is there already.
        QTest::mouseMove(dlg.windowHandle(), widget.mapTo(&dlg, at + QPoint(1, 1)));
        QTest::mouseMove(dlg.windowHandle(), widget.mapTo(&dlg, at));
        Pump(20);
    }
    QPoint CellCentre(CServoMatrixDialog& page, int column, int row) {
        return page.Grid()->mapFrom(&page, page.CellRect(column, row).center());
    }
    // The tooltip the matrix pops on a cell.
    std::string MatrixTooltip(CServoMatrixDialog& page, int column, int row) {
        const QPoint at = page.CellRect(column, row).center();
        QHelpEvent help(QEvent::ToolTip, at, page.mapToGlobal(at));
        QCoreApplication::sendEvent(&page, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    }
    // The monitor's status text of a box of output n's cell.
    std::string MonitorText(CVorlantaDlg& dlg, CMonitorDlg& monitor, int n, const LiveRect& box) {
        monitor.Cell(n)->grab();
        if (!monitor.m_Layout.Valid) return "(no layout)";
        MoveTo(dlg, *monitor.Cell(n), QPoint(box.left + box.Width() / 2, box.top + box.Height() / 2));
        return Info(dlg);
    }
    // Saved for a look when VORLANTA_SHOTS names a folder.
    void Shot(QWidget& w, const std::string& name) {
        if (const char* folder = std::getenv("VORLANTA_SHOTS")) w.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
    uint8_t DeviceFailsafeType(int channel) {
        return device.With([channel](sim::State& s) { return uint8_t(s.Rx.Setup.FailSafeType[channel] & 0x60); });
    }

    sim::Device device{folder.port, GyroAndGroupState()};
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines a wrapping label shows its text in at a width, a no-break space read as a space.
std::vector<std::string> WrappedLines(const QLabel& label, int width) {
    QString text = label.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<std::string> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString shown = text.mid(line.textStart(), line.textLength());
        shown.replace(QChar(0x00A0), QLatin1Char(' '));
        lines.push_back(shown.trimmed().toStdString());
    }
    layout.endLayout();
    return lines;
}

// Each piece lies whole within one line of a wrapping label, at the label's width and at every
// narrower one down to the widest piece's.
void ExpectPiecesWhole(const QLabel& label, const std::vector<std::string>& pieces) {
    int widest = 0;
    for (const std::string& piece : pieces)
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(QString::fromStdString(piece)));
    for (int width = label.contentsRect().width(); width >= widest; width -= 3) {
        const std::vector<std::string> lines = WrappedLines(label, width);
        for (const std::string& piece : pieces) {
            const bool whole = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return Contains(line, piece); });
            std::string shown;
            for (const std::string& line : lines) shown += "[" + line + "]";
            EXPECT_TRUE(whole) << "\"" << piece << "\" broken at " << width << " px: " << shown;
            if (!whole) return;
        }
    }
}

}  // namespace

// Channel 1 drives servo 1. A click on its failsafe type cell steps hold, failsafe position,
// off; for each type the receiver holds, the matrix letter, tooltip and status text and the
// monitor's text of servo 1's input say the same type.
TEST_F(PageNames, TheFailsafeTypeReadsAsTheReceiverHoldsItOnTheMatrixAndTheMonitor) {
    const struct Shown {
        uint8_t type;
        const char* letter;
        const char* name;     // the matrix's name of the type
        const char* monitor;  // what the monitor says of it
    } english[] = {{0x20, "H", "Hold", ", failsafe: hold"},
                   {0x00, "F", "Failsafe position", ", failsafe: position "},
                   {0x40, "O", "Off", ", failsafe: off ("}},
      german[] = {{0x20, "H", "Halten", ", Failsafe: halten"},
                  {0x00, "F", "Failsafe-Position", ", Failsafe: Position "},
                  {0x40, "A", "Aus", ", Failsafe: aus ("}};
    RunProgram([&](CVorlantaDlg& dlg) {
        Connect(dlg);
        CServoMatrixDialog& matrix = dlg.m_ServoMatrixPage;
        CMonitorDlg& monitor = dlg.m_MonitorPage;
        ASSERT_EQ(DeviceFailsafeType(0), 0x20);  // the default image's
        for (const uint32_t language : {kEnglish, kGerman}) {
            const char* lang = language == kGerman ? "de" : "en";
            SCOPED_TRACE(lang);
            dlg.Command(language);
            for (const Shown& s : language == kGerman ? german : english) {
                SCOPED_TRACE(s.name);
                ASSERT_TRUE(PumpUntil([&] { return DeviceFailsafeType(0) == s.type; }));

                Show(dlg, matrix);
                ASSERT_TRUE(PumpUntil([&] { return matrix.Grid()->width() > 500; }));
                EXPECT_EQ(MatrixCellLook(matrix.m_Model, app, 0, kFailsafeTypeOutput).text, s.letter);
                MoveTo(dlg, *matrix.Grid(), CellCentre(matrix, kFailsafeTypeOutput, 0));
                EXPECT_TRUE(Contains(Info(dlg), std::string("(") + s.name + ")")) << Info(dlg);
                const std::string tip = MatrixTooltip(matrix, kFailsafeTypeOutput, 0);
                EXPECT_TRUE(Contains(tip, std::string(": ") + s.name + ".")) << tip;
                Shot(dlg, Format("failsafe_matrix_%02x_%s", s.type, lang));

                Show(dlg, monitor);
                const std::string said = MonitorText(dlg, monitor, 0, monitor.m_Layout.InputRow[0]);
                EXPECT_TRUE(Contains(said, s.monitor)) << said;
                Shot(dlg, Format("failsafe_monitor_%02x_%s", s.type, lang));

                // On to the next type, from the matrix.
                Show(dlg, matrix);
                QTest::mouseClick(matrix.Grid(), Qt::LeftButton, Qt::NoModifier, CellCentre(matrix, kFailsafeTypeOutput, 0));
            }
        }
        ASSERT_TRUE(PumpUntil([&] { return DeviceFailsafeType(0) == 0x20; }));
        dlg.hide();
    });
}

// The gyro dialog's frames, the matrix's gyro columns, the curve dialog's gyro list and the
// monitor all name gyros 2 to 4 of the receiver alike; the monitor names the group of a
// master and its member by the matrix's letter.
TEST_F(PageNames, GyrosAndGroupsHaveOneNameOnEveryPage) {
    RunProgram([&](CVorlantaDlg& dlg) {
        Connect(dlg);
        CServoMatrixDialog& matrix = dlg.m_ServoMatrixPage;
        CMonitorDlg& monitor = dlg.m_MonitorPage;
        for (const uint32_t language : {kEnglish, kGerman}) {
            const char* lang = language == kGerman ? "de" : "en";
            SCOPED_TRACE(lang);
            dlg.Command(language);
            Show(dlg, matrix);
            ASSERT_TRUE(PumpUntil([&] { return matrix.Grid()->width() > 500; }));

            bool opened = false;
            script.AnswerModal([&](QDialog& d) {
                opened = true;
                auto& gyros = static_cast<CGyrosetting&>(d);
                for (int k = 0; k < 3; ++k) {
                    const int gyro = k + 2;
                    const std::string title = gyros.GetDlgItemText(CGyrosetting::kIds[0][k]);
                    SCOPED_TRACE(title);
                    // The curve dialog's and the monitor's name of the gyro, and the matrix's
                    // columns of its inputs A and B.
                    EXPECT_EQ(title, app.Phrase(GyroPhrase(gyro)));
                    EXPECT_EQ(matrix.GetServoName(30 + gyro, false, false).rfind(title + " ", 0), 0u);
                    EXPECT_EQ(matrix.GetServoName(33 + gyro, false, false).rfind(title + " ", 0), 0u);
                }
                if (const char* folder = std::getenv("VORLANTA_SHOTS")) {
                    // The dialog beside the matrix, as the user sees the two.
                    const QImage left = dlg.grab().toImage(), right = d.grab().toImage();
                    QImage both(left.width() + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
                    both.fill(Qt::white);
                    QPainter p(&both);
                    p.drawImage(0, 0, left);
                    p.drawImage(left.width(), 0, right);
                    p.end();
                    both.save(QString::fromStdString(Format("%s/gyros_beside_matrix_%s.png", folder, lang)));
                }
                return IDCANCEL;
            });
            ASSERT_TRUE(matrix.GetDlgItem(CServoMatrixDialog::IDC_GYRO_SETTINGS)->isEnabled());
            matrix.Command(CServoMatrixDialog::IDC_GYRO_SETTINGS);
            EXPECT_TRUE(opened);

            // Outputs 1 and 2 on channel 2: the master and the member of group F.
            const std::string letter = MatrixCellLook(matrix.m_Model, app, 1, 1).text;
            EXPECT_EQ(letter, "F");
            EXPECT_EQ(MatrixCellLook(matrix.m_Model, app, 1, 2).text, letter);
            Show(dlg, monitor);
            for (int n : {1, 2}) {
                const std::string said = MonitorText(dlg, monitor, n, monitor.m_Layout.CouplingRect);
                EXPECT_EQ(said.substr(said.size() - 2), " " + letter) << said;
            }
        }
        dlg.hide();
    });
}

// The synchronisation box of the member's curve dialog opens on limits the receiver holds
// beyond the sliders' reach (6000 mA, 29.3 %): the sliders stand at their end and the box says
// that the receiver holds more. A limit is written only when the user moves its slider; OK,
// Cancel and an edit elsewhere in the dialog leave both as the receiver holds them.
TEST_F(PageNames, TheSynchronisationBoxWritesOnlyWhatTheUserMoves) {
    enum class Act { Ok, Cancel, CurveEditThenOk, CurrentSliderMoved };
    struct Case {
        const char* name;
        Act act;
        std::pair<int, int> after;  // the receiver's limits at the end
    };
    const Case cases[] = {
        {"OK", Act::Ok, {600, 300}},
        {"Cancel", Act::Cancel, {600, 300}},
        {"a curve edit, then OK", Act::CurveEditThenOk, {600, 300}},
        {"the current slider moved, then OK", Act::CurrentSliderMoved, {499, 300}},
    };
    device.With([](sim::State& s) {
        s.Rx.Setup.SyncCurrentlimit = 600;
        s.Rx.Setup.SyncDistancelimit = 300;
    });
    RunProgram([&](CVorlantaDlg& dlg) {
        Connect(dlg);
        const auto limits = [&] {
            return device.With([](sim::State& s) { return std::pair<int, int>(s.Rx.Setup.SyncCurrentlimit, s.Rx.Setup.SyncDistancelimit); });
        };
        const auto written = [&] { return device.With([](sim::State& s) { return s.Rx.WrittenTokens; }); };
        CServoMatrixDialog& matrix = dlg.m_ServoMatrixPage;
        Show(dlg, matrix);
        ASSERT_TRUE(PumpUntil([&] { return matrix.Grid()->width() > 500; }));
        for (const Case& c : cases) {
            const uint32_t language = &c == cases ? kGerman : kEnglish;
            SCOPED_TRACE(c.name);
            dlg.Command(language);
            ASSERT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending(); }));
            const size_t before = written().size();
            script.AnswerModal([&](QDialog& d) {
                auto& curve = static_cast<CServoCurveDialog&>(d);
                EXPECT_TRUE(curve.m_Model.SyncBoxActive());
                auto* current = curve.Item<TrackBar>(1161);
                EXPECT_EQ(std::make_pair(current->value(), curve.Item<TrackBar>(1122)->value()), std::make_pair(500, 256));
                EXPECT_EQ(curve.GetDlgItemText(1160), curve.m_Model.CurrentLimitText(500));
                EXPECT_EQ(curve.GetDlgItemText(1089), curve.m_Model.DistanceLimitText(256));
                const std::string held = NoBreakSpaces(curve.m_Model.CurrentLimitText(600)) + ", " +
                                         NoBreakSpaces(curve.m_Model.DistanceLimitText(300));
                EXPECT_EQ(curve.GetDlgItemText(1163), Format(app.Phrase(50277), held));
                // The note reads whole inside its box.
                const std::vector<readwhole::Finding> found = readwhole::Check(&d);
                EXPECT_TRUE(found.empty()) << readwhole::Report(found);
                // Limits of no preset: the row of the user's own values.
                EXPECT_EQ(curve.Item<QComboBox>(1070)->currentIndex(), 0);
                Shot(d, std::string("sync_box_beyond_") + (language == kGerman ? "de" : "en"));
                switch (c.act) {
                    case Act::Ok: return IDOK;
                    case Act::Cancel: return IDCANCEL;
                    case Act::CurveEditThenOk:
                        curve.m_pCurveList->setCurrentRow(0);
                        EXPECT_TRUE(curve.m_Model.IsCurveSelected());
                        // Its first point raised, as a drag leaves it, then the curve mirrored.
                        app.m_RxSetupData.Curve[curve.m_Model.m_nCurveItem].Points[0] = 1000;
                        curve.Command(1096);
                        return IDOK;
                    case Act::CurrentSliderMoved:
                        current->setFocus();
                        QTest::keyClick(current, Qt::Key_Left);
                        EXPECT_EQ(curve.GetDlgItemText(1163), Format(app.Phrase(50277), NoBreakSpaces(curve.m_Model.DistanceLimitText(300))));
                        return IDOK;
                }
                return IDCANCEL;
            });
            QTest::mouseClick(matrix.Grid(), Qt::RightButton, Qt::NoModifier, CellCentre(matrix, 2, 1));
            if (c.act == Act::CurveEditThenOk) {
                ASSERT_TRUE(PumpUntil([&] { return written().size() > before; }));
            }
            ASSERT_TRUE(PumpUntil([&] { return limits() == c.after && !app.m_Comm.IsRxWritePending(); }));
            const std::vector<uint16_t> now = written();
            const std::vector<uint16_t> tokens(now.begin() + std::ptrdiff_t(before), now.end());
            EXPECT_EQ(std::count(tokens.begin(), tokens.end(), uint16_t(0x0600)), c.act == Act::CurrentSliderMoved ? 1 : 0);
            EXPECT_EQ(std::count(tokens.begin(), tokens.end(), uint16_t(0x0601)), 0);
            if (c.act == Act::Ok || c.act == Act::Cancel) {
                EXPECT_EQ(tokens, std::vector<uint16_t>());
            }
        }
        dlg.hide();
    });
}

// The notes of values held beyond the sliders wrap between values, never inside a number with
// its unit, in either language and with the widest values a receiver can hold: the
// synchronisation box's limits and the gyro dialog's gains. The synchronisation note is greyed
// with its box while the servo is out of every group, and shows again when it rejoins.
TEST_F(PageNames, NotesKeepEachNumberWithItsUnit) {
    const std::pair<uint16_t, int16_t> limits[] = {{700, 300}, {0xFFFF, 0x7FFF}, {0xFFFF, -0x8000}};
    RunProgram([&](CVorlantaDlg& dlg) {
        Connect(dlg);
        CServoMatrixDialog& matrix = dlg.m_ServoMatrixPage;
        Show(dlg, matrix);
        ASSERT_TRUE(PumpUntil([&] { return matrix.Grid()->width() > 500; }));
        for (const uint32_t language : {kEnglish, kGerman}) {
            dlg.Command(language);
            for (const auto& [current, distance] : limits) {
                SCOPED_TRACE(std::to_string(current) + ", " + std::to_string(distance));
                app.m_RxSetupData.SyncCurrentlimit = current;
                app.m_RxSetupData.SyncDistancelimit = distance;
                const bool first = current == limits[0].first;
                script.AnswerModal([&](QDialog& d) {
                    auto& curve = static_cast<CServoCurveDialog&>(d);
                    const auto* note = curve.Item<QLabel>(1163);
                    ExpectPiecesWhole(*note, {curve.m_Model.CurrentLimitText(current), curve.m_Model.DistanceLimitText(distance)});
                    const std::vector<readwhole::Finding> found = readwhole::Check(&d);
                    EXPECT_TRUE(found.empty()) << readwhole::Report(found);
                    Shot(d, "sync_note_" + std::to_string(current) + "_" + std::to_string(distance) +
                                (language == kGerman ? "_de" : "_en"));
                    if (!first) return IDCANCEL;
                    // The member leaves its group and joins it again, as the user picks.
                    CXListCtrl& list = *curve.m_pServoList;
                    auto groupOf = [&](const std::string& group) {
                        for (int row = 0; row < list.GetItemCount(); ++row) {
                            if (list.GetItemData(row) != 2) continue;
                            list.SetItemText(row, 1, group);
                            list.Notify(CXListCtrl::Notice::ComboSelection, row, 1);
                            Pump(5);
                            return;
                        }
                        ADD_FAILURE() << "no row of output 2";
                    };
                    EXPECT_TRUE(note->isEnabled());
                    const std::string member = list.GetItemText(list.GetCurSel(), 1);
                    groupOf(app.Phrase(50200));
                    EXPECT_FALSE(curve.GetDlgItem(1070)->isEnabled());
                    EXPECT_FALSE(note->isEnabled());
                    EXPECT_NE(note->text().toStdString(), "");
                    Shot(d, std::string("sync_note_ungrouped") + (language == kGerman ? "_de" : "_en"));
                    groupOf(member);
                    EXPECT_TRUE(curve.GetDlgItem(1070)->isEnabled());
                    EXPECT_TRUE(note->isEnabled());
                    return IDCANCEL;
                });
                QTest::mouseClick(matrix.Grid(), Qt::RightButton, Qt::NoModifier, CellCentre(matrix, 2, 1));
                Pump(5);
            }
            // Gains as far beyond the limits as a record holds them, and the least acceleration gain.
            for (GyroSettings& g : app.m_RxSetupData.GyroSettings) {
                g.KpHigh = INT32_MAX;
                g.KdLow = INT32_MIN;
                g.AccGain = g.AccGain2 = 1;
            }
            script.AnswerModal([&](QDialog& d) {
                auto& gyros = static_cast<CGyrosetting&>(d);
                const std::vector<std::string> pieces = {"Kp (100 %) 2147483647", "Kd (0 %) -2147483648",
                                                         Format("(s) %.2lf", 524.288)};
                for (int k = 0; k < 3; ++k) {
                    SCOPED_TRACE("gyro " + std::to_string(k + 2));
                    const auto* note = gyros.Item<QLabel>(CGyrosetting::kNoteIds[k]);
                    for (const std::string& piece : pieces) {
                        EXPECT_TRUE(Contains(note->text().replace(QChar(0x00A0), QLatin1Char(' ')).toStdString(), piece)) << piece;
                    }
                    ExpectPiecesWhole(*note, pieces);
                }
                const std::vector<readwhole::Finding> found = readwhole::Check(&d);
                EXPECT_TRUE(found.empty()) << readwhole::Report(found);
                Shot(d, std::string("gyro_notes_widest") + (language == kGerman ? "_de" : "_en"));
                return IDCANCEL;
            });
            matrix.Command(CServoMatrixDialog::IDC_GYRO_SETTINGS);
            Pump(5);
        }
        dlg.hide();
    });
}

// Master and member of one group, named alike but for their end or their start, read apart in
// the member's curve dialog and on the monitor at the smallest screen in either language: every
// column of the dialog's list shows without scrolling, and a name cut to its room keeps both its
// ends.
TEST_F(PageNames, NamesThatDifferAtOneEndReadApart) {
    const std::pair<const char*, const char*> names[] = {
        {"W\xc3\xb6lbklappe W-01", "W\xc3\xb6lbklappe W-02"},
        {"01-W\xc3\xb6lbklappe W", "02-W\xc3\xb6lbklappe W"},
        {"WWWWWWWWWWWWW01", "WWWWWWWWWWWWW02"},  // as wide as a name can be: cut
        {"01WWWWWWWWWWWWW", "02WWWWWWWWWWWWW"},
    };
    RunProgram([&](CVorlantaDlg& dlg) {
        Connect(dlg);
        CServoMatrixDialog& matrix = dlg.m_ServoMatrixPage;
        Show(dlg, matrix);
        ASSERT_TRUE(PumpUntil([&] { return matrix.Grid()->width() > 500; }));
        for (const uint32_t language : {kEnglish, kGerman}) {
            dlg.Command(language);
            for (size_t n = 0; n < std::size(names); ++n) {
                const std::string suffix = std::to_string(n) + (language == kGerman ? "_de" : "_en");
                SCOPED_TRACE(suffix);
                for (const auto& [output, name] : {std::pair(1, names[n].first), std::pair(2, names[n].second)})
                    Utf8ToUtf16Field(name, reinterpret_cast<char*>(&app.m_RxSetupData.Servoname[output]) + offsetof(LabelRecord, Name), 16);
                script.AnswerModal([&](QDialog& d) {
                    auto& curve = static_cast<CServoCurveDialog&>(d);
                    d.setWindowState(Qt::WindowNoState);
                    d.resize(d.minimumSize());
                    Pump(10);
                    EXPECT_LE(d.width() + 20, 1024);
                    const CXListCtrl& list = *curve.m_pServoList;
                    EXPECT_LE(list.horizontalHeader()->length(), list.viewport()->width());
                    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
                    // The names as the list draws them in their column.
                    const int margin = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
                    std::vector<std::string> shown;
                    for (int row = 0; row < list.GetItemCount(); ++row)
                        shown.push_back(list.fontMetrics()
                                            .elidedText(list.item(row, 0)->text(), list.textElideMode(), list.columnWidth(0) - margin)
                                            .toStdString());
                    EXPECT_EQ(shown.size(), 2u);
                    if (shown.size() == 2) {
                        EXPECT_NE(shown[0], shown[1]);
                    }
                    Shot(d, "curve_names_" + suffix);
                    return IDCANCEL;
                });
                QTest::mouseClick(matrix.Grid(), Qt::RightButton, Qt::NoModifier, CellCentre(matrix, 2, 1));
                Pump(5);
                // The monitor's name boxes of the two servos, at the smallest screen.
                CMonitorDlg& monitor = dlg.m_MonitorPage;
                dlg.resize(1024, 700);
                Show(dlg, monitor);
                monitor.Cell(1)->update();
                monitor.Cell(2)->update();
                const QImage first = monitor.Cell(1)->grab().toImage(), second = monitor.Cell(2)->grab().toImage();
                ASSERT_TRUE(monitor.m_Layout.Valid);
                const LiveRect& box = monitor.m_Layout.NameRect;
                const QRect name(box.left, box.top, box.Width(), box.Height());
                EXPECT_NE(first.copy(name), second.copy(name));
                Shot(dlg, "monitor_names_" + suffix);
                dlg.resize(1280, 800);
                Show(dlg, matrix);
                ASSERT_TRUE(PumpUntil([&] { return matrix.Grid()->width() > 500; }));
            }
        }
        dlg.hide();
    });
}

// The gyro dialog opens on gains the receiver holds beyond the limits: it shows them clamped
// with a note of the value held, in either language, and writes a gyro's record only when the
// user changes one of its values; the record then carries that value and the receiver's own for
// the rest. A held gain the user changes leaves the note.
TEST_F(PageNames, TheGyroDialogWritesOnlyWhatTheUserChanges) {
    enum class Act { Ok, Cancel, GainTypedThenOk, SliderMovedThenOk, HeldGainTypedThenCancel };
    struct Case {
        const char* name;
        Act act;
        std::vector<uint16_t> tokens;  // the gyro records written
    };
    const Case cases[] = {
        {"OK", Act::Ok, {}},
        {"Cancel", Act::Cancel, {}},
        {"gyro 2's KiLow typed, then OK", Act::GainTypedThenOk, {0x001B}},
        {"gyro 3's slider moved, then OK", Act::SliderMovedThenOk, {0x001C}},
        {"gyro 2's held KpHigh typed, then Cancel", Act::HeldGainTypedThenCancel, {}},
    };
    constexpr int32_t kHeldKpHigh = 700;  // beyond the Kp limit
    device.With([](sim::State& s) {
        for (GyroSettings& g : s.Rx.Setup.GyroSettings) g.KpHigh = kHeldKpHigh;
    });
    RunProgram([&](CVorlantaDlg& dlg) {
        Connect(dlg);
        const int32_t kpMax = app.m_GyroPresetLimits.Kp.High;
        ASSERT_LT(kpMax, kHeldKpHigh);
        const auto records = [&] {
            return device.With([](sim::State& s) {
                std::vector<GyroSettings> r(std::begin(s.Rx.Setup.GyroSettings), std::end(s.Rx.Setup.GyroSettings));
                return r;
            });
        };
        const auto written = [&] { return device.With([](sim::State& s) { return s.Rx.WrittenTokens; }); };
        CServoMatrixDialog& matrix = dlg.m_ServoMatrixPage;
        Show(dlg, matrix);
        ASSERT_TRUE(PumpUntil([&] { return matrix.Grid()->width() > 500; }));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const bool german = &c == cases;
            dlg.Command(german ? kGerman : kEnglish);
            const std::string note =
                (german ? "Empfänger hält mehr: " : "Receiver holds more: ") + NoBreakSpaces("Kp (100 %) 700");
            ASSERT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending(); }));
            const std::vector<GyroSettings> held = records();
            const size_t before = written().size();
            script.AnswerModal([&](QDialog& d) {
                auto& gyros = static_cast<CGyrosetting&>(d);
                // The dialog's own buttons, so that its OK takes what it takes.
                const auto press = [&](int button) {
                    gyros.Command(button);
                    return d.result();
                };
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(gyros.GetDlgItemText(CGyrosetting::kIds[CGyrosetting::kGainRows[3]][k]), std::to_string(kpMax));
                    EXPECT_EQ(gyros.GetDlgItemText(CGyrosetting::kNoteIds[k]), note) << "gyro " << k + 2;
                }
                const std::vector<readwhole::Finding> found = readwhole::Check(&d);
                EXPECT_TRUE(found.empty()) << readwhole::Report(found);
                switch (c.act) {
                    case Act::Ok: return press(IDOK);
                    case Act::Cancel: return press(IDCANCEL);
                    case Act::GainTypedThenOk: {
                        auto* edit = gyros.Item<QLineEdit>(CGyrosetting::kIds[CGyrosetting::kGainRows[1]][0]);
                        edit->setFocus();
                        edit->selectAll();
                        QTest::keyClicks(edit, "7");
                        // As when the edit loses the focus.
                        Q_EMIT edit->editingFinished();
                        return press(IDOK);
                    }
                    case Act::HeldGainTypedThenCancel: {
                        auto* edit = gyros.Item<QLineEdit>(CGyrosetting::kIds[CGyrosetting::kGainRows[3]][0]);
                        edit->setFocus();
                        edit->selectAll();
                        QTest::keyClicks(edit, "300");
                        Q_EMIT edit->editingFinished();
                        EXPECT_EQ(gyros.GetDlgItemText(CGyrosetting::kNoteIds[0]), "");
                        EXPECT_EQ(gyros.GetDlgItemText(CGyrosetting::kNoteIds[1]), note);
                        return press(IDCANCEL);
                    }
                    case Act::SliderMovedThenOk: {
                        auto* slider = gyros.Item<TrackBar>(CGyrosetting::kIds[CGyrosetting::ROW_SLIDER][1]);
                        slider->setFocus();
                        QTest::keyClick(slider, Qt::Key_Right);
                        return press(IDOK);
                    }
                }
                return IDCANCEL;
            });
            matrix.Command(CServoMatrixDialog::IDC_GYRO_SETTINGS);
            if (!c.tokens.empty()) {
                ASSERT_TRUE(PumpUntil([&] { return written().size() > before; }));
            }
            ASSERT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending(); }));
            Pump(50);
            const std::vector<uint16_t> now = written();
            std::vector<uint16_t> gyroTokens;
            for (size_t i = before; i < now.size(); ++i)
                if (now[i] >= 0x001B && now[i] <= 0x001D) gyroTokens.push_back(now[i]);
            EXPECT_EQ(gyroTokens, c.tokens);
            if (c.act == Act::Ok || c.act == Act::Cancel || c.act == Act::HeldGainTypedThenCancel) {
                EXPECT_EQ(std::vector<uint16_t>(now.begin() + std::ptrdiff_t(before), now.end()), std::vector<uint16_t>());
            }
            const std::vector<GyroSettings> after = records();
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(after[size_t(k)].KpHigh, kHeldKpHigh) << "gyro " << k + 2;
                if (c.act == Act::GainTypedThenOk && k == 0) {
                    EXPECT_EQ(after[0].KiLow, 7);
                    EXPECT_EQ(after[0].AccGain, held[0].AccGain);
                } else if (c.act == Act::SliderMovedThenOk && k == 1) {
                    EXPECT_NE(after[1].AccGain, held[1].AccGain);
                    EXPECT_EQ(after[1].AccGain2, after[1].AccGain);
                    EXPECT_EQ(after[1].KiLow, held[1].KiLow);
                } else {
                    EXPECT_EQ(std::memcmp(&after[size_t(k)], &held[size_t(k)], sizeof(GyroSettings)), 0) << "gyro " << k + 2;
                }
            }
        }
        dlg.hide();
    });
}
