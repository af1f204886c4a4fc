// The shared stand-ins of the device pages: in-place editors, the continuous slider, control
// colours, the double-click label and the wait cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <string>
#include <vector>

#include "platform/gui/dialogbase.h"
#include "platform/gui/inplaceedit.h"
#include "platform/gui/notifylabel.h"
#include "platform/gui/trackbar.h"
#include "platform/gui/waitcursor.h"

namespace {

// One call of the editor's callback as the page saw it: whether the edit was accepted, and the
// text handed over.
struct Report {
    bool ok;
    std::string text;
};

// The page side: records each report and releases the editor inside the callback.
struct EditPage {
    QWidget window;
    // Set by Start and cleared in OnEdited, so after a report the page holds no pointer to a
    // released editor; a test that deletes the editor itself goes through it.
    CEditNew* editor = nullptr;
    std::vector<Report> reports;

    // The cookie is the address Start passed in, so the cast gets this page back. The report is
    // copied before Release because the editor is released from inside its own callback.
    static void OnEdited(uintptr_t cookie, bool ok, std::string& text) {
        auto* page = reinterpret_cast<EditPage*>(cookie);
        page->reports.push_back({ok, text});
        page->editor->Release();
        page->editor = nullptr;
    }
    // EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros only work in functions
    // returning void. The QPointer lets callers see when the deferred deletion has happened.
    QPointer<CEditNew> Start(const std::string& text, int limit, uint32_t style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT) {
        editor = new CEditNew;
        EXPECT_TRUE(editor->CreateInPlace(style, QRect(10, 10, 80, 20), &window, 0, text, limit, OnEdited,
                                          reinterpret_cast<uintptr_t>(this)));
        return editor;
    }
};

// Sends a press only, no release, straight to the widget, whether or not it has focus.
void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// A synthetic focus-out; keyboard focus itself does not move.
void FocusOut(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &out);
}

}  // namespace

// Each case uses a fresh page and editor. The text typed, "98", must come back whatever ends the
// edit; only Enter and keypad Enter count as accepted.
TEST(InPlaceEdit, EnterEscapeAndFocusLossReportOnceAndTheEditorGoes) {
    struct Case {
        const char* name;
        int key;  // 0: the focus goes elsewhere
        bool ok;
    } cases[] = {{"enter", Qt::Key_Return, true}, {"keypad enter", Qt::Key_Enter, true},
                 {"escape", Qt::Key_Escape, false}, {"focus loss", 0, false}};
    for (const Case& c : cases) {
        EditPage page;
        QPointer<CEditNew> editor = page.Start("1234", 4);
        // The starting text begins fully selected, so the typed keys replace it rather than
        // append.
        EXPECT_EQ(editor->selectedText(), "1234");
        QTest::keyClicks(editor, "98");  // replaces the selection
        if (c.key)
            Key(editor, c.key);
        else
            FocusOut(editor);
        ASSERT_EQ(page.reports.size(), 1u) << c.name;
        EXPECT_EQ(page.reports[0].ok, c.ok) << c.name;
        EXPECT_EQ(page.reports[0].text, "98") << c.name;
        // Released in the callback: hidden at once, reporting nothing more, deleted later.
        ASSERT_FALSE(editor.isNull());
        EXPECT_FALSE(editor->isVisible());
        // A second end signal of either kind after the release must not reach OnEdited again.
        FocusOut(editor);
        Key(editor, Qt::Key_Return);
        EXPECT_EQ(page.reports.size(), 1u) << c.name;
        // Runs the pending deferred deletion, so the QPointer can be checked to have cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull()) << c.name;
    }
}

TEST(InPlaceEdit, LimitDigitsAndADeletedEditorSaysNothing) {
    EditPage page;
    // ES_NUMBER with a limit of 4: of "12a3456" the letter is dropped and 1, 2, 3, 4 fill the
    // limit, so 5 and 6 are refused.
    QPointer<CEditNew> editor = page.Start("", 4, WS_CHILD | WS_VISIBLE | ES_NUMBER);
    QTest::keyClicks(editor, "12a3456");
    EXPECT_EQ(editor->text(), "1234");
    // The style given here lacks ES_RIGHT, so the text is not right-aligned.
    EXPECT_EQ(editor->alignment() & Qt::AlignRight, 0);
    // A page that deletes its editor outright (its own destruction) gets no report.
    delete page.editor;
    EXPECT_TRUE(page.reports.empty());
}

