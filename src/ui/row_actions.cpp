/*
 * Turns clicks and menu commands on the results table into copied texts, opened files and pages,
 * changed rows, or signals for work done elsewhere. Control comes in two ways: the context menu
 * acts on the row under the pointer, and the public methods act on the selection, some falling
 * back to the whole table. Both read the results from the table at the time of the call; kept here
 * are only the language, the search addresses, the library and whether a run is active, as last
 * set from outside. Row numbers hold only until the table changes, so whatever waits for the user
 * carries a row identity across the wait and looks the number up afterwards.
 */
#include "row_actions.h"

#include "context_menu.h"
#include "i18n.h"
#include "library_link.h"
#include "prompts.h"
#include "results_table.h"
#include "search_links.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace vellumark {

namespace {

void copy_text(const QString& text) {
    QApplication::clipboard()->setText(text);
}

bool has_title(const DownloadResult& result) {
    return !result.title.isEmpty();
}

// An empty translation counts as none, so restoring is offered only where there is a text to take
// away.
bool has_translation(const DownloadResult& result) {
    return result.title_translated && !result.title_translated->isEmpty();
}

} // namespace

RowActions::RowActions(ResultsTable* table)
    : QObject(table)
    , _table(table) {
    // Qt sends this signal only while the table's context menu policy is Qt::CustomContextMenu, so
    // the menu depends on that policy being set on the table.
    connect(table, &QWidget::customContextMenuRequested, this, &RowActions::_context_menu);
}

QString RowActions::_tr(const QString& key) const {
    return t(_lang, key);
}

