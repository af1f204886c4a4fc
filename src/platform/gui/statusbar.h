// A status bar of fixed panes, each a label showing a text or an icon; one pane may stretch
// over the free width, and a pane can hold a widget of its own (a progress bar).
#pragma once

#include <QStatusBar>

#include <functional>
#include <string>
#include <vector>

class QIcon;
class QLabel;

struct StatusPane {
    int width = 0;  // pixels; ignored for the stretching pane
    bool stretch = false;
    bool noBorders = false;
};

class CStatusBar : public QStatusBar {
public:
    explicit CStatusBar(QWidget* parent = nullptr);
    ~CStatusBar() override;
    void SetPanes(const std::vector<StatusPane>& panes);
    int PaneCount() const { return static_cast<int>(m_Panes.size()); }

    // The stretching pane shows a text it cannot hold cut behind an ellipsis, and the whole
    // text as its tooltip; GetPaneText gives the whole text.
    void SetPaneText(int pane, const std::string& text);
    std::string GetPaneText(int pane) const;
    bool PaneTextCut(int pane) const;
    void SetPaneIcon(int pane, const QIcon& icon);
    // Puts widget in the pane's place (the bar takes it over).
    void SetPaneWidget(int pane, QWidget* widget);
    QWidget* PaneWidget(int pane) const;

    // onInput hears every key, mouse button and wheel turn anywhere in the program, its
    // dialogs' too (a pane's notice is held until the user acts); null stops it.
    void WatchUserInput(std::function<void()> onInput);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* Label(int pane) const;
    QLabel* StretchingLabel() const;
    void FitPane(int pane);
    void FitStretchingPane(QLabel* label);

    std::vector<QWidget*> m_Panes;
    std::vector<StatusPane> m_Styles;
    std::vector<QString> m_Texts;  // whole, as set
    std::function<void()> m_OnUserInput;
};
