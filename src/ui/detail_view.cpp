/*
 * Gives a screen reader the page's cleaned text: the first view built registers a factory with Qt,
 * the factory makes an accessible object for such views, and that object asks its view for the
 * text when a value or description is wanted.
 */
#include "detail_view.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vellumark {

namespace {

// A document with the page's text; Qt's own interface for a text view reads it as an unnamed
// label holding the engine's frame marks.
class DetailViewAccessible : public QAccessibleWidget {
public:
    explicit DetailViewAccessible(DetailView* view)
        : QAccessibleWidget(view, QAccessible::Document) {}

    QString text(QAccessible::Text which) const override {
        const auto* view = static_cast<const DetailView*>(widget());
        if (which == QAccessible::Value || which == QAccessible::Description)
            return view->reader_text();
        return QAccessibleWidget::text(which);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }
};

QAccessibleInterface* detail_view_accessible(const QString& class_name, QObject* object) {
    // Null for another class name leaves that object to Qt's other factories.
    if (class_name == QLatin1String(DetailView::staticMetaObject.className()) &&
        object->isWidgetType())
        return new DetailViewAccessible(static_cast<DetailView*>(object));
    return nullptr;
}

bool is_private_use(QChar c) {
    // U+FDD0 to U+FDEF are Unicode noncharacters, outside the private-use category, so they need a
    // test by code.
    const char16_t code = c.unicode();
    return c.category() == QChar::Other_PrivateUse || (code >= 0xFDD0 && code <= 0xFDEF);
}

} // namespace

DetailView::DetailView(QWidget* parent)
    : QTextBrowser(parent) {
    // A static local is initialised once per process, so a second view does not install the
    // factory again.
    static const bool factory_installed = [] {
        QAccessible::installFactory(detail_view_accessible);
        return true;
    }();
    Q_UNUSED(factory_installed);
}

QString DetailView::reader_text() const {
    QString text = toPlainText();
    text.removeIf(is_private_use);
    return text.trimmed();
}

} // namespace vellumark
