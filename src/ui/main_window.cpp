// The window's construction: its parts and how they are wired, and the geometry, splitter sizes
// and column layout kept in the settings file from one start to the next.
#include "main_window.h"

#include "app_icon.h"
#include "email_prompt.h"
#include "engine/library_access.h"
#include "input_panel.h"
#include "literature_detail_panel.h"
#include "log_view.h"
#include "net/endpoints.h"
#include "plugins/plugin_dir.h"
#include "plugins/plugin_manager.h"
#include "prompts.h"
#include "rest_check.h"
#include "results_pane.h"
#include "results_table.h"
#include "row_actions.h"
#include "run_controller.h"
#include "style.h"
#include "translation_controller.h"
#include "window_header.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vellumark {

namespace {

// The detail pane's width on a first start, and the stand-by wherever a saved layout has no width
// for it or a width of 0.
constexpr int DETAIL_PANE_WIDTH = 320;

// The whole numbers of a settings value, or nothing when it is not a list of them.
std::optional<QList<int>> whole_numbers(const Json& value) {
    // One entry of another kind refuses the whole list: [340, "x"] gives nothing, not [340]. An
    // empty array passes as an empty list, so callers that need a certain number of entries check
    // the size themselves.
    if (!value.is_array())
        return std::nullopt;
    QList<int> numbers;
    for (const Json& entry : value) {
        if (!entry.is_number_integer())
            return std::nullopt;
        numbers.append(entry.get<int>());
    }
    return numbers;
}

Json to_json_list(const QList<int>& numbers) {
    // Starts as an array and not as a default Json, which is null: an empty list is then written
    // as [], which whole_numbers reads back as a list.
    Json list = Json::array();
    for (const int n : numbers)
        list.push_back(n);
    return list;
}

} // namespace

// The order matters: settings are read first because the language, the controllers and the theme
// come from them; the plugin manager exists before the run controller that is given it; the
// widgets exist before the connect functions, which use their pointers.
MainWindow::MainWindow(MainWindowOptions options)
    : _options(std::move(options)) {
    config::ReadSettings read = config::read(_options.config_file);
    // Only the settings are moved out; the error and the problems stay in read for
    // _report_settings_file further down.
    _settings = std::move(read.settings);
    const SettingsView view(_settings);
    _lang = view.lang();
    const QString plugins_dir =
        _options.plugins_dir.isEmpty() ? default_plugins_dir() : _options.plugins_dir;
    _plugin_manager = std::make_unique<PluginManager>(plugins_dir, _settings);
    _run = std::make_unique<RunController>(_settings, *_plugin_manager, _options.source_pause);
    _translation = std::make_unique<TranslationController>(_options.translate_pause);
    _rest_check = std::make_unique<RestCheck>();
    // Installed before any widget is built, so the parts are created under the final sheet and
    // need no restyling.
    install_theme_sheet(effective_theme(view.theme()));

    setWindowTitle(QStringLiteral("Vellumark"));
    setWindowIcon(get_app_icon());
    resize(1280, 820);
    setMinimumSize(900, 600);
    _build_widgets();
    _build_menu();
    _connect_run();
    _connect_parts();
    _apply_lang();
    _apply_out_dir();
    // Comes after the fixed resize above, so a saved geometry wins and the fixed size remains when
    // none is usable.
    _restore_geometry();
    _input->focus_input();
    // Reported once the window and its language are ready, and before the save below can overwrite
    // the file the report is about.
    _report_settings_file(read);
    _report_cut_short_run();
    // The theme's sheet and the panel's page are in place already. The file gets the theme key;
    // a start that changes nothing in it leaves it alone.
    _settings["theme"] = view.theme().toStdString();
    if (!config::is_saved(_settings, _options.config_file))
        _save_settings();
}

// The controllers end their threads before the widgets go.
MainWindow::~MainWindow() = default;

bool MainWindow::run_active() const {
    return _run->active();
}

bool MainWindow::translation_active() const {
    return _translation->active();
}

bool MainWindow::rest_checking() const {
    return _rest_check->running();
}

