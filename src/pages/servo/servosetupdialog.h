// What the servo matrix page's modal dialogs share: the program icon, a layout with the main
// font arranged on every resize, a minimum size and a placement kept in "Setup".
#pragma once

#include <functional>
#include <memory>

#include "platform/gui/dialogbase.h"

class CLayout;
struct LayoutControl;

class CServoSetupDialog : public CDialogBase {
    Q_OBJECT
public:
    CServoSetupDialog(int templateId, const char* layoutName, const char* placementEntry, int minWidth, int minHeight,
                      bool maximisedByDefault, QWidget* parent);
    ~CServoSetupDialog() override;

    // Asked as OK is chosen, before the choices go into the image: false when they cannot be
    // taken now. The dialog then ends without taking them, and whoever opened it says why.
    std::function<bool()> m_CanTakeChoices;

protected:
    // OnOK's first step: true when the dialog has ended without taking its choices.
    bool EndedWithoutTaking();
    // The icon, the layout with its controls bound by name, the stored placement.
    void InitFrame(const LayoutControl* items);
    // InitFrame's two steps, for a dialog that fills its controls in between: the icon and a
    // new layout; then the stored placement (or the default state), arranged.
    void LoadFrame(const LayoutControl* items);
    void RestorePlacement();
    // Arranges the layout in a client area of cx by cy; an empty one is left alone.
    void ArrangeFrame(int cx, int cy);
    void SavePlacement();
    // The minimum size grows to what the content needs (never below the dialog's own
    // minimum), and the dialog with it.
    void FitMinimumSize(int needWidth, int needHeight);
    void resizeEvent(QResizeEvent* event) override;
    void OnCancel() override;

private:
    const char* m_LayoutName;
    const char* m_PlacementEntry;
    bool m_bMaximisedByDefault;
    int m_MinWidth, m_MinHeight;
    std::unique_ptr<CLayout> m_pLayout;
};