void RowActions::_context_menu(const QPoint& pos) {
    // Off the cells indexAt gives an invalid index, whose row is -1. A row still waiting has no
    // result for the entries to work on, so it gets no menu either.
    const int row = _table->indexAt(pos).row();
    if (row < 0 || !_table->result(row))
        return;
    // The menu waits for a choice while results keep arriving, so the entries that change the
    // row find it again by its identity; the others use the result as it was when it opened.
    const DownloadResult held = *_table->result(row);
    // Wraps an action so that the row number is worked out when the entry is chosen, not when the
    // menu opens. Opened on row 5, with row 2 removed meanwhile, row_of gives 4 and the action
    // gets 4; if the row itself is gone it gives -1 and nothing happens.
    const auto on_row = [this, id = _table->row_id(row)](std::function<void(int)> act) {
        return [this, id, act] {
            if (const int now = _table->row_of(id); now >= 0)
                act(now);
        };
    };
    const auto label = [this](const char* prefix, const char* key) {
        return QString::fromUtf8(prefix) + _tr(QLatin1String(key));
    };
    // A snapshot that only decides whether the two entries for all titles are enabled; when
    // chosen, they go through the table as it is by then.
    const QList<DownloadResult> all = _table->results();
    const QFileInfo file(held.path);
    const bool has_path = !held.path.isEmpty();
    // Copied so that the entries keep the addresses they were built with, even if set_endpoints is
    // called while the menu is open.
    const Endpoints endpoints = _endpoints;
    // Each line holds its caption, whether it is enabled, and its action. The enabled state is
    // settled here, once, so an action must still cope with a table that has changed since.
    QList<MenuLine> lines = {
        {label("📄  ", "ctx_open_pdf"), has_path && file.exists(),
         [this, held] {
             _open(QUrl::fromLocalFile(held.path));
         }},
        {label("📂  ", "ctx_open_folder"), has_path && file.absoluteDir().exists(),
         [this, file] {
             _open(QUrl::fromLocalFile(file.absolutePath()));
         }},
        SEPARATOR,
        {label("📋  ", "ctx_copy_doi"), true,
         [held] {
             copy_text(held.doi);
         }},
        {label("📎  ", "ctx_copy_path"), has_path,
         [held] {
             copy_text(held.path);
         }},
        {label("📝  ", "ctx_copy_title"), has_title(held),
         [held] {
             copy_text(held.title);
         }},
        SEPARATOR,
        {label("🔍  ", "ctx_search_scholar"), true,
         [this, endpoints, held] {
             _open(scholar_url(endpoints, search_value(held)));
         }},
        {label("🧪  ", "ctx_search_pubmed"), true,
         [this, endpoints, held] {
             _open(pubmed_url(endpoints, search_value(held)));
         }},
        {label("🌐  ", "ctx_open_doi"), !held.doi.isEmpty(),
         [this, endpoints, held] {
             _open(doi_page_url(endpoints, held.doi));
         }},
        SEPARATOR,
        {label("🌐  ", "ctx_translate_title"), has_title(held),
         on_row([this](int now) { _translate_rows({now}); })},
        {label("💬  ", "ctx_translate_all"), std::any_of(all.begin(), all.end(), has_title),
         [this] {
             tools_translate_all();
         }},
        {label("↩  ", "ctx_restore_title"), has_translation(held),
         on_row([this](int now) { _restore_title(now); })},
        {label("↪  ", "ctx_restore_all_titles"),
         std::any_of(all.begin(), all.end(), has_translation),
         [this] {
             results_restore_all_titles();
         }},
        SEPARATOR,
        {QStringLiteral("📎  ") + _attachment_caption(), true,
         on_row([this](int now) { _attach_local_pdf(now); })},
        SEPARATOR,
        {label("🔄  ", "ctx_retry_one"), !held.success, on_row([this, doi = held.doi](int now) {
             emit retry_requested({doi, _table->row_id(now)});
         })},
        {label("⏩  ", "menu_download_rest"), !_run_active && !_table->rest_lines().isEmpty(),
         [this] {
             emit rest_requested();
         }},
        {label("✖  ", "ctx_remove"), true, on_row([this](int now) { _table->remove_rows({now}); })},
    };
    // Only where open access gave nothing, and only when the user named a library: after the
    // DOI's own page.
    if (!_library.empty() && !held.success) {
        // The place is found by caption, so prefix and key must match those of the DOI page entry
        // in the list above. If they differ, the library entry lands at the end of the menu.
        const QString doi_page = label("🌐  ", "ctx_open_doi");
        const auto after = std::find_if(lines.begin(), lines.end(), [&](const MenuLine& line) {
            return line.text == doi_page;
        });
        // insert puts the new line before the given position, hence the step past the match; end()
        // must not be stepped past.
        lines.insert(after == lines.end() ? after : after + 1,
                     {label("🏛  ", "ctx_open_library"), true, [this, held] {
                          _open_through_library(held);
                      }});
    }
    // A scroll area reports the menu position relative to its viewport, so the viewport and not
    // the table maps it to the screen.
    prompts::popup_menu(*build_menu(_table, lines), _table->viewport()->mapToGlobal(pos));
}

// An empty answer means the page was opened; anything else is the message for the user, shown in
// the status bar and kept in the log.
void RowActions::_open_through_library(const DownloadResult& held) {
    const QString failed = open_through_library(_library, held.doi, held.title, _lang);
    if (failed.isEmpty())
        return;
    emit status_message(failed);
    emit log(failed, QStringLiteral("error"));
}

// Shared by the menu entry and the title of the file dialog it opens, so the two read the same.
QString RowActions::_attachment_caption() const {
    return t(_lang, QStringLiteral("ctx_add_attachment"),
             {{QStringLiteral("default"), QStringLiteral("添加附件")}});
}

// The file is not copied, and the row's success, status and source stay: a failed row with an
// attached PDF is still failed, still offered for retry, and exported with the PDF's path.
void RowActions::_attach_local_pdf(int row) {
    // Rows can be removed while the file dialog is open, so the identity is taken before it and
    // the row number looked up after it. A cancelled dialog gives an empty path and changes
    // nothing.
    const RowId id = _table->row_id(row);
    const QString path =
        prompts::open_file_name(_table, _attachment_caption(), _tr(QStringLiteral("pdf_filter")));
    if (path.isEmpty())
        return;
    if (const int now = _table->row_of(id); now >= 0)
        _table->attach_pdf(now, path);
}

