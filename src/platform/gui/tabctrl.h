// A tab control: a row of tabs above a framed display area. The pages shown in that area
// are windows of their own, laid over it by the owner. Selecting a tab by hand notifies the
// owner (and the control's own OnSelChange); selecting it from code does not.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QIcon;
class QTabBar;

class CTabCtrl : public QWidget {
public:
    explicit CTabCtrl(QWidget* parent = nullptr);

    int InsertItem(int index, const std::string& text);
    void SetItemText(int index, const std::string& text);
    std::string GetItemText(int index) const;
    // The small picture in front of a tab's text.
    void SetItemIcon(int index, const QIcon& icon);
    int GetItemCount() const;
    int GetCurSel() const;  // -1 when there is no tab
    // Selects without a notification; returns the previous selection (-1 when none), or -1
    // when index names no tab.
    virtual int SetCurSel(int index);
    // The tab's rectangle and the display area below the tabs, in this control's coordinates.
    QRect GetItemRect(int index) const;
    QRect GetDisplayRect() const;

    // The owner's handler of a selection change by the user.
    void SetOnSelChange(std::function<void()> handler) { m_OnSelChange = std::move(handler); }
    QTabBar* Bar() const { return m_pBar; }

protected:
    // The control's own reaction to a selection change, before the owner's.
    virtual void OnSelChange() {}
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTabBar* m_pBar;
    std::function<void()> m_OnSelChange;
    bool m_bQuiet = false;  // selection set by code
};
