#include "platform/gui/tabctrl.h"

#include <QStyleOptionTabWidgetFrame>
#include <QProxyStyle>
#include <QStylePainter>
#include <QPaintEvent>
#include <QTabBar>

#include <algorithm>

namespace {

// Tabs with half the style's padding beside their texts, so that the main window's row of tabs
// fits a 1024-pixel screen in either language without scrolling.
class CompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

}  // namespace

CTabCtrl::CTabCtrl(QWidget* parent) : QWidget(parent), m_pBar(new QTabBar(this)) {
    auto* style = new CompactTabStyle;
    style->setParent(m_pBar);
    m_pBar->setStyle(style);
    m_pBar->setDrawBase(false);
    m_pBar->setExpanding(false);
    m_pBar->setUsesScrollButtons(true);
    connect(m_pBar, &QTabBar::currentChanged, this, [this](int) {
        if (m_bQuiet) return;
        OnSelChange();
        if (m_OnSelChange) m_OnSelChange();
    });
}

int CTabCtrl::InsertItem(int index, const std::string& text) {
    m_bQuiet = true;  // the first tab becomes current by itself, without a notification
    int at = m_pBar->insertTab(index, QString::fromStdString(text));
    m_bQuiet = false;
    m_pBar->setGeometry(0, 0, width(), m_pBar->sizeHint().height());
    return at;
}

void CTabCtrl::SetItemText(int index, const std::string& text) {
    m_pBar->setTabText(index, QString::fromStdString(text));
}

void CTabCtrl::SetItemIcon(int index, const QIcon& icon) { m_pBar->setTabIcon(index, icon); }

std::string CTabCtrl::GetItemText(int index) const { return m_pBar->tabText(index).toStdString(); }

int CTabCtrl::GetItemCount() const { return m_pBar->count(); }

int CTabCtrl::GetCurSel() const { return m_pBar->currentIndex(); }

int CTabCtrl::SetCurSel(int index) {
    if (index < 0 || index >= m_pBar->count()) return -1;
    int previous = m_pBar->currentIndex();
    m_bQuiet = true;
    m_pBar->setCurrentIndex(index);
    m_bQuiet = false;
    return previous;
}

QRect CTabCtrl::GetItemRect(int index) const { return m_pBar->tabRect(index).translated(m_pBar->pos()); }

QRect CTabCtrl::GetDisplayRect() const {
    int top = m_pBar->count() > 0 ? m_pBar->geometry().bottom() + 1 : 0;
    return QRect(0, top, width(), height() - top);
}

void CTabCtrl::resizeEvent(QResizeEvent*) { m_pBar->setGeometry(0, 0, width(), m_pBar->sizeHint().height()); }

void CTabCtrl::paintEvent(QPaintEvent* event) {
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = GetDisplayRect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = m_pBar->sizeHint();
    // Drawn in bands of a few rows, the same pixels: a frame line of more rows than about a
    // hundred goes to the raster engine's thread pool, which for a whole window's frame costs
    // more in waking threads than the drawing itself.
    constexpr int kBandRows = 32;
    const QRect dirty = event->rect();
    for (int top = dirty.top(); top <= dirty.bottom(); top += kBandRows) {
        painter.setClipRect(QRect(dirty.left(), top, dirty.width(), std::min(kBandRows, dirty.bottom() + 1 - top)));
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
    }
}
