// The base of every tab page: a modeless child dialog that owns its layout, lays itself out
// whenever it is resized and cannot be closed by Enter or Escape. The main window calls its
// three operations on every page that has a tab.
#pragma once

#include <memory>

#include "app/layout.h"
#include "platform/gui/dialogbase.h"

class CTabDialog : public CDialogBase {
public:
    explicit CTabDialog(int templateId, QWidget* parent = nullptr);
    ~CTabDialog() override;

    // Translate every text of the page in the current language.
    virtual void UpdateLanguageData() {}
    // Replace the layout with a new one from the page's layout name.
    virtual void LoadLayout() {}
    // The setup data or the devices present have changed: refill and enable the controls.
    virtual void UpdateSetupData() {}
    // Ends every edit the user has open on the page without taking it: in-place editors (told
    // not ok), list cell editors, open drop-down lists and slider drags. What they were opened
    // on is about to be shown anew, or to belong to another device; an entry made there must
    // not go to it. Open questions about a device that is no longer there end too.
    virtual void CancelEdits();

    // Lays the page out in its current client area (what a size change does).
    void Relayout();
    // The same for a shown page; a hidden one is laid out when it is next shown.
    void RelayoutWhenShown();
    // The main window tells each page whether its tab is the one shown. A page behind another
    // tab does no work for live values it does not show, and catches up when it is shown.
    void SetTabShown(bool shown);

    std::unique_ptr<CLayout> m_pLayout;

protected:
    // The usual LoadLayout: the old layout goes, a new one is built from the layout name
    // with the main window's font and the page's Items table.
    void ReplaceLayout(const char* layoutName, const LayoutControl* items);
    // Arranges the layout; a page that overrides it calls the base first.
    virtual void OnSize(int cx, int cy);

    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // For the live-value handlers: false while the page's tab is not shown, and the page's
    // RefreshLiveValues runs when it is shown again. True for a page outside the main window.
    bool LiveValuesShown();
    // Shows every live value as it is now: the page was behind another tab while values came.
    virtual void RefreshLiveValues() {}

private:
    bool m_bArrangeOnShow = false;
    bool m_bTabShown = true;
    bool m_bLiveValuesMissed = false;
};

// A dialog's layout built the usual way: from "Layout.xml" of the running program, with the
// main window's font, bound to the dialog's controls of items.
std::unique_ptr<CLayout> MakeDialogLayout(CDialogBase& dialog, const char* layoutName, const LayoutControl* items);

// A client area shrunk by 4 pixels on every side, the rectangle that pages and editing
// dialogs arrange their layouts in.
LayoutRect LayoutClientRect(int cx, int cy);