// ---- the selection ----

QList<int> RowActions::_all_rows() const {
    QList<int> rows;
    for (int row = 0; row < _table->rowCount(); ++row)
        rows.append(row);
    return rows;
}

// Selected rows come back unfiltered, so some may have no result yet and callers must check each
// one; only the fallback leaves waiting rows out.
QList<int> RowActions::_results_get_selected_rows() const {
    QList<int> rows = _table->selected_rows();
    if (!rows.isEmpty())
        return rows;
    for (int row = 0; row < _table->rowCount(); ++row)
        if (_table->result(row))
            rows.append(row);
    return rows;
}

// Looks at the topmost selected row alone: with rows 2 and 5 selected and row 2 still waiting, the
// answer is null even if row 5 has a result. The pointer leads into the table's own data, so use
// it at once and do not keep it past a change of the table.
const DownloadResult* RowActions::_selected_result() const {
    const QList<int> rows = _table->selected_rows();
    if (rows.isEmpty() || !_table->result(rows.first()))
        return nullptr;
    return &*_table->result(rows.first());
}

// ---- Tools ----

void RowActions::results_open_pdf() {
    const DownloadResult* held = _selected_result();
    if (held && !held->path.isEmpty() && QFileInfo::exists(held->path))
        _open(QUrl::fromLocalFile(held->path));
}

void RowActions::results_open_folder() {
    // Unlike results_open_pdf this does not ask for the file to exist, so the folder of a moved or
    // deleted PDF can still be opened.
    const DownloadResult* held = _selected_result();
    if (held && !held->path.isEmpty())
        _open(QUrl::fromLocalFile(QFileInfo(held->path).absolutePath()));
}

// Rows without a result are skipped and not counted: three selected rows, one of them waiting,
// give two lines and n = 2. A row whose text is empty still takes a line, so the count matches the
// lines.
void RowActions::_copy_rows(const QString& done_key,
                            const std::function<QString(const DownloadResult&)>& text_of) {
    QStringList texts;
    for (const int row : _results_get_selected_rows())
        if (const std::optional<DownloadResult>& held = _table->result(row))
            texts.append(text_of(*held));
    copy_text(texts.join(QLatin1Char('\n')));
    emit status_message(t(_lang, done_key, {{QStringLiteral("n"), QString::number(texts.size())}}));
}

void RowActions::results_copy_doi() {
    _copy_rows(QStringLiteral("status_copied_dois"), [](const DownloadResult& r) { return r.doi; });
}

void RowActions::results_copy_path() {
    if (const DownloadResult* held = _selected_result())
        copy_text(held->path);
}

// A row without a title gives its DOI instead, so its line still says which paper it is.
void RowActions::results_copy_title() {
    _copy_rows(QStringLiteral("status_copied_titles"),
               [](const DownloadResult& r) { return r.title.isEmpty() ? r.doi : r.title; });
}

void RowActions::results_search_scholar() {
    if (const DownloadResult* held = _selected_result())
        _open(scholar_url(_endpoints, search_value(*held)));
}

void RowActions::results_search_pubmed() {
    if (const DownloadResult* held = _selected_result())
        _open(pubmed_url(_endpoints, search_value(*held)));
}

void RowActions::results_open_doi() {
    const DownloadResult* held = _selected_result();
    if (held && !held->doi.isEmpty())
        _open(doi_page_url(_endpoints, held->doi));
}

// A row chosen with a double-click or Enter: its PDF, or the page of its DOI when it has none.
void RowActions::open_row(int row) {
    // The row number comes from the caller, so it is checked before it is used to reach a result.
    if (row < 0 || row >= _table->rowCount())
        return;
    const std::optional<DownloadResult>& held = _table->result(row);
    if (!held)
        return;
    // A path whose file has gone counts as no PDF, and the DOI page opens instead. With neither a
    // file nor a DOI nothing happens.
    if (!held->path.isEmpty() && QFileInfo::exists(held->path))
        _open(QUrl::fromLocalFile(held->path));
    else if (!held->doi.trimmed().isEmpty())
        _open(doi_page_url(_endpoints, held->doi.trimmed()));
}

