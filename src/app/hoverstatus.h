// The info pane's text of a page that describes the point under the mouse: the servo monitor's
// cells, the RF usage spectra. The page's handler gets every move over the page and its watched
// areas as a point of the page, and a point off the page when the mouse leaves it: no move tells
// where it went, and the last point inside would go on describing what the mouse left.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <string>

class QWidget;

// A member of the page: it goes before the page's widget, whose end hides the page.
class HoverStatus : public QObject {
public:
    using MoveHandler = std::function<void(const QPoint& pagePoint)>;

    HoverStatus(QWidget& page, MoveHandler onMove);

    // Moves over area (a child of the page) reach the handler too.
    void Watch(QWidget* area);
    // Writes text to the info pane when it is not what this page wrote last. While the pane
    // cuts it, the page's tooltip holds the whole text: the mouse cannot reach the pane's own
    // tooltip without leaving what the text describes.
    void Show(const std::string& text);
    const std::string& Text() const { return m_Text; }

    // Outside every page.
    static QPoint OffPage() { return QPoint(-1, -1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowWholeAsTooltip(const QString& tip);

    QWidget& m_Page;
    MoveHandler m_OnMove;
    std::string m_Text;
};
