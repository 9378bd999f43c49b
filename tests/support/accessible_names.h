// What a screen reader is told about the controls below a widget, read through Qt's
// accessibility interfaces as an assistive tool reads them.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QTextEdit>
#include <QWidget>

namespace vellumark::test {

struct AccessibleControl {
    QWidget* widget;
    QString role;
    QString name;
};

inline QString accessible_name(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

inline QString role_name(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? QString::number(int(face->role()), 16) : QString();
}

inline bool is_control(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) ||
           widget->inherits("vellumark::StatCard");
}

// Every control below root a user can reach (shown, or on a tab page not in front), in the
// order of the widget tree; a spin box's inner field and a combo box's own list are its parts.
inline QList<AccessibleControl> accessible_controls(QWidget* root) {
    QList<AccessibleControl> controls;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!is_control(widget) || widget->isHidden())
            continue;
        if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
            qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        if (widget->parentWidget() && widget->parentWidget()->inherits("QComboBoxPrivateContainer"))
            continue;
        if (widget->window() != root->window())
            continue; // a combo box's popup
        if (qobject_cast<QAbstractItemView*>(widget->parentWidget()))
            continue; // a table's headers, which its own interface presents
        controls.append({widget, role_name(widget), accessible_name(widget)});
    }
    return controls;
}

} // namespace vellumark::test
