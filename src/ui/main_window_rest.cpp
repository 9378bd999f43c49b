// "Download the rest": the rows with no saved paper yet sent again with the saved files kept, and
// at start-up the last run of the output folder when it was cut short.
#include "log_view.h"
#include "main_window.h"
#include "menu_table.h"
#include "rest_check.h"
#include "results_pane.h"
#include "results_table.h"
#include "run_controller.h"
#include "window_header.h"

#include <QAction>
#include <QStatusBar>

namespace vellumark {

void MainWindow::_report_cut_short_run() {
    const std::optional<LastRun> last = last_run(SettingsView(_settings).out_dir());
    if (!last || !last->cut_short())
        return;
    const RunCounts& counts = last->counts;
    _log->append_line(_tr(QStringLiteral("log_last_run_cut_short"),
                          {{QStringLiteral("started"), last->journal.started.toLocalTime().toString(
                                                           QStringLiteral("yyyy-MM-dd HH:mm"))},
                           {QStringLiteral("lines"), counts.lines},
                           {QStringLiteral("succeeded"), counts.succeeded},
                           {QStringLiteral("failed"), counts.failed},
                           {QStringLiteral("not_reached"), counts.not_reached}}),
                      QStringLiteral("warn"));
    _cut_short_run = last->journal;
}

bool MainWindow::_rest_available() const {
    return !_run->active() && !_rest_check->running() &&
           (_cut_short_run || !_table->rest_lines().isEmpty());
}

void MainWindow::_show_rest_available() {
    const bool available = _rest_available();
    for (QAction* entry : _menu->entries(QStringLiteral("menu_download_rest")))
        entry->setEnabled(available);
}

void MainWindow::_download_rest() {
    if (!_rest_available())
        return;
    // Before this session's first run the rows are those of the run that was cut short: its
    // saved papers as found in the folder now, the rest waiting. Finding them reads every file
    // it saved, off the GUI thread.
    if (_cut_short_run && _table->rowCount() == 0) {
        _rest_check->start(*_cut_short_run);
        const QString checking =
            _tr(QStringLiteral("log_checking_saved_files"),
                {{QStringLiteral("n"), run_counts(*_cut_short_run).succeeded}});
        statusBar()->showMessage(checking);
        _log->append_line(checking, QStringLiteral("dim"));
        _show_rest_available();
        return;
    }
    _cut_short_run.reset();
    _run->download_rest(_table->rest_lines());
}

void MainWindow::_take_up_cut_short_run(const RunRest& rest) {
    statusBar()->clearMessage();
    // Rows of the user's own came meanwhile (a Start): the rest is then that of the rows.
    if (!_cut_short_run || _run->active() || _table->rowCount() != 0) {
        _show_rest_available();
        return;
    }
    _table->add_missing(_cut_short_run->lines);
    for (const DownloadResult& saved : rest.saved)
        if (const int row = _table->row_for_result(saved); row >= 0)
            _table->show_result(row, saved, _table->status_word(saved));
    _update_stats();
    _cut_short_run.reset();
    _run->download_rest(_table->rest_lines());
}

} // namespace vellumark
