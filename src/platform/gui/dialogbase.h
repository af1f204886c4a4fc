// The base of every dialog and tab page. A dialog builds its controls in code with their
// ids and positions in dialog units (its "template"), keeps an id-to-widget map and reaches
// its controls by id. Window messages reach it through its message map; button clicks and
// menu commands through its command table. Enter presses the default button (the one marked
// default, else OK) unless it is greyed or hidden, and Escape (or the close box) is the command
// IDCANCEL; IDOK and IDCANCEL end a modal dialog unless OnOK or OnCancel say otherwise.
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/dialogtypes.h"
#include "platform/gui/layoutwindows.h"
#include "platform/gui/windowmessage.h"

class CDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit CDialogBase(int templateId, QWidget* parent = nullptr);
    ~CDialogBase() override;

    int TemplateId() const { return m_TemplateId; }

    // A modeless child window inside parent (a tab page), hidden; builds the controls and
    // runs OnInitDialog. False when the window exists already.
    bool Create(QWidget* parent);
    // Builds the controls on the first call, runs OnInitDialog on every call, then the modal
    // loop (through RunModalDialog, so that tests answer it); returns the end code.
    int DoModal();
    void EndDialog(int result);
    bool IsCreated() const { return m_bCreated; }

    // Registers a control of the template; x, y, cx, cy in dialog units. Buttons send their
    // id as a command when clicked.
    template <class W>
    W* AddControl(int id, W* widget, int x, int y, int cx, int cy) {
        RegisterControl(id, widget, x, y, cx, cy);
        return widget;
    }
    QWidget* GetDlgItem(int id) const;
    template <class W>
    W* Item(int id) const {
        return dynamic_cast<W*>(GetDlgItem(id));
    }
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);
    void CheckDlgButton(int id, bool check);
    bool IsDlgButtonChecked(int id) const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;

    // Dialog units to pixels, from the dialog's font (average character width and height).
    QSize DialogBaseUnits() const;
    QRect MapDialogRect(int x, int y, int cx, int cy) const;

    // Message map: handlers of posted and sent window messages.
    void OnMessage(uint32_t message, MessageMap::Handler handler) { m_Messages.On(message, std::move(handler)); }
    intptr_t SendMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // The sink through which core code posts to this window; detached when it is destroyed.
    WindowNotifySink* NotifyTarget();

    // Command table: buttons and menu items.
    void OnCommand(uint32_t id, std::function<void()> handler) { m_Commands[id] = std::move(handler); }
    void OnCommandRange(uint32_t first, uint32_t last, std::function<void(uint32_t)> handler);
    // Runs the command's handler (IDOK and IDCANCEL default to OnOK and OnCancel); false when
    // the command has none.
    bool Command(uint32_t id);

    // Background colours of the controls (WM_CTLCOLOR): asks OnCtlColor for every control and
    // paints those it answers for in their colour, the others in the default. Pages call it
    // after every change of what they highlight (live values, refresh).
    void UpdateControlColors();
    // The colour a control is painted in now, none for the default.
    std::optional<uint32_t> ControlBackground(int id) const;

    LayoutOwner* GetLayoutOwner() { return &m_LayoutOwner; }
    // The widget that holds the controls (the dialog itself unless a subclass says otherwise).
    virtual QWidget* ControlParent() { return this; }

protected:
    // The template: creates the controls with AddControl.
    virtual void BuildControls() {}
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // The background colour (0x00BBGGRR) of a highlighted control, none for the default.
    virtual std::optional<uint32_t> OnCtlColor(int id) { return std::nullopt; }

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void accept() override;

private:
    void RegisterControl(int id, QWidget* widget, int x, int y, int cx, int cy);
    void PressDefaultButton();
    void BuildWindow();
    // Around a control greyed or hidden, and enabled or shown again.
    void KeepFocusFrom(QWidget* control);
    void GiveFocusBack(QWidget* control);

    struct CommandRange {
        uint32_t first, last;
        std::function<void(uint32_t)> handler;
    };

    int m_TemplateId;
    bool m_bCreated = false;
    bool m_bEnded = false;
    int m_nResult = 0;
    std::unordered_map<int, QWidget*> m_Controls;
    std::unordered_map<int, uint32_t> m_ControlColors;  // the controls painted in a colour of their own
    MessageMap m_Messages;
    std::unordered_map<uint32_t, std::function<void()>> m_Commands;
    std::vector<CommandRange> m_CommandRanges;
    std::unique_ptr<WindowNotifySink> m_pNotifySink;
    DialogLayoutOwner m_LayoutOwner{this};
    QPointer<QWidget> m_FocusKept;  // the control that had the focus when it was greyed or hidden
};
