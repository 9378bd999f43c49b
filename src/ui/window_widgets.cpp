/*
 * Creates the window's small labels, buttons and separators with the object names the style sheets
 * select on, and clears the cached sizes of nested layouts.
 */
#include "window_widgets.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace vellumark {

QLabel* section_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("SectionLabel"));
    return label;
}

QLabel* hint_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("SideHint"));
    label->setWordWrap(true);
    return label;
}

QPushButton* panel_button(QWidget* parent, const char* object_name) {
    auto* button = new QPushButton(parent);
    // Enter presses a focused button, as Space does.
    button->setAutoDefault(true);
    // Without a name the button matches no rule that selects on an object name.
    if (object_name)
        button->setObjectName(QLatin1String(object_name));
    return button;
}

QFrame* side_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("SideSeparator"));
    line->setFrameShape(QFrame::HLine);
    return line;
}

// Goes down through nested layouts only: layout() is null for a widget or a spacer, which ends the
// recursion there, so a layout set on a child widget is not reached.
void invalidate_layouts(QLayoutItem* item) {
    item->invalidate();
    if (QLayout* layout = item->layout())
        for (int i = 0; i < layout->count(); ++i)
            invalidate_layouts(layout->itemAt(i));
}

} // namespace vellumark
