// Real file dialogs and message boxes driven as a user drives them: each step acts on the
// next such window shown, once it shows (an event, never a wait); a step may also act on the
// window it returns to. The steps run while the helpers' own loops run, so nothing blocks.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/dialogs.h"

class RealWindows : public QObject {
public:
    using Step = std::function<void(QWidget&)>;

    RealWindows() { qApp->installEventFilter(this); }
    ~RealWindows() override { qApp->removeEventFilter(this); }

    // Acts on the next file dialog or message box shown.
    void Then(Step step) { m_Steps.push_back(std::move(step)); }
    bool Done() const { return m_Steps.empty(); }

    // The texts of the message boxes shown, in order.
    std::vector<std::string> boxes;

    // Steps of a save dialog: the name typed, then the filter at index chosen (0 leaves the
    // first), Save pressed.
    static void TypeAndSave(QWidget& window, const QString& name, int filter = 0) {
        auto* dialog = qobject_cast<QFileDialog*>(&window);
        ASSERT_NE(dialog, nullptr);
        // The folder listed first, as a user sees it before typing: the dialog marks a listed
        // file that the name typed names.
        auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(files, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) > 0; }, 60000));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        // As the keyboard chooses it, so that the dialog hears of the choice.
        while (types->currentIndex() < filter) QTest::keyClick(types, Qt::Key_Down);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Save)->click();
    }
    // Answers a message box with a button; then runs next with the window it returns to.
    Step Answer(QMessageBox::StandardButton button, Step next = {}) {
        return [this, button, next](QWidget& window) {
            auto* box = qobject_cast<QMessageBox*>(&window);
            ASSERT_NE(box, nullptr);
            boxes.push_back(box->text().toStdString());
            if (const char* shots = std::getenv("VORLANTA_SCREENSHOTS")) {
                const QString name = QStringLiteral("%1/real_box_%2").arg(shots).arg(boxes.size());
                box->grab().save(name + ".png");
                if (box->parentWidget()) box->parentWidget()->grab().save(name + "_owner.png");
            }
            QPointer<QWidget> owner = box->parentWidget();
            box->button(button)->click();
            if (next && owner)
                QMetaObject::invokeMethod(
                    owner, [owner, next] { if (owner) next(*owner); }, Qt::QueuedConnection);
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || m_Steps.empty()) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || !(qobject_cast<QFileDialog*>(window) || qobject_cast<QMessageBox*>(window)))
            return false;
        Step step = std::move(m_Steps.front());
        m_Steps.pop_front();
        QPointer<QWidget> shown = window;
        QMetaObject::invokeMethod(
            this, [shown, step] { if (shown) step(*shown); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::deque<Step> m_Steps;
    UnscriptedDialogs m_Unscripted;
};
