// The menu bar, built from one table of entries. An entry only names its menu, its text key and
// shortcut, and what it forwards to; the texts follow the language (set_lang), each with a
// mnemonic of its own within its menu.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QMenuBar;
QT_END_NAMESPACE

namespace vellumark {

struct MenuEntry {
    const char* menu = nullptr;     // the title key of its menu; menus stand in the order they come
    const char* key = nullptr;      // its text key; none for a separator
    const char* shortcut = nullptr; // several are separated by "; "
    std::function<void()> handler = {};
    // Set for an entry that can be checked, which gets its state whenever it changes.
    std::function<void(bool)> toggled = {};
    bool checked = false;           // the first state of an entry that can be checked
    const char* fallback = nullptr; // the text where a language's table lacks the key
};

class MenuTable : public QObject {
    Q_OBJECT

public:
    MenuTable(QMenuBar* bar, const QList<MenuEntry>& entries);

    QMenu* menu(const QString& key) const { return _menus.value(key); }
    // The entry of a key that stands in one menu only.
    QAction* entry(const QString& key) const { return _entry_keys.key(key, nullptr); }
    // Every entry of a key, one for each menu it stands in.
    QList<QAction*> entries(const QString& key) const { return _entry_keys.keys(key); }
    // A submenu at the end of a menu, its title following the language.
    QMenu* add_submenu(QMenu* parent, const QString& key);
    // An entry at the end of a menu, its text following the language.
    QAction* add_entry(QMenu* menu, const QString& key);
    void set_lang(const QString& lang);

private:
    // The text of a title or entry of the table in the language; empty for any other.
    QString _text(QAction* action, const QString& lang) const;
    void _mark(const QList<QAction*>& actions, const QString& lang);

    QMenuBar* _bar;
    QHash<QString, QMenu*> _menus;
    QHash<QMenu*, QString> _menu_keys;    // menu -> its title key
    QHash<QAction*, QString> _entry_keys; // entry -> its text key
    QHash<QAction*, QString> _fallbacks;  // entry -> its text where the table lacks its key
};

} // namespace vellumark
