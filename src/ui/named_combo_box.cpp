/*
 * Gives NamedComboBox an accessibility interface of its own. The first box constructed installs a
 * factory with Qt; when Qt needs an interface for such a box, the factory hands it a
 * NamedComboAccessible, which reads name and value from the widget and leaves other texts to
 * QAccessibleWidget.
 */
#include "named_combo_box.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vellumark {

namespace {

// Named by its accessible name, its value the current item; it opens its list as Qt's does.
class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text which) const override {
        const auto* combo = static_cast<const QComboBox*>(widget());
        if (which == QAccessible::Value)
            return combo->currentText();
        // A box without an accessible name falls through to the base class.
        if (which == QAccessible::Name && !combo->accessibleName().isEmpty())
            return combo->accessibleName();
        return QAccessibleWidget::text(which);
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            static_cast<QComboBox*>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt asks by class name; null for any other class leaves the object to other factories and Qt's
// own interfaces.
QAccessibleInterface* named_combo_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(NamedComboBox::staticMetaObject.className()) &&
        object->isWidgetType())
        return new NamedComboAccessible(static_cast<NamedComboBox*>(object));
    return nullptr;
}

} // namespace

NamedComboBox::NamedComboBox(QWidget* parent)
    : QComboBox(parent) {
    // The static's initialiser runs once per process, so further boxes do not register the factory
    // again.
    static const bool factory_installed = [] {
        QAccessible::installFactory(named_combo_accessible);
        return true;
    }();
    Q_UNUSED(factory_installed);
}

} // namespace vellumark