// Builds the header above a splitter of three panes. Their order of insertion, input, results,
// detail, gives the indices 0, 1 and 2 that the stretch, collapse and size calls here and the
// saved sizes rely on.
void MainWindow::_build_widgets() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = new WindowHeader(central);
    layout->addWidget(_header);

    // Each part is made in its final parent: moving a styled widget to another parent restyles
    // it and everything in it.
    _splitter_h = new QSplitter(Qt::Horizontal, central);
    _splitter_h->setHandleWidth(4);
    _input = new InputPanel(_splitter_h);
    _splitter_h->addWidget(_input);
    _pane = new ResultsPane(_splitter_h);
    _splitter_h->addWidget(_pane);
    // The table and the log belong to the results pane; the window keeps pointers to them for
    // wiring.
    _table = _pane->table();
    _log = _pane->log();
    const auto state = _settings.find("table_col_state");
    // The state is binary, kept as base64 text. A missing, empty or non-text value leaves the
    // columns as the table made them.
    if (state != _settings.end() && state->is_string() && !state->get<std::string>().empty())
        _table->restore_column_state(QByteArray::fromBase64(QByteArray::fromStdString(*state)));
    // A missing key yields null, which whole_numbers refuses, so absent and malformed values take
    // the same path.
    if (const auto resized = whole_numbers(_settings.value("table_col_resized", Json())))
        _table->set_resized_columns(*resized);
    const SettingsView view(_settings);
    _detail_panel =
        new LiteratureDetailPanel(_lang, view.proxy(), effective_theme(view.theme()), _splitter_h);
    _splitter_h->addWidget(_detail_panel);
    // Extra width goes to the results in the middle; the side panes keep theirs when the window is
    // widened.
    _splitter_h->setStretchFactor(0, 0);
    _splitter_h->setStretchFactor(1, 1);
    _splitter_h->setStretchFactor(2, 0);
    _splitter_h->setCollapsible(0, false);
    _splitter_h->setCollapsible(1, false);
    // The detail pane alone can be dragged shut, so it alone may report a width of 0.
    _splitter_h->setCollapsible(2, true);
    if (!view.detail_panel_visible())
        _detail_panel->hide();
    // The defaults add up to 1280, the width the constructor gives the window; usable saved sizes
    // replace them just below.
    _splitter_h->setSizes({340, 620, DETAIL_PANE_WIDTH});
    // Before anything lays the splitters out: sizes given to a splitter that has a provisional
    // geometry already are scaled into it and lose their proportions.
    _restore_splitter_sizes();
    layout->addWidget(_splitter_h, 1);

    setCentralWidget(central);
    setStatusBar(new QStatusBar(this));
}

