// Small widgets the window's parts are built from, made in their final parents: moving a styled
// widget to another parent restyles it and everything in it.
#pragma once

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QFrame;
class QLabel;
class QLayoutItem;
class QPushButton;
class QWidget;
QT_END_NAMESPACE

namespace vellumark {

QLabel* section_label(QWidget* parent);
QLabel* hint_label(QWidget* parent);
// A push button that Enter presses when it has the focus, as Space does.
QPushButton* panel_button(QWidget* parent, const char* object_name = nullptr);
QFrame* side_separator(QWidget* parent);
// A nested layout keeps the sizes it worked out last until the window next lays itself out, so
// texts and fonts changed since then are not in them yet.
void invalidate_layouts(QLayoutItem* item);

} // namespace vellumark
