#include "platform/gui/dialogbase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/gui/dialogs.h"

namespace {
int MulDiv(int a, int b, int c) {
    long long product = static_cast<long long>(a) * b;
    return static_cast<int>((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

// A combo box makes its drop-down list at its first font change if it has none yet, and the
// language's font reaches every control of every page at start-up. The list takes the box's
// font when it is made, so until the box is first shown a font change needs only that the box
// be measured and painted anew (its first show measures it anew anyway).
class ComboFontBeforeShow : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            return false;
        }
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (event->type() != QEvent::FontChange || !combo || combo->isEditable() ||
            combo->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
            return false;
        combo->updateGeometry();
        combo->update();
        return true;
    }
};
}  // namespace

CDialogBase::CDialogBase(int templateId, QWidget* parent) : QDialog(parent), m_TemplateId(templateId) {}

CDialogBase::~CDialogBase() {
    if (m_pNotifySink) m_pNotifySink->Detach();
}

void CDialogBase::BuildWindow() {
    if (!m_bCreated) {
        m_bCreated = true;
        BuildControls();
    }
    OnInitDialog();
}

bool CDialogBase::Create(QWidget* parent) {
    if (m_bCreated) return false;
    setParent(parent, Qt::Widget);
    hide();
    BuildWindow();
    return true;
}

int CDialogBase::DoModal() {
    // A dialog kept as a member is opened many times: its controls exist after the first
    // opening, but every opening starts from a fresh initialisation.
    BuildWindow();
    m_bEnded = false;
    int result = RunModalDialog(*this);
    return m_bEnded ? m_nResult : result;
}

void CDialogBase::EndDialog(int result) {
    m_bEnded = true;
    m_nResult = result;
    QDialog::done(result);
}

void CDialogBase::RegisterControl(int id, QWidget* widget, int x, int y, int cx, int cy) {
    if (qobject_cast<QComboBox*>(widget)) {
        static ComboFontBeforeShow comboFont;
        widget->installEventFilter(&comboFont);
    }
    widget->setParent(ControlParent());
    widget->setGeometry(MapDialogRect(x, y, cx, cy));
    m_Controls[id] = widget;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        connect(button, &QAbstractButton::clicked, this, [this, id] { Command(uint32_t(id)); });
}

QWidget* CDialogBase::GetDlgItem(int id) const {
    auto it = m_Controls.find(id);
    return it == m_Controls.end() ? nullptr : it->second;
}

void CDialogBase::SetDlgItemText(int id, const std::string& text) {
    SetWindowTextOf(GetDlgItem(id), QString::fromStdString(text));
}

std::string CDialogBase::GetDlgItemText(int id) const { return WindowTextOf(GetDlgItem(id)).toStdString(); }

void CDialogBase::EnableDlgItem(int id, bool enable) {
    QWidget* w = GetDlgItem(id);
    if (!w) return;
    if (!enable) KeepFocusFrom(w);
    w->setEnabled(enable);
    if (enable) GiveFocusBack(w);
}

void CDialogBase::ShowDlgItem(int id, bool show) {
    QWidget* w = GetDlgItem(id);
    if (!w) return;
    if (!show) KeepFocusFrom(w);
    w->setVisible(show);
    if (show) GiveFocusBack(w);
}

void CDialogBase::KeepFocusFrom(QWidget* control) {
    // Qt would pass the focus on along the tab chain, to whatever control is still enabled
    // there: perhaps a button that acts on a device, which the next key would press. The
    // dialog holds it instead (Enter and Escape do what they do anywhere in it), until the
    // control is back.
    QWidget* focus = window()->focusWidget();
    if (!focus || (focus != control && !control->isAncestorOf(focus))) return;
    m_FocusKept = focus;
    setFocus(Qt::OtherFocusReason);
}

void CDialogBase::GiveFocusBack(QWidget* control) {
    // Unless the user has put the focus elsewhere meanwhile.
    QWidget* kept = m_FocusKept;
    if (!kept || (kept != control && !control->isAncestorOf(kept)) || window()->focusWidget() != this) return;
    if (!kept->isEnabled() || !kept->isVisibleTo(this)) return;
    m_FocusKept = nullptr;
    kept->setFocus(Qt::OtherFocusReason);
}

void CDialogBase::CheckDlgButton(int id, bool check) {
    if (auto* button = Item<QAbstractButton>(id)) button->setChecked(check);
}

bool CDialogBase::IsDlgButtonChecked(int id) const {
    auto* button = Item<QAbstractButton>(id);
    return button && button->isChecked();
}

void CDialogBase::UpdateControlColors() {
    for (const auto& [id, widget] : m_Controls) {
        const std::optional<uint32_t> colour = OnCtlColor(id);
        auto it = m_ControlColors.find(id);
        if (colour && it != m_ControlColors.end() && it->second == *colour) continue;
        if (!colour && it == m_ControlColors.end()) continue;
        if (colour) {
            QPalette palette = widget->palette();
            const QColor c(*colour & 0xFF, (*colour >> 8) & 0xFF, (*colour >> 16) & 0xFF);
            palette.setColor(QPalette::Window, c);
            palette.setColor(QPalette::Base, c);
            palette.setColor(QPalette::Button, c);
            widget->setPalette(palette);
            widget->setAutoFillBackground(true);
            m_ControlColors[id] = *colour;
        } else {
            widget->setAutoFillBackground(false);
            widget->setPalette(QPalette());
            m_ControlColors.erase(it);
        }
    }
}

std::optional<uint32_t> CDialogBase::ControlBackground(int id) const {
    auto it = m_ControlColors.find(id);
    if (it == m_ControlColors.end()) return std::nullopt;
    return it->second;
}

void CDialogBase::SetWindowText(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

std::string CDialogBase::GetWindowText() const { return windowTitle().toStdString(); }

QSize CDialogBase::DialogBaseUnits() const {
    // Every control placed asks for them, nearly always in the same font: the alphabet is
    // measured once per font, not once per control. Fonts are told apart by their attributes
    // (a font's key is a string built anew on every call); the last one is kept for the whole
    // run, never destroyed after the application.
    static QFont* measured = nullptr;
    static QSize units;
    const QFont current = font();
    if (!measured || current != *measured) {
        QFontMetrics metrics(current);
        int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        if (measured) *measured = current;
        else measured = new QFont(current);
        units = QSize((width / 26 + 1) / 2, metrics.height());
    }
    return units;
}

QRect CDialogBase::MapDialogRect(int x, int y, int cx, int cy) const {
    const QSize base = DialogBaseUnits();
    return QRect(MulDiv(x, base.width(), 4), MulDiv(y, base.height(), 8), MulDiv(cx, base.width(), 4),
                 MulDiv(cy, base.height(), 8));
}

intptr_t CDialogBase::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    intptr_t result = 0;
    m_Messages.Dispatch(message, wParam, lParam, &result);
    return result;
}

void CDialogBase::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    PostWindowMessage(this, message, wParam, lParam);
}

