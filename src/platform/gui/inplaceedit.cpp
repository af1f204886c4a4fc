/*
 * Provides a line edit and a combo box that a page places over a value to change it in place.
 * CreateInPlace sets up the editor and stores the callback. Enter, Escape or a loss of focus then
 * sends a single report, because the callback is cleared before it is called. Release clears the
 * callback, hides the editor and schedules its deletion, so nothing further is reported.
 */
#include "platform/gui/inplaceedit.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace {

// Return is the main keyboard's key and Enter is the keypad's.
bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// A focus change to the editor's own popup or context menu does not end the edit.
bool EndsEdit(const QFocusEvent* event) { return event->reason() != Qt::PopupFocusReason; }

}  // namespace

// Once the callback is null, EndEdit and Report return at once, so the editor reports nothing
// more.
CEditNew::~CEditNew() { m_Callback = nullptr; }

bool CEditNew::CreateInPlace(uint32_t style, const QRect& rect, QWidget* parent, int id, const std::string& text,
                             int limit, InPlaceEditCallback callback, uintptr_t cookie) {
    // Without a parent the call fails and nothing is changed.
    if (!parent) return false;
    setParent(parent);
    setGeometry(rect);
    setFrame((style & WS_BORDER) != 0);
    if (style & ES_RIGHT) setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The validator is a child of the editor and is deleted with it. It accepts only digits, and
    // an empty text.
    if (style & ES_NUMBER) setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_nId = id;
    m_Cookie = cookie;
    // A limit of zero or less keeps QLineEdit's default maximum length.
    if (limit > 0) setMaxLength(limit);
    setText(QString::fromStdString(text));
    // Selecting all the text lets the first keystroke replace the old value.
    selectAll();
    if (style & WS_VISIBLE) show();
    raise();
    setFocus(Qt::OtherFocusReason);
    m_Callback = callback;
    return true;
}

void CEditNew::EndEdit() {
    InPlaceEditCallback callback = m_Callback;
    if (!callback) return;
    // Once only: the callback may release the editor, after which nothing here is touched.
    m_Callback = nullptr;
    // The callback gets a reference to this local copy, so changing it does not touch the editor's
    // text.
    std::string text = this->text().toStdString();
    // A loss of focus reports m_bOk as it stands, which is 0 unless a key set it.
    callback(m_Cookie, m_bOk != 0, text);
}

void CEditNew::Cancel() {
    m_bOk = 0;
    EndEdit();
}

void CEditNew::Release() {
    m_Callback = nullptr;
    hide();
    deleteLater();
}

void CEditNew::keyPressEvent(QKeyEvent* event) {
    if (IsEnterKey(event->key()) || event->key() == Qt::Key_Escape) {
        event->accept();
        m_bOk = IsEnterKey(event->key()) ? 1 : 0;
        EndEdit();
        return;
    }
    // Keys other than Enter and Escape keep their usual editing behaviour.
    QLineEdit::keyPressEvent(event);
}

void CEditNew::focusOutEvent(QFocusEvent* event) {
    // The base handler runs first, so the line edit finishes its own focus handling before the
    // page may release the editor.
    QLineEdit::focusOutEvent(event);
    if (EndsEdit(event)) EndEdit();
}

CComboBoxNew::~CComboBoxNew() { m_Callback = nullptr; }

bool CComboBoxNew::CreateInPlace(uint32_t style, const QRect& rect, QWidget* parent, int id,
                                 const std::vector<std::string>& texts, const std::vector<uint32_t>& data, int select,
                                 InPlaceComboCallback callback, uintptr_t cookie) {
    if (!parent) return false;
    setParent(parent);
    setGeometry(rect);
    m_nId = id;
    m_Cookie = cookie;
    clear();
    // Texts without matching data get 0: with three texts and two data values, the third item's
    // data is 0.
    for (size_t i = 0; i < texts.size(); ++i)
        addItem(QString::fromStdString(texts[i]), i < data.size() ? QVariant(uint(data[i])) : QVariant(0u));
    setCurrentIndex(select);
    if (style & WS_VISIBLE) show();
    raise();
    setFocus(Qt::OtherFocusReason);
    m_Callback = callback;
    return true;
}

void CComboBoxNew::Report(bool ok, uint32_t data) {
    InPlaceComboCallback callback = m_Callback;
    if (!callback) return;
    m_Callback = nullptr;
    callback(m_Cookie, ok, data);
}

void CComboBoxNew::Release() {
    m_Callback = nullptr;
    hide();
    deleteLater();
}

void CComboBoxNew::keyPressEvent(QKeyEvent* event) {
    if (IsEnterKey(event->key()) || event->key() == Qt::Key_Escape) {
        event->accept();
        m_bOk = IsEnterKey(event->key()) ? 1 : 0;
        const int index = currentIndex();
        // With no current item, Enter or Escape reports 0xFFFFFFFF, the same value a loss of focus
        // reports.
        const uint32_t data = index >= 0 ? itemData(index).toUInt() : 0xFFFFFFFFu;
        Report(m_bOk != 0, data);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CComboBoxNew::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Losing focus reports not ok, with no item data, whatever item is selected.
    if (EndsEdit(event)) Report(false, 0xFFFFFFFFu);
}
