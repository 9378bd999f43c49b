// What the user does with single results: the results table's and the log's context menus,
// attaching a local PDF, opening the output folder, and the row actions of the Edit, View and
// Tools menus (which act on the selection rather than on a row under the pointer).
#include "engine/exports.h"
#include "log_view.h"
#include "main_window.h"
#include "net/endpoints.h"
#include "prompts.h"
#include "results_table.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QUrlQuery>

#include <algorithm>

namespace vellumark {

namespace {

// The height that _view_toggle_log gives the log pane each time it is shown; the pane above gets
// what is left of the two together.
constexpr int LOG_PANE_HEIGHT = 160;

// One line of a context menu; a line without a text is a separator.
struct MenuLine {
    QString text;
    bool enabled = false;
    // Must be set on every line that has a text, since build_menu connects it as it stands.
    std::function<void()> action;
};

// Value-initialised, so its text is empty, which is the mark build_menu tests for.
const MenuLine SEPARATOR{};

// A context menu made anew, its entries running their actions when chosen.
std::unique_ptr<QMenu> build_menu(QWidget* parent, const QList<MenuLine>& lines) {
    // The menu has both a Qt parent and a unique_ptr. When the pointer deletes it first, QObject
    // takes it off the parent's list of children, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(parent);
    for (const MenuLine& line : lines) {
        if (line.text.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(line.text);
        action->setEnabled(line.enabled);
        // The connection keeps its own copy of the action, so the list of lines need not outlive
        // this call. With the parent as context object, the connection ends when the parent is
        // destroyed.
        QObject::connect(action, &QAction::triggered, parent, line.action);
    }
    return menu;
}

// fromLocalFile treats the whole string as a path, so a "#" or "?" in a file name is not read as
// the start of a fragment or query.
void open_local(const QString& path) {
    prompts::open_url(QUrl::fromLocalFile(path));
}

// A search site's address for one query value. The value is encoded here rather than by
// QUrlQuery, which leaves "+" as it is, and a site reads a bare "+" as a space.
QUrl search_url(const Endpoints& endpoints, const QString& service, const QString& path,
                const QString& key, const QString& value) {
    QUrl url(endpoints.url(service, path));
    QUrlQuery query;
    // The value "C++ & R" becomes "C%2B%2B%20%26%20R": an "&" left bare would end the value, and
    // the rest would be read as another key. The key is not encoded, so callers must pass a plain
    // word. The encoded bytes are ASCII, so reading them as Latin-1 loses nothing.
    query.setQuery(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

QUrl scholar_url(const Endpoints& endpoints, const QString& value) {
    return search_url(endpoints, QStringLiteral("google_scholar"), QStringLiteral("scholar"),
                      QStringLiteral("q"), value);
}

QUrl pubmed_url(const Endpoints& endpoints, const QString& value) {
    return search_url(endpoints, QStringLiteral("pubmed"), QString(), QStringLiteral("term"),
                      value);
}

// The DOI stays readable ("/" and parentheses as they are); only what would end the path ("?",
// "#") or is not allowed in one is encoded, so the resolver gets the whole DOI.
QUrl doi_page_url(const Endpoints& endpoints, const QString& doi) {
    QUrl url(endpoints.url(QStringLiteral("doi_resolver"), QString()));
    // The path is read fully decoded and set in decoded mode, so nothing gets encoded twice and a
    // "%" in a DOI counts as a plain character. With a path of "/", the DOI "10.1000/a#b" gives
    // "/10.1000/a%23b". No slash is added between the two, so the endpoint's own path has to end
    // in one.
    url.setPath(url.path(QUrl::FullyDecoded) + doi, QUrl::DecodedMode);
    return url;
}

// What the search sites are asked for a result: its DOI, or its title when it has none.
QString search_value(const DownloadResult& result) {
    return result.doi.isEmpty() ? result.title : result.doi;
}

bool has_title(const DownloadResult& result) {
    return !result.title.isEmpty();
}

bool has_translation(const DownloadResult& result) {
    // An empty translation counts as none, the same test that _results_restore_all_titles uses to
    // skip a row.
    return result.title_translated && !result.title_translated->isEmpty();
}

} // namespace

// Meant to run once: a second call would connect the button, the context menus and the two toggles
// again, and each click would then run its handler twice.
void MainWindow::_connect_row_actions() {
    connect(_open_dir_btn, &QPushButton::clicked, this, &MainWindow::_open_dir);
    _open_dir_btn->setEnabled(true);
    // Qt sends this signal only from a widget whose context menu policy is Qt::CustomContextMenu,
    // so both the table and the log need that policy.
    connect(_table, &QWidget::customContextMenuRequested, this, &MainWindow::_table_context_menu);
    connect(_log, &QWidget::customContextMenuRequested, this, &MainWindow::_log_context_menu);

    // The "ctx_" keys also caption the table's context menu, but the handlers here work on the
    // selection and look it up when they run. A new entry without an argument needs only a line in
    // this list.
    const std::pair<const char*, void (MainWindow::*)()> entries[] = {
        {"menu_open_dir", &MainWindow::_open_dir},
        {"menu_select_all", &MainWindow::_edit_select_all},
        {"menu_deselect", &MainWindow::_edit_deselect},
        {"menu_copy_dois", &MainWindow::_edit_copy_dois},
        {"menu_copy_titles", &MainWindow::_edit_copy_titles},
        {"menu_remove_selected", &MainWindow::_edit_remove_selected},
        {"menu_remove_failed", &MainWindow::_edit_remove_failed},
        {"ctx_open_pdf", &MainWindow::_results_open_pdf},
        {"ctx_open_folder", &MainWindow::_results_open_folder},
        {"ctx_copy_doi", &MainWindow::_results_copy_doi},
        {"ctx_copy_path", &MainWindow::_results_copy_path},
        {"ctx_copy_title", &MainWindow::_results_copy_title},
        {"ctx_search_scholar", &MainWindow::_results_search_scholar},
        {"ctx_search_pubmed", &MainWindow::_results_search_pubmed},
        {"ctx_open_doi", &MainWindow::_results_open_doi},
    };
    // The handler is captured by copy because the array is gone by the time an entry is chosen.
    for (const auto& [key, handler] : entries)
        _enable_entry(QLatin1String(key), [this, handler] { (this->*handler)(); });
    _enable_entry(QStringLiteral("menu_scroll_bottom"), [this] { _table->scrollToBottom(); });
    _enable_entry(QStringLiteral("menu_scroll_top"), [this] { _table->scrollToTop(); });
    _enable_entry(QStringLiteral("menu_clear_log"), [this] { _log->clear(); });

    // These handlers take the bool that triggered carries: the checked state after the click. Qt
    // does not send triggered when code calls setChecked, so setting the tick from code does not
    // move the panes.
    const std::pair<const char*, void (MainWindow::*)(bool)> toggles[] = {
        {"menu_view_log", &MainWindow::_view_toggle_log},
        {"menu_view_side", &MainWindow::_view_toggle_side},
    };
    for (const auto& [key, handler] : toggles) {
        QAction* entry = _menu_entry(QLatin1String(key));
        connect(entry, &QAction::triggered, this, handler);
        entry->setEnabled(true);
    }
}

void MainWindow::_table_context_menu(const QPoint& pos) {
    // The position is in viewport coordinates, which is what indexAt expects. Below the last row
    // it returns an invalid index, whose row is -1.
    const int row = _table->indexAt(pos).row();
    // A row still waiting for its result gets no menu. The negative row is ruled out first, so the
    // table is never asked for the result of row -1.
    if (row < 0 || !_table->result(row))
        return;
    // The menu waits for a choice while results keep arriving, so the entries that change the
    // row find it again by its identity; the others use the result as it was when it opened.
    const DownloadResult result = *_table->result(row);
    // Wraps an action so that it gets the row's number at the moment of choice. If the menu opened
    // on row 5 and two rows above it were removed meanwhile, the action gets 3; if the row itself
    // is gone, row_of gives a negative number and nothing happens.
    const auto on_row = [this, id = _table->row_id(row)](std::function<void(int)> act) {
        return [this, id, act] {
            if (const int now = _table->row_of(id); now >= 0)
                act(now);
        };
    };
    const auto label = [this](const char* prefix, const char* key) {
        return QString::fromUtf8(prefix) + _tr(QLatin1String(key));
    };
    // Used only to decide whether the two entries for all titles are enabled. Their actions go
    // through the table again when chosen, so they include results that arrived while the menu was
    // open.
    const QList<DownloadResult> all = _table->results();
    const QFileInfo file(result.path);
    // Tested ahead of the file checks, so an empty path is never looked up as a file. Opening the
    // PDF needs the file itself, while opening the folder needs only the folder and stays possible
    // after the PDF was moved away.
    const bool has_path = !result.path.isEmpty();
    // Read once as the menu opens; the search and DOI entries each carry a copy of it in their
    // lambda.
    const Endpoints endpoints = Endpoints::from_settings(_settings);
    const QList<MenuLine> lines = {
        {label("📄  ", "ctx_open_pdf"), has_path && file.exists(),
         [result] {
             open_local(result.path);
         }},
        {label("📂  ", "ctx_open_folder"), has_path && file.absoluteDir().exists(),
         [file] {
             open_local(file.absolutePath());
         }},
        SEPARATOR,
        {label("📋  ", "ctx_copy_doi"), true,
         [this, result] {
             _copy_text(result.doi);
         }},
        {label("📎  ", "ctx_copy_path"), has_path,
         [this, result] {
             _copy_text(result.path);
         }},
        {label("📝  ", "ctx_copy_title"), has_title(result),
         [this, result] {
             _copy_text(result.title);
         }},
        SEPARATOR,
        {label("🔍  ", "ctx_search_scholar"), true,
         [=] {
             prompts::open_url(scholar_url(endpoints, search_value(result)));
         }},
        {label("🧪  ", "ctx_search_pubmed"), true,
         [=] {
             prompts::open_url(pubmed_url(endpoints, search_value(result)));
         }},
        {label("🌐  ", "ctx_open_doi"), !result.doi.isEmpty(),
         [=] {
             prompts::open_url(doi_page_url(endpoints, result.doi));
         }},
        SEPARATOR,
        {label("🌐  ", "ctx_translate_title"), has_title(result),
         on_row([this](int now) { _tools_translate_titles_rows({now}); })},
        {label("💬  ", "ctx_translate_all"), std::any_of(all.begin(), all.end(), has_title),
         [this] {
             _tools_translate_titles_rows(_all_rows());
         }},
        {label("↩  ", "ctx_restore_title"), has_translation(result),
         on_row([this](int now) { _restore_title(now); })},
        {label("↪  ", "ctx_restore_all_titles"),
         std::any_of(all.begin(), all.end(), has_translation),
         [this] {
             _results_restore_all_titles();
         }},
        SEPARATOR,
        {QStringLiteral("📎  ") + _attachment_caption(), true,
         on_row([this](int now) { _attach_local_pdf(now); })},
        SEPARATOR,
        {label("🔄  ", "ctx_retry_one"), !result.success,
         on_row([this, doi = result.doi](int now) { _retry_single(now, doi); })},
        {label("✖  ", "ctx_remove"), true, on_row([this](int now) { _remove_rows({now}); })},
    };
    // The temporary menu lives until the end of this statement, so popup_menu must not return
    // before the choice is made. The position goes back through the viewport because that is the
    // widget it was measured in.
    prompts::popup_menu(*build_menu(this, lines), _table->viewport()->mapToGlobal(pos));
}

void MainWindow::_log_context_menu(const QPoint& pos) {
    const auto label = [this](const char* prefix, const char* key) {
        return QString::fromUtf8(prefix) + _tr(QLatin1String(key));
    };
    // Decides every entry except the plain copy, which needs a selection instead. The entries act
    // on the log as it is when they are chosen, including lines added since the menu opened.
    const bool has_text = !_log->document()->isEmpty();
    const QList<MenuLine> lines = {
        {label("📋  ", "log_ctx_copy"), _log->textCursor().hasSelection(),
         [this] {
             _log->copy();
         }},
        {label("📄  ", "log_ctx_copy_all"), has_text,
         [this] {
             _copy_text(_log->toPlainText());
             statusBar()->showMessage(QStringLiteral("Log copied to clipboard"));
         }},
        {label("☐  ", "log_ctx_select_all"), has_text,
         [this] {
             _log->selectAll();
         }},
        SEPARATOR,
        {label("💾  ", "log_ctx_save"), has_text,
         [this] {
             _save_log();
         }},
        SEPARATOR,
        {label("🧹  ", "log_ctx_clear"), has_text,
         [this] {
             _log->clear();
         }},
    };
    prompts::popup_menu(*build_menu(this, lines), _log->viewport()->mapToGlobal(pos));
}

// Serves both as the menu entry's text and as the title of the file dialog it opens, so the two
// always read the same.
QString MainWindow::_attachment_caption() const {
    return _tr(QStringLiteral("ctx_add_attachment"),
               {{QStringLiteral("default"), QStringLiteral("添加附件")}});
}

// The file is not copied, and the row's success, status and source stay: a failed row with an
// attached PDF is still failed, still offered for retry, and exported with the PDF's path.
void MainWindow::_attach_local_pdf(int row) {
    // The identity is taken before the dialog opens, because reports from a run are still handled
    // while it is open and can shift or remove rows. The row number passed in may be out of date
    // once the dialog closes.
    const RowId id = _table->row_id(row);
    const QString path = prompts::open_file_name(
        this, _attachment_caption(), QStringLiteral("PDF files (*.pdf);;All files (*)"));
    if (path.isEmpty())
        return;
    // If the row was removed while the dialog was open, the chosen path is dropped.
    if (const int now = _table->row_of(id); now >= 0)
        _table->attach_pdf(now, path);
}

void MainWindow::_open_dir() {
    const QString out_dir = SettingsView(_settings).out_dir();
    // isDir is false both for a missing path and for a path that names a file, so either one leads
    // to the warning, which shows the path.
    if (QFileInfo(out_dir).isDir()) {
        open_local(out_dir);
        return;
    }
    prompts::warning(this, _tr(QStringLiteral("msg_not_found")),
                     _tr(QStringLiteral("msg_not_found_body"), {{QStringLiteral("d"), out_dir}}));
}

void MainWindow::_save_log() {
    const QString path =
        prompts::save_file_name(this, QStringLiteral("Save Log"), QString(),
                                QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    // An empty return value means success; otherwise it is the error text for the status bar. The
    // log is read after the dialog closes, so lines written while it was open are saved too.
    if (const QString error = write_whole_file(path, _log->toPlainText().toUtf8());
        !error.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Could not save the log to ") + path +
                                 QStringLiteral(": ") + error);
        return;
    }
    statusBar()->showMessage(QStringLiteral("Log saved to ") + path);
}

void MainWindow::_copy_text(const QString& text) {
    QApplication::clipboard()->setText(text);
}

// ---- the selection ----

int MainWindow::_results_get_selected_row() const {
    // With several rows selected, the actions for a single result use the first one in the table's
    // list. The -1 for no selection is what _selected_result tests for.
    const QList<int> rows = _table->selected_rows();
    return rows.isEmpty() ? -1 : rows.first();
}

// Without a selection this means every row that has a result, so copying DOIs with nothing
// selected copies the whole table. A real selection is returned unfiltered and may include rows
// still waiting, so callers must test each row's result.
QList<int> MainWindow::_results_get_selected_rows() const {
    QList<int> rows = _table->selected_rows();
    if (!rows.isEmpty())
        return rows;
    for (int row = 0; row < _table->rowCount(); ++row)
        if (_table->result(row))
            rows.append(row);
    return rows;
}

// Null when nothing is selected or the selected row has no result yet. The pointer leads into the
// table's own storage: use it at once and do not keep it across a change to the table or a dialog.
const DownloadResult* MainWindow::_selected_result() const {
    const int row = _results_get_selected_row();
    if (row < 0 || !_table->result(row))
        return nullptr;
    return &*_table->result(row);
}

// ---- Tools ----

void MainWindow::_results_open_pdf() {
    const DownloadResult* result = _selected_result();
    // The file is tested on each call, as this entry is not greyed out for a missing PDF the way
    // the context menu's is; the call then does nothing.
    if (result && !result->path.isEmpty() && QFileInfo::exists(result->path))
        open_local(result->path);
}

void MainWindow::_results_open_folder() {
    const DownloadResult* result = _selected_result();
    if (result && !result->path.isEmpty())
        open_local(QFileInfo(result->path).absolutePath());
}

void MainWindow::_copy_rows(const QString& unit,
                            const std::function<QString(const DownloadResult&)>& text_of) {
    QStringList texts;
    // Each row with a result gives exactly one line, and the count shown is the number of lines.
    // Three selected rows with one still waiting give two lines and "Copied 2 DOIs".
    for (const int row : _results_get_selected_rows())
        if (const std::optional<DownloadResult>& result = _table->result(row))
            texts.append(text_of(*result));
    _copy_text(texts.join(QLatin1Char('\n')));
    statusBar()->showMessage(QStringLiteral("Copied ") + QString::number(texts.size()) +
                             QLatin1Char(' ') + unit);
}

void MainWindow::_results_copy_doi() {
    _copy_rows(QStringLiteral("DOIs"), [](const DownloadResult& r) { return r.doi; });
}

void MainWindow::_results_copy_path() {
    // Unlike the DOI and title copies, this takes one row only and has no fallback to the whole
    // table.
    if (const DownloadResult* result = _selected_result())
        _copy_text(result->path);
}

void MainWindow::_results_copy_title() {
    // A result without a title is represented by its DOI, so its line still tells which paper it
    // was.
    _copy_rows(QStringLiteral("titles"),
               [](const DownloadResult& r) { return r.title.isEmpty() ? r.doi : r.title; });
}

void MainWindow::_results_search_scholar() {
    // The endpoints are read from the settings at each use, so a changed address applies to the
    // next search.
    if (const DownloadResult* result = _selected_result())
        prompts::open_url(scholar_url(Endpoints::from_settings(_settings), search_value(*result)));
}

void MainWindow::_results_search_pubmed() {
    if (const DownloadResult* result = _selected_result())
        prompts::open_url(pubmed_url(Endpoints::from_settings(_settings), search_value(*result)));
}

void MainWindow::_results_open_doi() {
    const DownloadResult* result = _selected_result();
    // A result without a DOI has no page to open, so nothing happens; the two searches fall back
    // to the title instead.
    if (result && !result->doi.isEmpty())
        prompts::open_url(doi_page_url(Endpoints::from_settings(_settings), result->doi));
}

// ---- Edit ----

void MainWindow::_edit_select_all() {
    _table->selectAll();
}

void MainWindow::_edit_deselect() {
    _table->clearSelection();
}

void MainWindow::_edit_copy_dois() {
    _results_copy_doi();
}

void MainWindow::_edit_copy_titles() {
    _results_copy_title();
}

// Selected rows still waiting for their result stay, so a running download keeps its row.
void MainWindow::_edit_remove_selected() {
    // Takes the table's selection directly and not _results_get_selected_rows, whose fallback to
    // all rows would empty the table when nothing is selected.
    QList<int> rows;
    for (const int row : _table->selected_rows())
        if (_table->result(row))
            rows.append(row);
    _remove_rows(rows);
}

void MainWindow::_edit_remove_failed() {
    // The numbers are collected first and removed in one call, since removing inside the loop
    // would shift the rows still to be visited. A row without a result is neither failed nor
    // successful and stays.
    QList<int> rows;
    for (int row = 0; row < _table->rowCount(); ++row)
        if (const std::optional<DownloadResult>& result = _table->result(row);
            result && !result->success)
            rows.append(row);
    _remove_rows(rows);
}

// The context menu and both Edit entries remove rows through here, so that the statistics are
// updated after each removal.
void MainWindow::_remove_rows(const QList<int>& rows) {
    _table->remove_rows(rows);
    _update_stats();
}

// ---- View ----

// The log pane cannot collapse: hidden, the splitter keeps it at its minimum height, and shown
// again it always gets its own height back.
void MainWindow::_view_toggle_log(bool checked) {
    // value() gives 0 for a pane that is not there, where indexing would read past the end of the
    // list.
    const QList<int> sizes = _splitter_v->sizes();
    const int both = sizes.value(0) + sizes.value(1);
    // The sum of both heights stays the same. Panes of 500 and 200 become 540 and 160 when the log
    // is shown, and 700 and 0 are asked for when it is hidden.
    _splitter_v->setSizes(checked ? QList<int>{both - LOG_PANE_HEIGHT, LOG_PANE_HEIGHT}
                                  : QList<int>{both, 0});
}

void MainWindow::_view_toggle_side(bool checked) {
    _side_panel->setVisible(checked);
}

} // namespace vellumark
