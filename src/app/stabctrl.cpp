/*
 * Keeps a list of unowned controls for each tab index and shows only the selected tab's controls.
 * It mirrors the tab control's enabled state onto all of them. A selection change, by click or by
 * SetCurSel, hides the old tab's controls before showing the new tab's.
 */
#include "app/stabctrl.h"

#include <QEvent>

#include "platform/trace.h"

bool CSTabCtrl::CPageToControlsMap::ShowControls(int tab, bool show) {
    auto it = m_Pages.find(tab);
    if (it == m_Pages.end()) return false;
    for (QWidget* control : it->second.m_Controls) control->setVisible(show);
    return true;
}

bool CSTabCtrl::CPageToControlsMap::EnableControls(int tab, bool enable) {
    auto it = m_Pages.find(tab);
    if (it == m_Pages.end()) return false;
    for (QWidget* control : it->second.m_Controls) control->setEnabled(enable);
    return true;
}

CSTabCtrl::CSTabCtrl(QWidget* parent) : CTabCtrl(parent) {}

bool CSTabCtrl::AttachControlToTab(QWidget* control, int tab) {
    // Tabs must exist before controls are attached to them.
    if (!control || tab < 0 || tab >= GetItemCount()) {
        Trace("CSTabCtrl: no tab %i to attach a control to\n", tab);
        return false;
    }
    m_Pages.Attach(tab, control);
    control->hide();
    return true;
}

int CSTabCtrl::SetCurSel(int index) {
    int previous = CTabCtrl::SetCurSel(index);
    OnSelChange();
    return previous;
}

void CSTabCtrl::OnSelChange() {
    // Hide the old group first: a control on both tabs ends up shown.
    m_Pages.ShowControls(m_nCurrent, false);
    m_nCurrent = GetCurSel();
    m_Pages.ShowControls(m_nCurrent, true);
}

void CSTabCtrl::changeEvent(QEvent* event) {
    CTabCtrl::changeEvent(event);
    // Every attached control takes the tab control's state, overriding any enabling set on that
    // control alone.
    if (event->type() == QEvent::EnabledChange)
        for (int tab = 0; tab < GetItemCount(); ++tab) m_Pages.EnableControls(tab, isEnabled());
}