// Wires requests from the input, the pane and the row actions to the run controller, and the
// controller's reports back to the pane, the log and the status bar. The controller is not given
// the widgets; it reaches them through these signals.
void MainWindow::_connect_run() {
    RunController* run = _run.get();
    connect(_input, &InputPanel::start_requested, this, &MainWindow::_start_run);
    connect(_input, &InputPanel::pause_requested, run, &RunController::pause_download);
    connect(_input, &InputPanel::resume_requested, run, &RunController::resume_download);
    connect(_input, &InputPanel::stop_requested, run, &RunController::stop_download);
    // The failed lines are collected when the button is used, so the retry works on the table as
    // it stands then.
    connect(_pane, &ResultsPane::retry_failed_requested, run,
            [this] { _run->retry_failed(_table->failed_lines()); });
    connect(_table->actions(), &RowActions::retry_requested, run, &RunController::retry_single);
    connect(_table->actions(), &RowActions::rest_requested, this, &MainWindow::_download_rest);
    connect(_rest_check.get(), &RestCheck::done, this, &MainWindow::_take_up_cut_short_run);
    connect(run, &RunController::controls_changed, _table->actions(),
            [this](const RunControls& controls) {
                // Row actions are also told that a run is active when the controller does not
                // offer a start, even if active() is false.
                _table->actions()->set_run_active(_run->active() || !controls.start);
            });
    connect(_table, &ResultsTable::rows_removed, run, &RunController::forget_rows);

    connect(run, &RunController::nothing_to_run, this, [this] {
        prompts::information(this, _tr(QStringLiteral("msg_no_doi_title")),
                             _tr(QStringLiteral("msg_no_doi")));
    });
    connect(run, &RunController::journal_failed, this, [this](const QString& error) {
        prompts::critical(
            this, _tr(QStringLiteral("msg_run_not_started")),
            _tr(QStringLiteral("msg_run_not_started_body"), {{QStringLiteral("error"), error}}));
    });
    connect(run, &RunController::download_started, _pane, &ResultsPane::show_run_started);
    connect(run, &RunController::retry_started, _pane, &ResultsPane::show_retrying);
    connect(run, &RunController::controls_changed, _input, &InputPanel::set_controls);
    connect(run, &RunController::controls_changed, this, &MainWindow::_show_run_controls);
    connect(run, &RunController::item_started, _pane, &ResultsPane::show_item_started);
    connect(run, &RunController::item_done, _pane, &ResultsPane::show_item_done);
    connect(run, &RunController::duplicate_dropped, _pane, &ResultsPane::show_duplicate_dropped);
    connect(run, &RunController::retry_item_done, _pane, &ResultsPane::show_retry_item_done);
    connect(run, &RunController::item_checked, _pane, &ResultsPane::show_item_checked);
    connect(run, &RunController::log, _log, &LogView::append_line);
    connect(run, &RunController::status, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    // The output folder is read when the run ends, not when it starts, so the pane gets the folder
    // in the settings at that moment.
    connect(run, &RunController::finished, this, [this](const RunEnd& end) {
        _pane->show_run_end(SettingsView(_settings).out_dir(), end);
    });
    // The second half of closing: closeEvent refused the first attempt while the run was busy, and
    // this call sends the window through it again.
    connect(run, &RunController::close_ready, this, &MainWindow::close);
}

void MainWindow::_export_references(ExportFormat format) {
    _pane->export_references(format, SettingsView(_settings).out_dir(), _input->imported_entries());
}

void MainWindow::_start_run() {
    const QStringList lines = _input->input_lines();
    // Only a run that will start is worth the question; the run reads the answer.
    if (!lines.isEmpty() && !_run->active() && ask_email_once(_settings, _lang, this))
        _save_settings();
    // Empty input is passed on too; the notice for it hangs on the controller's nothing_to_run
    // signal.
    _run->start_download(lines);
}

// Wires everything that is not the run itself, and hands the parts their first service addresses
// and library. It needs all widgets and the translation controller to exist.
void MainWindow::_connect_parts() {
    const auto show_status = [this](const QString& text) {
        statusBar()->showMessage(text);
    };
    connect(_input, &InputPanel::settings_requested, this, &MainWindow::_open_settings);
    connect(_input, &InputPanel::log, _log, &LogView::append_line);
    connect(_input, &InputPanel::import_progress, this,
            [this](const QString& path, int done, int total) {
                statusBar()->showMessage(_tr(QStringLiteral("status_importing"),
                                             {{QStringLiteral("file"), QFileInfo(path).fileName()},
                                              {QStringLiteral("done"), done},
                                              {QStringLiteral("total"), total}}));
            });
    // Progress messages are shown without a time limit, so the last one would stay if it were not
    // cleared here.
    connect(_input, &InputPanel::import_finished, this, [this] { statusBar()->clearMessage(); });
    connect(_input, &InputPanel::status_message, this, show_status);
    connect(_pane, &ResultsPane::status_message, this, show_status);
    connect(_pane, &ResultsPane::open_dir_requested, this, &MainWindow::_open_dir);
    connect(_pane, &ResultsPane::references_export_requested, this,
            &MainWindow::_export_references);
    connect(_pane, &ResultsPane::total_changed, _header, &WindowHeader::set_total);
    connect(_pane, &ResultsPane::outcomes_changed, _header, &WindowHeader::set_outcomes);
    connect(_log, &LogView::status_message, this, show_status);
    connect(_table->actions(), &RowActions::status_message, this, show_status);
    connect(_table->actions(), &RowActions::log, _log, &LogView::append_line);
    // The same signal also makes the run forget the rows; this connection brings the header's
    // counts down to what is left in the table.
    connect(_table, &ResultsTable::rows_removed, this, &MainWindow::_update_stats);
    _table->set_endpoints(Endpoints::from_settings(_settings));
    _apply_library();

    connect(_table->actions(), &RowActions::translate_requested, this,
            [this](const QList<TitleToTranslate>& titles) {
                // With an English interface the titles are most likely English already.
                const QString lang = _lang == QLatin1String("en") ? QStringLiteral("zh") : _lang;
                // The addresses are taken from the settings at each request, so changed settings
                // apply to the next translation.
                _translation->translate_titles(titles, lang, Endpoints::from_settings(_settings));
                statusBar()->showMessage(
                    t(_lang, QStringLiteral("status_translating"),
                      {{QStringLiteral("n"), QString::number(titles.size())}}));
            });
    connect(_translation.get(), &TranslationController::translated, this,
            [this](RowId id, const QString& text) {
                // Translations arrive later, when rows may have moved or gone. The id finds the
                // present row, and a text whose row no longer exists is dropped.
                if (const int row = _table->row_of(id); row >= 0)
                    _table->set_translation(row, text);
            });
    connect(_translation.get(), &TranslationController::log, this,
            [this](const QString& text) { _log->append_line(text, QStringLiteral("dim")); });

    _detail_panel->set_endpoints(Endpoints::from_settings(_settings));
    connect(_detail_panel, &LiteratureDetailPanel::download_citations, this,
            &MainWindow::_on_download_citations);
    connect(_table, &ResultsTable::paper_selected, this,
            [this](const QString& doi, const QString& title) {
                // The row the table named the paper from: the first of the selection.
                const QModelIndexList rows = _table->selectionModel()->selectedRows();
                const std::optional<DownloadResult> none;
                // With nothing selected the panel is given no result, which also replaces the one
                // kept from the paper shown before.
                const auto& result = rows.isEmpty() ? none : _table->result(rows.first().row());
                _detail_panel->set_result(result);
                _detail_panel->set_literature(doi, title);
            });
    connect(_table, &ResultsTable::paper_removed, _detail_panel, &LiteratureDetailPanel::clear);
    connect(_detail_panel, &LiteratureDetailPanel::status_message, this, show_status);
    connect(_detail_panel, &LiteratureDetailPanel::log, _log, &LogView::append_line);
}

// Reads the library once and gives the same value to the row actions, the results pane and the
// detail panel, so all three agree on it.
void MainWindow::_apply_library() {
    const LibraryAccess library = LibraryAccess::from_settings(_settings);
    _table->actions()->set_library(library);
    _pane->set_library(library);
    _detail_panel->set_library(library);
}

void MainWindow::_update_stats() {
    _header->set_total(_table->rowCount());
    _header->set_outcomes(_table->success_count(), _table->failure_count());
}

void MainWindow::_on_download_citations(const QStringList& dois) {
    if (dois.isEmpty())
        return;
    _input->append_lines(dois);
    // The message reports the number add_missing returns, not the number of DOIs cited, while the
    // total is the table's full row count.
    const int added = _table->add_missing(dois);
    const int total = _table->rowCount();
    _header->set_total(total);
    statusBar()->showMessage(
        _tr(QStringLiteral("status_citations_added"),
            {{QStringLiteral("n"), added},
             {QStringLiteral("total"), total},
             {QStringLiteral("default"),
              QStringLiteral("Added {n} citations to list  (total {total})")}}));
}

void MainWindow::_restore_geometry() {
    const auto geometry = whole_numbers(_settings.value("window_geometry", Json()));
    // Anything but exactly four whole numbers is ignored, and the window keeps the size set in the
    // constructor.
    if (geometry && geometry->size() == 4)
        setGeometry((*geometry)[0], (*geometry)[1], (*geometry)[2], (*geometry)[3]);
}

void MainWindow::_restore_splitter_sizes() {
    auto h_sizes = whole_numbers(_settings.value("splitter_h_sizes", Json()));
    if (h_sizes && h_sizes->size() >= 2) {
        // A layout saved with two panes gets the third width added: [340, 940] becomes [340, 940,
        // 320]. The splitter fits the sizes to the space it has.
        if (h_sizes->size() == 2)
            h_sizes->append(DETAIL_PANE_WIDTH);
        // A pane that should be visible must not open with no width: [400, 880, 0] becomes [400,
        // 880, 320]. For a hidden pane the 0 stays.
        if (SettingsView(_settings).detail_panel_visible() && (*h_sizes)[2] == 0)
            (*h_sizes)[2] = DETAIL_PANE_WIDTH;
        _splitter_h->setSizes(*h_sizes);
    }
    const auto v_sizes = whole_numbers(_settings.value("splitter_v_sizes", Json()));
    if (v_sizes && v_sizes->size() >= 2)
        _pane->set_splitter_sizes(*v_sizes);
}

void MainWindow::_save_geometry() {
    // Raw bytes need not be valid text for JSON, hence base64; _build_widgets decodes it at the
    // next start.
    _settings["table_col_state"] = _table->column_state().toBase64().toStdString();
    _settings["table_col_resized"] = to_json_list(_table->resized_columns());
    // geometry() leaves out the window frame, as setGeometry does on restoring, so the window does
    // not creep from one start to the next.
    const QRect g = geometry();
    _settings["window_geometry"] = to_json_list({g.x(), g.y(), g.width(), g.height()});
    QList<int> h_sizes = _splitter_h->sizes();
    // A pane that is hidden or dragged shut has width 0. The default is stored instead, so that it
    // has room when it is shown again; whether it is visible is a setting of its own.
    if (h_sizes.size() >= 3 && h_sizes[2] == 0)
        h_sizes[2] = DETAIL_PANE_WIDTH;
    _settings["splitter_h_sizes"] = to_json_list(h_sizes);
    _settings["splitter_v_sizes"] = to_json_list(_pane->splitter_sizes());
    _save_settings();
}

void MainWindow::_save_settings() {
    // A failed write is reported and nothing else changes: the settings in memory stay in use for
    // this session.
    if (const QString error = config::write(_settings, _options.config_file); !error.isEmpty())
        prompts::warning(this, _tr(QStringLiteral("msg_settings_title")),
                         _tr(QStringLiteral("msg_settings_not_saved"),
                             {{QStringLiteral("path"), _options.config_file},
                              {QStringLiteral("error"), error}}));
}

// Tells of two separate cases, a file that could not be used and single values with problems; each
// has its own message, and both can appear.
void MainWindow::_report_settings_file(const config::ReadSettings& read) {
    if (!read.error.isEmpty())
        prompts::warning(this, _tr(QStringLiteral("msg_settings_title")),
                         _tr(QStringLiteral("msg_settings_unusable"),
                             {{QStringLiteral("path"), _options.config_file},
                              {QStringLiteral("error"), read.error}}));
    if (!read.problems.isEmpty())
        prompts::warning(this, _tr(QStringLiteral("msg_settings_title")),
                         _tr(QStringLiteral("msg_settings_problems"),
                             {{QStringLiteral("path"), _options.config_file},
                              {QStringLiteral("problems"), read.problems.join('\n')}}));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Runs on each attempt to close, before the window is hidden, so the layout is saved even if
    // the program ends while downloads are still finishing.
    _save_geometry();
    _input->stop_imports();
    if (!_run->close_requested()) {
        // Downloads still in progress finish first; their results still reach the run log,
        // and the window closes for good when the run reports its end.
        hide();
        // Ignoring the event keeps the window and its widgets alive though hidden, so the run's
        // remaining signals still have receivers until close_ready arrives.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace vellumark
