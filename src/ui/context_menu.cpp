/*
 * Turns a list of lines into a menu, keeping their order.
 */
#include "context_menu.h"

#include <QMenu>

namespace vellumark {

std::unique_ptr<QMenu> build_menu(QWidget* parent, const QList<MenuLine>& lines) {
    auto menu = std::make_unique<QMenu>(parent);
    for (const MenuLine& line : lines) {
        if (line.text.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(line.text);
        action->setEnabled(line.enabled);
        // With the parent as context, the connection ends when the parent is destroyed.
        QObject::connect(action, &QAction::triggered, parent, line.action);
    }
    return menu;
}

} // namespace vellumark
