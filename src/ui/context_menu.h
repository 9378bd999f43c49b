// Context menus made anew each time they open, from lines that say what each entry shows, whether
// it can be chosen and what it does.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QMenu;
class QWidget;
QT_END_NAMESPACE

namespace vellumark {

// One line of a context menu; a line without a text is a separator.
struct MenuLine {
    QString text;
    bool enabled = false;
    std::function<void()> action;
};

inline const MenuLine SEPARATOR{};

// The menu, its entries running their actions when chosen.
std::unique_ptr<QMenu> build_menu(QWidget* parent, const QList<MenuLine>& lines);

} // namespace vellumark
