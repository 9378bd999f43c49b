// What the user does with the rows of the results table: its context menu, and the row actions
// of the Edit, View and Tools menus, which act on the selection rather than on a row under the
// pointer. What needs another part (a retry, a translation) it asks for by a signal. It belongs
// to its table, which makes it.
#pragma once

#include "engine/library_access.h"
#include "net/endpoints.h"
#include "row_records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace vellumark {

class ResultsTable;
struct DownloadResult;

class RowActions : public QObject {
    Q_OBJECT

public:
    explicit RowActions(ResultsTable* table);

    void set_lang(const QString& lang) { _lang = lang; }
    void set_endpoints(const Endpoints& endpoints) { _endpoints = endpoints; }
    // The user's library, offered for a failed row when it is set.
    void set_library(const LibraryAccess& library) { _library = library; }
    // While a run goes, nothing can be sent again.
    void set_run_active(bool active) { _run_active = active; }

    void edit_select_all();
    void edit_deselect();
    void edit_copy_dois() { results_copy_doi(); }
    void edit_copy_titles() { results_copy_title(); }
    void edit_remove_selected();
    void edit_remove_failed();
    void results_open_pdf();
    void results_open_folder();
    void results_copy_doi();
    void results_copy_path();
    void results_copy_title();
    void results_search_scholar();
    void results_search_pubmed();
    void results_open_doi();
    void open_row(int row);
    void results_retry_selected();
    void tools_translate_titles(); // the selected rows, else all
    void tools_translate_all();
    void results_restore_titles(); // the selected rows, else all
    void results_restore_all_titles();

signals:
    void retry_requested(const vellumark::RetryLine& line);
    void rest_requested();
    void translate_requested(const QList<vellumark::TitleToTranslate>& titles);
    void log(const QString& message, const QString& level);
    void status_message(const QString& text);

private:
    QString _tr(const QString& key) const;
    void _context_menu(const QPoint& pos);
    // Hands the address to the desktop; what it cannot open is told in the status bar and log.
    void _open(const QUrl& address);
    void _attach_local_pdf(int row);
    QString _attachment_caption() const;
    QList<int> _all_rows() const;
    // The selected rows, else every row with a result.
    QList<int> _results_get_selected_rows() const;
    const DownloadResult* _selected_result() const;
    // Copies one text per row of the selection (or of all), and says how many.
    // done_key: the status text, with the count as {n}.
    void _copy_rows(const QString& done_key,
                    const std::function<QString(const DownloadResult&)>& text_of);
    void _translate_rows(const QList<int>& rows);
    void _restore_title(int row);
    void _open_through_library(const DownloadResult& held);

    ResultsTable* _table;
    QString _lang = QStringLiteral("en");
    Endpoints _endpoints;
    LibraryAccess _library;
    bool _run_active = false;
};

} // namespace vellumark
