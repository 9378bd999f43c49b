// The log panel: one coloured line per message, the newest kept in view.
#pragma once

#include <QString>
#include <QTextEdit>

namespace vellumark {

class LogView : public QTextEdit {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    // The colour of a level; an unknown level has the colour of "info".
    static QString level_colour(const QString& level);

    void append_line(const QString& message, const QString& level = QStringLiteral("info"));
};

} // namespace vellumark
