/*
 * Keeps a read-only document of coloured lines in which each line remembers what its colour means,
 * not just the colour. append_line stores that meaning as a number in the text's own format; when
 * the widget's style changes, changeEvent has the document walked and each stored number turned
 * into the colour of the theme then in force. The context menu and save_log work on the plain text
 * of the same document, and copying all or saving reports its outcome through status_message.
 */
#include "log_view.h"

#include "context_menu.h"
#include "engine/exports.h"
#include "i18n.h"
#include "prompts.h"
#include "theme_colours.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHash>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

namespace vellumark {

namespace {

// A line's colour by meaning, so that a theme switch can give it the new theme's value.
constexpr int INK_PROPERTY = QTextFormat::UserProperty + 1;

} // namespace

LogView::LogView(QWidget* parent)
    : QTextEdit(parent) {
    setObjectName(QStringLiteral("LogOutput"));
    setReadOnly(true);
    document()->setUndoRedoEnabled(false); // a log is never undone; its lines need no history
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Emitted in place of QTextEdit's own menu because of the CustomContextMenu policy set above;
    // with the default policy this connection would stay silent.
    connect(this, &QWidget::customContextMenuRequested, this, &LogView::_context_menu);
}

Ink LogView::level_ink(const QString& level) {
    static const QHash<QString, Ink> inks = {
        {QStringLiteral("info"), Ink::LogInfo},       {QStringLiteral("dim"), Ink::LogDim},
        {QStringLiteral("success"), Ink::LogSuccess}, {QStringLiteral("error"), Ink::LogError},
        {QStringLiteral("warn"), Ink::LogWarn},
    };
    return inks.value(level, Ink::LogInfo);
}

void LogView::append_line(const QString& message, const QString& level) {
    // Messages carry titles and error texts from web services: they are inserted as text, never
    // interpreted as markup, and keep their spaces (a result line is indented under its DOI).
    const Ink colour = level_ink(level);
    QTextCharFormat format;
    format.setForeground(ink(colour));
    format.setProperty(INK_PROPERTY, int(colour));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already holds one block, so the first message goes into it; a block
    // inserted there too would leave a blank line at the top.
    if (!document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(message, format);
    // Insertion used a separate cursor, which does not scroll. Moving the widget's own cursor
    // brings the new line into view, and also drops a selection the user had made.
    moveCursor(QTextCursor::End);
}

void LogView::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    // A new style sheet does not reach colours written into character formats, so they have to be
    // set again here.
    if (event->type() == QEvent::StyleChange)
        _repaint_inks();
}

void LogView::_repaint_inks() {
    QTextCursor cursor(document());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const QVariant colour = piece.charFormat().property(INK_PROPERTY);
            if (!colour.isValid())
                continue;
            QTextCharFormat format;
            format.setForeground(ink(Ink(colour.toInt())));
            cursor.setPosition(piece.position());
            // The end position is exclusive: a piece at 10 with length 5 selects 10 to 15.
            cursor.setPosition(piece.position() + piece.length(), QTextCursor::KeepAnchor);
            // Merging replaces the foreground alone and keeps the stored meaning, which the next
            // theme switch needs.
            cursor.mergeCharFormat(format);
        }
    }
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
             emit status_message(t(_lang, QStringLiteral("log_copied")));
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
    // For a scroll area Qt gives the position in the viewport's coordinates, so the viewport does
    // the mapping, not the widget.
    prompts::popup_menu(*build_menu(this, lines), viewport()->mapToGlobal(pos));
}

void LogView::save_log() {
    const QString path =
        prompts::save_file_name(this, t(_lang, QStringLiteral("log_save_title")), QString(),
                                t(_lang, QStringLiteral("text_filter")));
    if (path.isEmpty())
        return;
    // The writer returns an error text; an empty one means success.
    if (const QString error = write_whole_file(path, toPlainText().toUtf8()); !error.isEmpty()) {
        emit status_message(t(_lang, QStringLiteral("log_save_failed"),
                              {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}}));
        return;
    }
    emit status_message(t(_lang, QStringLiteral("log_saved"), {{QStringLiteral("path"), path}}));
}

} // namespace vellumark
