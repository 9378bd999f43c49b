/*
 * Turns a flat list of entries into menus and keeps hashes from menu and action to text key,
 * through which later relabelling finds its texts. The constructor and the two add methods create
 * menus and actions without any text, so set_lang must run afterwards, and again after later
 * additions. It walks the bar and the known menus, and _mark fetches each text through _text and
 * writes it back with its mnemonic.
 */
#include "menu_table.h"

#include "i18n.h"
#include "mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vellumark {

MenuTable::MenuTable(QMenuBar* bar, const QList<MenuEntry>& entries)
    : QObject(bar)
    , _bar(bar) {
    // Entries of one menu need not be adjacent: the first with a new title key creates the menu,
    // later ones with that key append to it.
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
            action->setShortcuts(QKeySequence::listFromString(QLatin1String(line.shortcut)));
        if (line.fallback)
            _fallbacks.insert(action, QLatin1String(line.fallback));
        if (line.toggled) {
            action->setCheckable(true);
            // Set before the connection is made, so the first state does not call the entry's
            // callback.
            action->setChecked(line.checked);
            connect(action, &QAction::toggled, this, line.toggled);
        } else {
            connect(action, &QAction::triggered, this, line.handler);
        }
    }
}

// The submenu goes into _menu_keys only: set_lang labels it and its entries, but menu(key) does
// not find it.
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

// The titles of the bar are one group of mnemonics, the entries and submenus of each menu another.
void MenuTable::set_lang(const QString& lang) {
    _mark(_bar->actions(), lang);
    for (QMenu* menu : _menu_keys.keys())
        _mark(menu->actions(), lang);
}

QString MenuTable::_text(QAction* action, const QString& lang) const {
    if (QMenu* menu = action->menu(); menu && _menu_keys.contains(menu))
        return t(lang, _menu_keys.value(menu));
    const auto key = _entry_keys.constFind(action);
    if (key == _entry_keys.constEnd())
        return {};
    const QString fallback = _fallbacks.value(action);
    return fallback.isEmpty() ? t(lang, *key)
                              : t(lang, *key, {{QStringLiteral("default"), fallback}});
}

// Entries the table does not know (the language names) keep their texts and their letters.
void MenuTable::_mark(const QList<QAction*>& actions, const QString& lang) {
    QList<QAction*> known;
    QStringList texts;
    QStringList english;
    for (QAction* action : actions) {
        const QString text = _text(action, lang);
        if (text.isEmpty())
            continue;
        known << action;
        texts << text;
        english << _text(action, QStringLiteral("en"));
    }
    // The texts come fresh from t each time, so marks do not pile up. In one group "File" and
    // "Find" become "&File" and "F&ind", as F is taken by then.
    const QStringList marked = with_mnemonics(texts, english);
    for (qsizetype i = 0; i < known.size(); ++i) {
        if (QMenu* menu = known[i]->menu())
            menu->setTitle(marked[i]);
        else
            known[i]->setText(marked[i]);
    }
}

} // namespace vellumark
