// The layout engine's view of a dialog's widgets.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <unordered_map>

#include "app/layout.h"

class CDialogBase;

// The font that layouts give their controls and measure texts in.
class LayoutFont : public QFont {
public:
    using QFont::QFont;
    LayoutFont(const QFont& font) : QFont(font) {}
};

class WidgetLayoutWindow : public LayoutWindow {
public:
    explicit WidgetLayoutWindow(QWidget* widget) : m_pWidget(widget) {}
    LayoutSize WindowSize() const override;
    void SetFont(const LayoutFont* font) override;
    LayoutSize TextExtent(const LayoutFont* font, const std::string& suffix) const override;
    void Show(bool show) override;
    void Move(const LayoutRect& rect) override;
    void SetTabStop(bool tabStop) override;
    int TextWidthNeeded() const override;
    QWidget* Widget() const { return m_pWidget; }

protected:
    QPointer<QWidget> m_pWidget;
};

// The layout owner of one dialog: its controls by id, frames created in its control area.
class DialogLayoutOwner : public LayoutOwner {
public:
    explicit DialogLayoutOwner(CDialogBase* dialog) : m_pDialog(dialog) {}
    LayoutWindow* FindControl(uint32_t id) override;
    std::unique_ptr<LayoutWindow> CreateFrame(LayoutFrameStyle style, uint32_t id) override;
    void Invalidate() override;
    void PlaceAfter(LayoutWindow* previous, LayoutWindow* window) override;
    LayoutWindow* WindowFor(QWidget* widget);

private:
    CDialogBase* m_pDialog;
    std::unordered_map<QWidget*, std::unique_ptr<WidgetLayoutWindow>> m_Windows;
};

// The text a window shows as its own: a label's or button's text, an edit's contents, a
// combo box's current text, a group box's title, else its window title.
QString WindowTextOf(const QWidget* widget);
void SetWindowTextOf(QWidget* widget, const QString& text);

// The texts a control shows by turns as its state changes (a button that starts and stops a
// mode, a readout that shows a number or a word). A push button laid out from its content is
// made as wide as the longest of them, so that none is cut and the button does not jump.
void SetStateTexts(QWidget* widget, const QStringList& texts);
QStringList StateTextsOf(const QWidget* widget);
