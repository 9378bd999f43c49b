// Small pieces the dialogs are built from: labels and lines that the style sheets select by
// object name.
#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QFrame;
class QLabel;
class QPushButton;
class QWidget;
QT_END_NAMESPACE

namespace vellumark {

QLabel* named_label(const QString& object_name, const QString& text, QWidget* parent = nullptr);

// A section caption that names the input beside it: the caption is the input's buddy, and a
// screen reader reads its text as the input's name (a combo box would otherwise be read by its
// current value, a field by nothing at all).
QLabel* caption_for(const QString& text, QWidget* input, QWidget* parent);

// A horizontal or vertical line; an empty object name leaves it to the type rules. A vertical
// line carries the property vertical=true, so that a sheet can draw it on its left side.
QFrame* horizontal_line(const QString& object_name, QWidget* parent = nullptr);
QFrame* vertical_line(const QString& object_name, QWidget* parent = nullptr);

// A button showing the caption as it is: a single "&" in a translation ("Info & Status") would
// otherwise turn the next letter into a keyboard shortcut and vanish.
QPushButton* caption_button(const QString& caption, QWidget* parent);
QString literal_caption(QString caption);

// Gives a widget a new object name and restyles it at once: the style sheets select on the
// name, and a changed name does not take effect until the widget is polished again.
void rename_and_restyle(QWidget* widget, const QString& object_name);

} // namespace vellumark
