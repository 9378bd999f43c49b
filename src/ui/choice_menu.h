// The entries of a menu of which one at most is checked, each standing for a code: the languages,
// the themes.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QAction;
class QActionGroup;
class QMenu;
QT_END_NAMESPACE

namespace vellumark {

class ChoiceMenu : public QObject {
    Q_OBJECT

public:
    explicit ChoiceMenu(QMenu* menu);

    // Makes the action an entry for the code, checked when the code is the current one.
    void add(QAction* action, const QString& code, const QString& current);
    // Exactly the code's entry is checked; none is when no entry stands for it.
    void check(const QString& code);

signals:
    // An entry was chosen, also the one already checked; it is checked again before this.
    void chosen(const QString& code);

private:
    QActionGroup* _group;
    QHash<QString, QAction*> _entries;
};

} // namespace vellumark
