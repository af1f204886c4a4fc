/*
 * Holds the frame shared by the servo matrix page's modal dialogs. The constructor sets the window
 * flags and minimum size. InitFrame, or LoadFrame followed by RestorePlacement, builds the layout
 * and restores the stored placement. Every resize, minimum-size change and restore arranges the
 * layout again. The placement is saved under "Setup" when the dialog is cancelled or ends without
 * taking its choices.
 */
#include "pages/servo/servosetupdialog.h"

#include <QResizeEvent>

#include <algorithm>

#include "app/icons.h"
#include "app/tabdialog.h"
#include "platform/gui/placement.h"

CServoSetupDialog::CServoSetupDialog(int templateId, const char* layoutName, const char* placementEntry, int minWidth,
                                     int minHeight, bool maximisedByDefault, QWidget* parent)
    : CDialogBase(templateId, parent),
      m_LayoutName(layoutName),
      m_PlacementEntry(placementEntry),
      m_bMaximisedByDefault(maximisedByDefault),
      m_MinWidth(minWidth),
      m_MinHeight(minHeight) {
    // The window gets a maximise and a close button, but no minimise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(minWidth, minHeight);
}

CServoSetupDialog::~CServoSetupDialog() = default;

void CServoSetupDialog::InitFrame(const LayoutControl* items) {
    LoadFrame(items);
    RestorePlacement();
}

void CServoSetupDialog::LoadFrame(const LayoutControl* items) {
    setWindowIcon(ProgramIcon());
    // The old layout is destroyed before the new one is built, so a second call replaces it.
    m_pLayout.reset();
    m_pLayout = MakeDialogLayout(*this, m_LayoutName, items);
}

void CServoSetupDialog::RestorePlacement() {
    // The maximised state is cleared first, and set again only when no placement is stored and the
    // dialog opens maximised by default.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    if (!RestoreWindowPlacement(*this, "Setup", m_PlacementEntry) && m_bMaximisedByDefault)
        setWindowState(windowState() | Qt::WindowMaximized);
    ArrangeFrame(width(), height());
}

void CServoSetupDialog::ArrangeFrame(int cx, int cy) {
    if (m_pLayout && cx > 0 && cy > 0) m_pLayout->Arrange(LayoutClientRect(cx, cy));
}

void CServoSetupDialog::SavePlacement() { ::SaveWindowPlacement(*this, "Setup", m_PlacementEntry); }

void CServoSetupDialog::FitMinimumSize(int needWidth, int needHeight) {
    setMinimumSize(std::max(m_MinWidth, needWidth), std::max(m_MinHeight, needHeight));
    if (width() < minimumWidth() || height() < minimumHeight())
        resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));
    ArrangeFrame(width(), height());
}

void CServoSetupDialog::resizeEvent(QResizeEvent* event) {
    CDialogBase::resizeEvent(event);
    ArrangeFrame(event->size().width(), event->size().height());
}

bool CServoSetupDialog::EndedWithoutTaking() {
    // With no check set, or with a check that passes, OK goes on and takes the choices.
    if (!m_CanTakeChoices || m_CanTakeChoices()) return false;
    SavePlacement();
    EndDialog(IDOK);
    return true;
}

void CServoSetupDialog::OnCancel() {
    SavePlacement();
    EndDialog(IDCANCEL);
}
