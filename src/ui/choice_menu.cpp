#include "choice_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace vellumark {

ChoiceMenu::ChoiceMenu(QMenu* menu)
    : QObject(menu)
    , _group(new QActionGroup(this)) {
    // A stored code outside the entries checks none, which a strictly exclusive group forbids.
    _group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
}

void ChoiceMenu::add(QAction* action, const QString& code, const QString& current) {
    action->setCheckable(true);
    action->setChecked(code == current);
    _group->addAction(action);
    _entries.insert(code, action);
    // The optional group unchecks an entry chosen again: it is checked anew first.
    connect(action, &QAction::triggered, this, [this, code] {
        check(code);
        emit chosen(code);
    });
}

void ChoiceMenu::check(const QString& code) {
    for (auto it = _entries.cbegin(); it != _entries.cend(); ++it)
        it.value()->setChecked(it.key() == code);
}

} // namespace vellumark
