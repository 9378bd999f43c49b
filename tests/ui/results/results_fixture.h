// A window whose table is filled directly with the results a run would have left, and the
// helpers to work on them as a user does: context menus, menu entries, the selection.
#pragma once

#include "support/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QStatusBar>
#include <QTableWidgetItem>

#include <optional>

namespace vellumark::test {

inline DownloadResult failed_result(const QString& doi, const QString& title = {}) {
    DownloadResult r;
    r.doi = doi;
    r.title = title;
    r.error = QStringLiteral("All sources exhausted");
    return r;
}

inline DownloadResult saved_result(const QString& doi, const QString& title, const QString& path) {
    DownloadResult r;
    r.doi = doi;
    r.title = title;
    r.success = true;
    r.source = QStringLiteral("Unpaywall");
    r.path = path;
    return r;
}

class ResultsWindowTest : public WindowTest {
protected:
    // The window, shown, so that rows have places a pointer can reach.
    MainWindow& open_shown() {
        open_window();
        window->show();
        return *window;
    }

    ResultsTable* table() const { return window->results_table(); }

    // A row as a run leaves it: pending without a result, else showing it.
    int add_row(const QString& text, const std::optional<DownloadResult>& result = std::nullopt) {
        const int row = table()->append_pending(text, QStringLiteral("Pending"));
        if (result)
            table()->show_result(row, *result,
                                 result->success ? QStringLiteral("Success")
                                                 : QStringLiteral("Failed"));
        return row;
    }

    // A context-menu entry's text: its symbol prefix and the English text of its key.
    static QString entry(const char* prefix, const char* key) {
        return QString::fromUtf8(prefix) + t(QStringLiteral("en"), QLatin1String(key));
    }

    // Right-clicks the row, choosing the entry `choice` (or nothing); returns the entries the
    // menu offered, none when no menu opened.
    QList<prompts::MenuEntry> right_click(int row, const QString& choice = {}) {
        const QRect place = table()->visualItemRect(table()->item(row, ResultsTable::COL_DOI));
        if (!choice.isEmpty())
            prompts::queue_menu_choice(choice);
        emit table()->customContextMenuRequested(place.center());
        const QList<QList<prompts::MenuEntry>> menus = prompts::take_menus();
        return menus.isEmpty() ? QList<prompts::MenuEntry>() : menus.first();
    }

    void select_rows(const QList<int>& rows) {
        table()->clearSelection();
        for (const int row : rows)
            table()->selectionModel()->select(table()->model()->index(row, 0),
                                              QItemSelectionModel::Select |
                                                  QItemSelectionModel::Rows);
    }

    // Chooses the menu-bar entry labelled by key.
    void choose(const char* key) {
        menu_action(t(QStringLiteral("en"), QLatin1String(key)))->trigger();
    }

    QString status() const { return window->statusBar()->currentMessage(); }
    static QString clipboard() { return QApplication::clipboard()->text(); }
};

} // namespace vellumark::test
