#include "log_view.h"

#include <QHash>
#include <QTextCursor>

namespace vellumark {

LogView::LogView(QWidget* parent)
    : QTextEdit(parent) {
    setObjectName(QStringLiteral("LogOutput"));
    setReadOnly(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QString LogView::level_colour(const QString& level) {
    static const QHash<QString, QString> colours = {
        {QStringLiteral("info"), QStringLiteral("#7fa8c8")},
        {QStringLiteral("dim"), QStringLiteral("#4a6a80")},
        {QStringLiteral("success"), QStringLiteral("#56d364")},
        {QStringLiteral("error"), QStringLiteral("#f47067")},
        {QStringLiteral("warn"), QStringLiteral("#c9a227")},
    };
    return colours.value(level, colours.value(QStringLiteral("info")));
}

void LogView::append_line(const QString& message, const QString& level) {
    // Messages carry titles and error texts from web services: they are shown as text, never
    // interpreted as markup. Their spaces are kept: a result line is indented under its DOI.
    append(QStringLiteral("<span style=\"color:%1; white-space:pre-wrap;\">%2</span>")
               .arg(level_colour(level), message.toHtmlEscaped()));
    moveCursor(QTextCursor::End);
}

} // namespace vellumark
