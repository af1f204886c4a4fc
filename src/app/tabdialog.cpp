#include "app/tabdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>

#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/inplaceedit.h"
#include "platform/gui/trackbar.h"
#include "platform/gui/xlistctrl.h"

CTabDialog::CTabDialog(int templateId, QWidget* parent) : CDialogBase(templateId, parent) {}

CTabDialog::~CTabDialog() = default;

void CTabDialog::ReplaceLayout(const char* layoutName, const LayoutControl* items) {
    m_pLayout.reset();
    m_pLayout = MakeDialogLayout(*this, layoutName, items);
}

void CTabDialog::resizeEvent(QResizeEvent* event) {
    CDialogBase::resizeEvent(event);
    m_bArrangeOnShow = false;
    OnSize(event->size().width(), event->size().height());
}

void CTabDialog::showEvent(QShowEvent* event) {
    CDialogBase::showEvent(event);
    if (m_bArrangeOnShow) Relayout();
}

void CTabDialog::SetTabShown(bool shown) {
    m_bTabShown = shown;
    if (shown && m_bLiveValuesMissed) {
        m_bLiveValuesMissed = false;
        RefreshLiveValues();
    }
}

bool CTabDialog::LiveValuesShown() {
    if (!m_bTabShown) m_bLiveValuesMissed = true;
    return m_bTabShown;
}

void CTabDialog::CancelEdits() {
    // A question about a device that is no longer there ends with the page's editors.
    EndQuestionsNoLongerAsked();
    // Ending one editor may refill the page and take others with it.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* w : findChildren<QWidget*>()) widgets.append(w);
    for (const QPointer<QWidget>& w : widgets) {
        if (auto* edit = dynamic_cast<CEditNew*>(w.data())) edit->Cancel();
        else if (auto* combo = dynamic_cast<CComboBoxNew*>(w.data())) combo->Cancel();
    }
    for (const QPointer<QWidget>& w : widgets) {
        if (auto* list = dynamic_cast<CXListCtrl*>(w.data())) list->CancelEdit();
        else if (auto* bar = dynamic_cast<TrackBar*>(w.data())) bar->CancelDrag();
    }
    // An open drop-down list is a popup of its combo box; asking a combo for its list would
    // make one for every combo of the page.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        auto* box = qobject_cast<QComboBox*>(popup->parentWidget());
        if (box && isAncestorOf(box)) box->hidePopup();
    }
}

void CTabDialog::OnSize(int cx, int cy) {
    // A minimised or empty page is not arranged.
    if (m_pLayout && cx > 0 && cy > 0) m_pLayout->Arrange(LayoutClientRect(cx, cy));
}

void CTabDialog::Relayout() {
    m_bArrangeOnShow = false;
    OnSize(width(), height());
}

void CTabDialog::RelayoutWhenShown() {
    if (isVisible()) {
        Relayout();
        return;
    }
    // Nobody sees a hidden page's arrangement; a size change on the way reaches it as a resize
    // event when it is shown. A new layout still takes its first sizing from now.
    m_bArrangeOnShow = true;
    if (m_pLayout && width() > 0 && height() > 0) m_pLayout->HoldFirstRect(LayoutClientRect(width(), height()));
}

LayoutRect LayoutClientRect(int cx, int cy) { return LayoutRect{4, 4, cx - 4, cy - 4}; }

std::unique_ptr<CLayout> MakeDialogLayout(CDialogBase& dialog, const char* layoutName, const LayoutControl* items) {
    auto layout = std::make_unique<CLayout>(dialog.GetLayoutOwner());
    layout->Load(TheApp().m_strLayoutFile, layoutName);
    layout->SetFont(TheApp().m_pMainDlg ? &TheApp().m_pMainDlg->m_Font : nullptr);
    layout->BindControls(items);
    return layout;
}
