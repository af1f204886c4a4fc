/*
 * Builds menu bars and menus from MenuRow tables, keeping a stack of the popups that are still
 * open. Each item is a QAction whose data holds its command id. The lookups search depth-first
 * through submenus by that id. The item setters return whether the id was found.
 */
#include "platform/gui/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace {
QMenu* AddPopup(QWidget* target, const QString& text) {
    // A target that is neither a menu bar nor a menu gets no popup, and the result is null.
    if (auto* bar = qobject_cast<QMenuBar*>(target)) return bar->addMenu(text);
    if (auto* menu = qobject_cast<QMenu*>(target)) return menu->addMenu(text);
    return nullptr;
}

QAction* AddItem(QWidget* target, uint32_t id, const QString& text) {
    // The action is a child of its target and is deleted with it.
    auto* action = new QAction(text, target);
    action->setData(QVariant::fromValue(id));
    target->addAction(action);
    return action;
}
}  // namespace

void AppendMenuRows(QWidget* menu, const MenuRow* rows) {
    // The top of the stack is the menu that receives the next rows.
    std::vector<QWidget*> stack{menu};
    // A null table adds nothing.
    for (; rows && rows->kind != MenuRowKind::End; ++rows) {
        QWidget* target = stack.back();
        // A row without text gets an empty title.
        const QString text = QString::fromUtf8(rows->text ? rows->text : "");
        switch (rows->kind) {
            case MenuRowKind::Popup:
                if (QMenu* popup = AddPopup(target, text)) stack.push_back(popup);
                break;
            case MenuRowKind::Item:
                AddItem(target, rows->id, text);
                break;
            case MenuRowKind::Separator:
                if (auto* m = qobject_cast<QMenu*>(target))
                    m->addSeparator();
                else if (auto* bar = qobject_cast<QMenuBar*>(target))
                    bar->addSeparator();
                break;
            case MenuRowKind::EndPopup:
                // The root menu is never popped, so an EndPopup with no open popup is ignored.
                if (stack.size() > 1) stack.pop_back();
                break;
            case MenuRowKind::End:
                break;
        }
    }
}

uint32_t MenuCommandId(const QAction* action) {
    // Submenus and separators give 0, so an id of 0 never names a command.
    return action && !action->menu() && !action->isSeparator() ? action->data().toUInt() : 0;
}

QAction* FindMenuCommand(QWidget* menu, uint32_t id) {
    if (!menu || id == 0) return nullptr;
    for (QAction* action : menu->actions()) {
        // Submenus are searched where they stand, so with duplicate ids the first match in menu
        // order wins.
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindMenuCommand(sub, id)) return found;
        } else if (MenuCommandId(action) == id) {
            return action;
        }
    }
    return nullptr;
}

QMenu* MenuPopupAt(QWidget* menu, int position) {
    if (!menu) return nullptr;
    const QList<QAction*> actions = menu->actions();
    // The position counts every action, separators and plain items included; a position that holds
    // no popup gives null.
    if (position < 0 || position >= actions.size()) return nullptr;
    return actions[position]->menu();
}

bool SetMenuItemText(QWidget* menu, uint32_t id, const std::string& text) {
    QAction* action = FindMenuCommand(menu, id);
    if (action) action->setText(QString::fromStdString(text));
    return action != nullptr;
}

bool EnableMenuItem(QWidget* menu, uint32_t id, bool enable) {
    QAction* action = FindMenuCommand(menu, id);
    if (action) action->setEnabled(enable);
    return action != nullptr;
}

bool CheckMenuItem(QWidget* menu, uint32_t id, bool check) {
    QAction* action = FindMenuCommand(menu, id);
    if (!action) return false;
    // Checking makes an item checkable, and unchecking never makes it uncheckable again.
    action->setCheckable(check || action->isCheckable());
    action->setChecked(check);
    return true;
}

QAction* AppendMenuItem(QMenu* menu, uint32_t id, const std::string& text) {
    // A null menu gives null.
    return menu ? AddItem(menu, id, QString::fromStdString(text)) : nullptr;
}