void RowActions::_open(const QUrl& address) {
    if (prompts::open_url(address))
        return;
    const QString failed = prompts::could_not_open(_lang, address);
    emit status_message(failed);
    emit log(failed, QStringLiteral("error"));
}

void RowActions::results_retry_selected() {
    const QList<int> rows = _table->selected_rows();
    if (rows.isEmpty()) {
        emit log(_tr(QStringLiteral("log_stop_req")), QStringLiteral("warn"));
        return;
    }
    // Sends one request at most, for the topmost failed row: with rows 1 (saved), 3 and 4 (both
    // failed) selected, only row 3 is sent. RunController takes a single retry only while no run
    // is active. Returning at once also keeps the row numbers gathered above from being used after
    // a receiver of the signal has changed the table.
    for (const int row : rows) {
        const std::optional<DownloadResult>& held = _table->result(row);
        if (held && !held->success) {
            emit retry_requested({held->doi, _table->row_id(row)});
            return;
        }
    }
}

void RowActions::tools_translate_titles() {
    const QList<int> selected = _table->selected_rows();
    _translate_rows(selected.isEmpty() ? _all_rows() : selected);
}

void RowActions::tools_translate_all() {
    _translate_rows(_all_rows());
}

void RowActions::_translate_rows(const QList<int>& rows) {
    // titles_of leaves out rows without a title, so an empty list means there is nothing to
    // translate. The user is told so, and translate_requested never carries an empty list.
    const QList<TitleToTranslate> titles = _table->titles_of(rows);
    if (titles.isEmpty()) {
        prompts::information(_table, _tr(QStringLiteral("menu_translate_titles")),
                             _tr(QStringLiteral("msg_no_titles")));
        return;
    }
    emit translate_requested(titles);
}

void RowActions::results_restore_titles() {
    const QList<int> selected = _table->selected_rows();
    const QList<int> rows = selected.isEmpty() ? _all_rows() : selected;
    for (const int row : rows)
        _restore_title(row);
    emit status_message(t(_lang, QStringLiteral("status_restored_titles"),
                          {{QStringLiteral("n"), QString::number(rows.size())}}));
}

void RowActions::results_restore_all_titles() {
    int restored = 0;
    // Counts only rows that had a translation to lose: of ten rows with three translated, n is 3.
    // Restoring removes no row, so the numbers stay valid during the loop.
    for (int row = 0; row < _table->rowCount(); ++row) {
        const std::optional<DownloadResult>& held = _table->result(row);
        if (!held || !has_translation(*held))
            continue;
        _restore_title(row);
        ++restored;
    }
    emit status_message(t(_lang, QStringLiteral("status_restored_all_titles"),
                          {{QStringLiteral("n"), QString::number(restored)}}));
}

// ---- Edit ----

// Selected rows still waiting for their result stay, so a running download keeps its row.
void RowActions::edit_remove_selected() {
    QList<int> rows;
    for (const int row : _table->selected_rows())
        if (_table->result(row))
            rows.append(row);
    // All rows go in one call because the numbers were gathered beforehand. Removing rows 2 and 4
    // one at a time would shift the second, and the row that was 5 would go instead of 4.
    _table->remove_rows(rows);
}

// Waiting rows have no result and so do not count as failed; they stay. A failed row with an
// attached PDF is still failed and goes too.
void RowActions::edit_remove_failed() {
    QList<int> rows;
    for (int row = 0; row < _table->rowCount(); ++row)
        if (const std::optional<DownloadResult>& held = _table->result(row); held && !held->success)
            rows.append(row);
    _table->remove_rows(rows);
}

void RowActions::edit_select_all() {
    _table->selectAll();
}

// With nothing selected, copying DOIs or titles, translating and restoring work on the whole table
// again.
void RowActions::edit_deselect() {
    _table->clearSelection();
}

void RowActions::_restore_title(int row) {
    _table->set_translation(row, std::nullopt);
}

} // namespace vellumark
