// A tab control that shows, hides and enables groups of controls by tab, so that one page
// can carry several sets of controls on one tab strip.
#pragma once

#include <map>
#include <vector>

#include "platform/gui/tabctrl.h"

class CSTabCtrl : public CTabCtrl {
public:
    // The controls of one tab, in the order attached; not owned.
    class CSTabPage {
    public:
        std::vector<QWidget*> m_Controls;
    };

    // The pages by tab index.
    class CPageToControlsMap {
    public:
        void Attach(int tab, QWidget* control) { m_Pages[tab].m_Controls.push_back(control); }
        // Each reports false for a tab without a page.
        bool ShowControls(int tab, bool show);
        bool EnableControls(int tab, bool enable);
        void Clear() { m_Pages.clear(); }

    private:
        std::map<int, CSTabPage> m_Pages;
    };

    explicit CSTabCtrl(QWidget* parent = nullptr);

    // Adds control to the tab's group and hides it; false (nothing attached) for an index
    // beyond the tabs. A control may belong to several tabs.
    virtual bool AttachControlToTab(QWidget* control, int tab);
    // Selects the tab, then switches the groups as a click would; returns the previous
    // selection.
    int SetCurSel(int index) override;
    int CurrentPage() const { return m_nCurrent; }

protected:
    void OnSelChange() override;
    void changeEvent(QEvent* event) override;

private:
    int m_nCurrent = -1;
    CPageToControlsMap m_Pages;
};
