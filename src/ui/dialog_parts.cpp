/*
 * Builds labels, lines and buttons that style sheets can pick out by object name, and renames such
 * a widget while it is in use. Each new widget belongs to the parent it is given, or to the caller
 * when that is null.
 */
#include "dialog_parts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace vellumark {

namespace {

QFrame* line(QFrame::Shape shape, const QString& object_name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(shape);
    if (!object_name.isEmpty())
        frame->setObjectName(object_name);
    return frame;
}

} // namespace

QLabel* named_label(const QString& object_name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    return label;
}

QLabel* caption_for(const QString& text, QWidget* input, QWidget* parent) {
    QLabel* label = named_label(QStringLiteral("SectionLabel"), text, parent);
    label->setBuddy(input);
    input->setAccessibleName(text);
    return label;
}

QFrame* horizontal_line(const QString& object_name, QWidget* parent) {
    return line(QFrame::HLine, object_name, parent);
}

QFrame* vertical_line(const QString& object_name, QWidget* parent) {
    QFrame* frame = line(QFrame::VLine, object_name, parent);
    frame->setProperty("vertical", true);
    return frame;
}

QString literal_caption(QString caption) {
    // Qt draws a doubled ampersand as one, so "Info & Status" is stored as "Info && Status" and
    // shown as written.
    return caption.replace(u'&', QStringLiteral("&&"));
}

QPushButton* caption_button(const QString& caption, QWidget* parent) {
    return new QPushButton(literal_caption(caption), parent);
}

void rename_and_restyle(QWidget* widget, const QString& object_name) {
    widget->setObjectName(object_name);
    // Unpolishing first takes off what the style applied under the old name; polishing then
    // matches the rules again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace vellumark
