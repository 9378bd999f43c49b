// The log panel: one coloured line per message, the newest kept in view, and its context menu
// (copy, copy all, select all, save, clear).
#pragma once

#include "theme_colours.h"

#include <QString>
#include <QTextEdit>

namespace vellumark {

class LogView : public QTextEdit {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    // The colour of a level; an unknown level has the colour of "info".
    static Ink level_ink(const QString& level);

    void set_lang(const QString& lang) { _lang = lang; }
    void append_line(const QString& message, const QString& level = QStringLiteral("info"));
    // Asks for a file and writes the log's text to it.
    void save_log();

signals:
    // A short report for the status bar.
    void status_message(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Gives every line its level's colour in the theme now installed.
    void _repaint_inks();
    void _context_menu(const QPoint& pos);

    QString _lang = QStringLiteral("en");
};

} // namespace vellumark
