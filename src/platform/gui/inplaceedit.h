// In-place editors: a page puts one over the text (or cell) that shows a value, the user
// types or chooses, and the editor reports the outcome once to the page's callback: ok after
// Enter, not ok after Escape or when the editor loses the focus. Enter and Escape are
// consumed by the editor and never reach the dialog.
//
// The page owns the editor and ends it inside its callback with Release(), which hides it
// and deletes it later, so that the editor is never deleted inside one of its own handlers
// and reports nothing more once released.
#pragma once

#include <QComboBox>
#include <QLineEdit>

#include <cstdint>
#include <string>
#include <vector>

// Styles of the in-place editors (the bits of the window styles the pages pass).
constexpr uint32_t ES_RIGHT = 0x0002;
constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr uint32_t ES_NUMBER = 0x2000;  // digits only
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CHILD = 0x40000000;

// cookie: what the page passed at creation (as a rule the page itself); text: the editor's
// text as it stands.
using InPlaceEditCallback = void (*)(uintptr_t cookie, bool ok, std::string& text);
// data: the item data of the selected item, 0xFFFFFFFF after a loss of focus.
using InPlaceComboCallback = void (*)(uintptr_t cookie, bool ok, uint32_t data);

class CEditNew : public QLineEdit {
public:
    CEditNew() = default;
    ~CEditNew() override;

    // Creates the editor over rect (parent coordinates) with the text selected and the
    // focus taken; limit is the most characters that can be typed. The callback is stored
    // last, so focus changes during creation report nothing.
    virtual bool CreateInPlace(uint32_t style, const QRect& rect, QWidget* parent, int id, const std::string& text,
                               int limit, InPlaceEditCallback callback, uintptr_t cookie);
    // Reports the text with the ok flag as last set; once only.
    void EndEdit();
    // Ends the edit as Escape does: reported not ok, whatever was typed.
    void Cancel();
    // Ends the editor's life: no further report, deleted once control is back in the loop.
    void Release();
    int ControlId() const { return m_nId; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    uint8_t m_bOk = 0;
    uintptr_t m_Cookie = 0;
    InPlaceEditCallback m_Callback = nullptr;
    int m_nId = 0;
};

class CComboBoxNew : public QComboBox {
public:
    CComboBoxNew() = default;
    ~CComboBoxNew() override;

    // Fills the list with texts and their data of the same index and selects select.
    virtual bool CreateInPlace(uint32_t style, const QRect& rect, QWidget* parent, int id,
                               const std::vector<std::string>& texts, const std::vector<uint32_t>& data, int select,
                               InPlaceComboCallback callback, uintptr_t cookie);
    // Ends the choice as a loss of focus does: reported not ok.
    void Cancel() { Report(false, 0xFFFFFFFFu); }
    void Release();
    int ControlId() const { return m_nId; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Report(bool ok, uint32_t data);

    uint8_t m_bOk = 0;
    uintptr_t m_Cookie = 0;
    InPlaceComboCallback m_Callback = nullptr;
    int m_nId = 0;
};