WindowNotifySink* CDialogBase::NotifyTarget() {
    if (!m_pNotifySink) m_pNotifySink = std::make_unique<WindowNotifySink>(this);
    return m_pNotifySink.get();
}

void CDialogBase::OnCommandRange(uint32_t first, uint32_t last, std::function<void(uint32_t)> handler) {
    m_CommandRanges.push_back({first, last, std::move(handler)});
}

bool CDialogBase::Command(uint32_t id) {
    auto it = m_Commands.find(id);
    if (it != m_Commands.end()) {
        it->second();
        return true;
    }
    for (const CommandRange& range : m_CommandRanges) {
        if (id >= range.first && id <= range.last) {
            range.handler(id);
            return true;
        }
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool CDialogBase::event(QEvent* event) {
    if (event->type() == WindowMessageEvent::EventType()) {
        auto* message = static_cast<WindowMessageEvent*>(event);
        m_Messages.Dispatch(message->Message(), message->WParam(), message->LParam());
        return true;
    }
    return QDialog::event(event);
}

void CDialogBase::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Escape:
            Command(IDCANCEL);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            PressDefaultButton();
            break;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CDialogBase::PressDefaultButton() {
    // The button marked default, else OK. One that the dialog has greyed or hidden is not
    // to be pressed by a key either: its choices are not ready to be taken.
    int id = IDOK;
    QWidget* button = GetDlgItem(IDOK);
    for (const auto& [controlId, widget] : m_Controls) {
        auto* push = qobject_cast<QPushButton*>(widget);
        if (push && push->isDefault()) {
            id = controlId;
            button = push;
            break;
        }
    }
    if (button && (!button->isEnabled() || !button->isVisibleTo(this))) return;
    Command(uint32_t(id));
}

void CDialogBase::reject() { Command(IDCANCEL); }

void CDialogBase::accept() { Command(IDOK); }
