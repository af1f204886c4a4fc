// The status bar as a person reads it.
#pragma once

#include <QLabel>

#include <string>

#include "app/vorlantadlg.h"
#include "platform/gui/statusbar.h"

namespace programtest {

// What keeps the status bar from reading whole ("" when nothing does): every pane lies inside
// the bar, which lies inside the window; each text pane lies over no other pane (the progress
// box among them) and is wide and high enough for what it shows; a pane that shows only part
// of its text ends it with an ellipsis and holds the whole text in its tooltip.
inline std::string PaneReadingFault(const CVorlantaDlg& dlg) {
    const CStatusBar& bar = *dlg.StatusBar();
    if (!dlg.rect().contains(bar.geometry())) return "the bar lies outside the window";
    for (int pane = 0; pane < bar.PaneCount(); ++pane)
        if (!bar.rect().contains(bar.PaneWidget(pane)->geometry())) return "pane " + std::to_string(pane) + " reaches past the bar";
    for (int pane = 0; pane < 2; ++pane) {
        const QLabel& label = *static_cast<const QLabel*>(bar.PaneWidget(pane));
        const std::string which = "pane " + std::to_string(pane) + " (" + label.text().toStdString() + ")";
        const QRect shown = label.geometry();
        for (int other = 0; other < bar.PaneCount(); ++other)
            if (other != pane && shown.intersects(bar.PaneWidget(other)->geometry()))
                return which + " lies over pane " + std::to_string(other);
        if (label.text().isEmpty()) continue;
        const QString whole = QString::fromStdString(bar.GetPaneText(pane));
        if (label.text() != whole) {
            if (!label.text().endsWith(QChar(0x2026))) return which + " shows part of its text without an ellipsis";
            if (label.toolTip() != whole) return which + " cuts its text and does not hold it whole in its tooltip";
        }
        const bool fits = label.wordWrap() ? label.height() >= label.heightForWidth(label.width())
                                           : label.width() >= label.sizeHint().width() && label.height() >= label.sizeHint().height();
        if (!fits) return which + " is too small for its text";
    }
    return "";
}

}  // namespace programtest