// Items a, b, c carry data 10, 20, 30 and start at index 1. The test moves to index 2, then ends
// with Return, Escape or focus loss (key 0).
TEST(InPlaceCombo, ReportsTheChosenDataOrNone) {
    struct ComboPage {
        QWidget window;
        CComboBoxNew* box = nullptr;
        std::vector<std::pair<bool, uint32_t>> reports;
        static void OnChosen(uintptr_t cookie, bool ok, uint32_t data) {
            auto* page = reinterpret_cast<ComboPage*>(cookie);
            page->reports.emplace_back(ok, data);
            // The box pointer is not cleared here; the release defers deletion, so the later
            // FocusOut still reaches a live widget.
            page->box->Release();
        }
    };
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape), 0}) {
        ComboPage page;
        page.box = new CComboBoxNew;
        ASSERT_TRUE(page.box->CreateInPlace(WS_CHILD | WS_VISIBLE, QRect(0, 0, 80, 20), &page.window, 0, {"a", "b", "c"},
                                            {10, 20, 30}, 1, ComboPage::OnChosen, reinterpret_cast<uintptr_t>(&page)));
        EXPECT_EQ(page.box->currentText(), "b");
        page.box->setCurrentIndex(2);
        if (key)
            Key(page.box, key);
        else
            FocusOut(page.box);
        // A second end signal after the report must not add another.
        FocusOut(page.box);
        ASSERT_EQ(page.reports.size(), 1u);
        EXPECT_EQ(page.reports[0].first, key == Qt::Key_Return);
        // Only Return reports ok with the chosen item's data, 30 for index 2; the other endings
        // report 0xFFFFFFFF.
        EXPECT_EQ(page.reports[0].second, key ? 30u : 0xFFFFFFFFu);
        // Deletes the released box before this iteration's page and window go out of scope.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// In continuous mode each position change during a drag is committed, and so is a single-step
// action from 47 to 48. A value set by the program is not committed.
TEST(TrackBar, ContinuousModeReportsEachStepOfADrag) {
    TrackBar bar;
    bar.setRange(0, 100);
    bar.SetContinuous(true);
    std::vector<int> reported;
    bar.SetOnCommit([&](int position) { reported.push_back(position); });
    bar.setValue(40);  // the program's: not reported
    bar.setSliderDown(true);
    for (int p : {41, 43, 47}) bar.setSliderPosition(p);
    bar.setSliderDown(false);  // the release repeats nothing
    EXPECT_EQ(reported, (std::vector<int>{41, 43, 47}));
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(reported.back(), 48);

    // The default mode reports the drag once, at the release.
    TrackBar once;
    once.setRange(0, 100);
    std::vector<int> committed;
    once.SetOnCommit([&](int position) { committed.push_back(position); });
    once.setSliderDown(true);
    for (int p : {5, 6, 7}) once.setSliderPosition(p);
    once.setSliderDown(false);
    EXPECT_EQ(committed, (std::vector<int>{7}));
}

// OnCtlColor answers per control id. UpdateControlColors applies the answers and drops a colour
// once the answer turns to nullopt, also turning background fill off.
TEST(DialogBase, ControlColoursFollowTheHighlightAnswer) {
    class ColourDialog : public CDialogBase {
    public:
        ColourDialog() : CDialogBase(997) {}
        bool highlight = true;

    protected:
        void BuildControls() override {
            AddControl(1, new QLabel, 0, 0, 20, 8);
            AddControl(2, new QLabel, 0, 10, 20, 8);
        }
        std::optional<uint32_t> OnCtlColor(int id) override {
            if (id == 1 && highlight) return 0x0000FF;
            return std::nullopt;
        }
    } dlg;
    dlg.Create(nullptr);
    dlg.UpdateControlColors();
    EXPECT_EQ(dlg.ControlBackground(1), 0x0000FFu);
    // The stored value stays the raw answer; the palette colour the test expects for it is
    // QColor(255, 0, 0).
    EXPECT_EQ(dlg.GetDlgItem(1)->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_FALSE(dlg.ControlBackground(2));
    dlg.highlight = false;
    dlg.UpdateControlColors();
    EXPECT_FALSE(dlg.ControlBackground(1));
    EXPECT_FALSE(dlg.GetDlgItem(1)->autoFillBackground());
}

// The callback is set from the start but is only called after SetNotify(true).
TEST(NotifyLabel, DoubleClicksReachThePageOnlyWithTheNotifyStyle) {
    NotifyLabel label;
    int clicks = 0;
    label.SetOnDoubleClick([&] { ++clicks; });
    QTest::mouseDClick(&label, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    label.SetNotify(true);
    QTest::mouseDClick(&label, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// Depth counts the living instances. The override cursor stays while any instance lives and is
// gone once the last one ends.
TEST(WaitCursor, ShownWhileItLives) {
    EXPECT_EQ(CWaitCursor::Depth(), 0);
    {
        CWaitCursor outer;
        CWaitCursor inner;
        EXPECT_EQ(CWaitCursor::Depth(), 2);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(CWaitCursor::Depth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
