// The About box and the text dialog of the Help menu (how to use, data sources).
#pragma once

#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QDialog;
class QWidget;
QT_END_NAMESPACE

namespace vellumark {

// Title, version of this build and description, in the given language.
std::unique_ptr<QDialog> make_about_dialog(const QString& lang, QWidget* parent);

// content is plain or rich text, as the label detects it.
std::unique_ptr<QDialog> make_text_dialog(const QString& lang, const QString& title,
                                          const QString& content, QWidget* parent);

// The About box, and the Help menu's text on a topic ("usage" or "sources"), each run modally.
void show_about_dialog(const QString& lang, QWidget* parent);
void show_help_text(const QString& lang, const char* topic, QWidget* parent);

} // namespace vellumark
