// Finding widgets the way a user does: by the text they show, or by where they sit in a layout.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace vellumark::test {

// A caption as the user sees it: "&&" shows as "&", a single "&" marks a shortcut and is hidden.
inline QString shown_text(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        shown += caption[i];
    }
    return shown;
}

inline QString shown_text(const QLabel* label) {
    return label->text();
}
inline QString shown_text(const QAbstractButton* button) {
    return shown_text(button->text());
}

// The one visible-text match below root; throws when there is none or more than one, which
// fails the test with the text it looked for.
template <class T> T* with_text(const QWidget* root, const QString& text) {
    T* found = nullptr;
    for (T* widget : root->findChildren<T*>()) {
        if (shown_text(widget) != text)
            continue;
        if (found)
            throw std::runtime_error("more than one widget shows " + text.toStdString());
        found = widget;
    }
    if (!found)
        throw std::runtime_error("no widget shows " + text.toStdString());
    return found;
}

inline QAbstractButton* button(const QWidget* root, const QString& text) {
    return with_text<QAbstractButton>(root, text);
}

inline QLabel* label(const QWidget* root, const QString& text) {
    return with_text<QLabel>(root, text);
}

namespace detail {
inline QLayout* layout_holding(QLayout* layout, const QWidget* widget) {
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            if (QLayout* found = layout_holding(inner, widget))
                return found;
    return nullptr;
}
} // namespace detail

// The widget placed right after `widget` in the layout that holds it.
inline QWidget* widget_after(const QWidget* widget) {
    QWidget* parent = widget->parentWidget();
    QLayout* layout =
        parent && parent->layout() ? detail::layout_holding(parent->layout(), widget) : nullptr;
    if (!layout)
        throw std::runtime_error("widget is in no layout");
    QLayoutItem* next = layout->itemAt(layout->indexOf(widget) + 1);
    if (!next || !next->widget())
        throw std::runtime_error("no widget follows");
    return next->widget();
}

template <class T> T* widget_after_as(const QWidget* widget) {
    T* next = qobject_cast<T*>(widget_after(widget));
    if (!next)
        throw std::runtime_error("the widget that follows has another type");
    return next;
}

} // namespace vellumark::test
