// What the servo matrix page's small modal dialogs share: the program icon, a layout with the
// main font arranged on every resize, a minimum size and a placement kept in "Setup".
#pragma once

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

protected:
    // The icon, the layout with its controls bound by name, the stored placement.
    void InitFrame(const LayoutControl* items);
    void SavePlacement();
    void resizeEvent(QResizeEvent* event) override;
    void OnCancel() override;

private:
    const char* m_LayoutName;
    const char* m_PlacementEntry;
    bool m_bMaximisedByDefault;
    std::unique_ptr<CLayout> m_pLayout;
};
