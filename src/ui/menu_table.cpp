#include "menu_table.h"

#include "i18n.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vellumark {

MenuTable::MenuTable(QMenuBar* bar, const QList<MenuEntry>& entries)
    : QObject(bar)
    , _bar(bar) {
    for (const MenuEntry& line : entries) {
        const QString menu_key = QLatin1String(line.menu);
        QMenu* menu = _menus.value(menu_key);
        if (!menu) {
            menu = _bar->addMenu(QString());
            _menus.insert(menu_key, menu);
            _menu_keys.insert(menu, menu_key);
        }
        if (!line.key) {
            menu->addSeparator();
            continue;
        }
        QAction* action = add_entry(menu, QLatin1String(line.key));
        if (line.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(line.shortcut)));
        if (line.fallback)
            _fallbacks.insert(action, QLatin1String(line.fallback));
        if (line.toggled) {
            action->setCheckable(true);
            action->setChecked(line.checked);
            connect(action, &QAction::toggled, this, line.toggled);
        } else {
            connect(action, &QAction::triggered, this, line.handler);
        }
    }
}

QMenu* MenuTable::add_submenu(QMenu* parent, const QString& key) {
    QMenu* menu = parent->addMenu(QString());
    _menu_keys.insert(menu, key);
    return menu;
}

QAction* MenuTable::add_entry(QMenu* menu, const QString& key) {
    QAction* action = menu->addAction(QString());
    _entry_keys.insert(action, key);
    return action;
}

void MenuTable::set_lang(const QString& lang) {
    for (auto it = _menu_keys.begin(); it != _menu_keys.end(); ++it)
        it.key()->setTitle(t(lang, it.value()));
    for (auto it = _entry_keys.begin(); it != _entry_keys.end(); ++it) {
        const QString fallback = _fallbacks.value(it.key());
        it.key()->setText(fallback.isEmpty()
                              ? t(lang, it.value())
                              : t(lang, it.value(), {{QStringLiteral("default"), fallback}}));
    }
}

} // namespace vellumark
