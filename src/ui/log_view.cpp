#include "log_view.h"

#include "context_menu.h"
#include "engine/exports.h"
#include "i18n.h"
#include "prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QMenu>
#include <QTextCursor>

namespace vellumark {

LogView::LogView(QWidget* parent)
    : QTextEdit(parent) {
    setObjectName(QStringLiteral("LogOutput"));
    setReadOnly(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &LogView::_context_menu);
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

void LogView::_context_menu(const QPoint& pos) {
    const auto label = [this](const char* prefix, const char* key) {
        return QString::fromUtf8(prefix) + t(_lang, QLatin1String(key));
    };
    const bool has_text = !document()->isEmpty();
    const QList<MenuLine> lines = {
        {label("📋  ", "log_ctx_copy"), textCursor().hasSelection(),
         [this] {
             copy();
         }},
        {label("📄  ", "log_ctx_copy_all"), has_text,
         [this] {
             QApplication::clipboard()->setText(toPlainText());
             emit status_message(QStringLiteral("Log copied to clipboard"));
         }},
        {label("☐  ", "log_ctx_select_all"), has_text,
         [this] {
             selectAll();
         }},
        SEPARATOR,
        {label("💾  ", "log_ctx_save"), has_text,
         [this] {
             save_log();
         }},
        SEPARATOR,
        {label("🧹  ", "log_ctx_clear"), has_text,
         [this] {
             clear();
         }},
    };
    prompts::popup_menu(*build_menu(this, lines), viewport()->mapToGlobal(pos));
}

void LogView::save_log() {
    const QString path =
        prompts::save_file_name(this, QStringLiteral("Save Log"), QString(),
                                QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    if (const QString error = write_whole_file(path, toPlainText().toUtf8()); !error.isEmpty()) {
        emit status_message(QStringLiteral("Could not save the log to ") + path +
                            QStringLiteral(": ") + error);
        return;
    }
    emit status_message(QStringLiteral("Log saved to ") + path);
}

} // namespace vellumark
