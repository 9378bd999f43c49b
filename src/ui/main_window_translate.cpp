// Translating result titles into the interface language, and restoring the untranslated ones.
//
// A run's work items carry their position in the run, and the run keeps the identity of each
// item's row: a translation that arrives after rows were removed, the table cleared or a new run
// started reaches its own paper's row or none. Starting a run while another still works asks the
// earlier one to stop before its next title and drops whatever it still reports; its thread ends
// on its own and then deletes itself, so no thread is ever destroyed while it runs.
#include "main_window.h"
#include "prompts.h"
#include "results_table.h"
#include "translate/translate_worker.h"

#include <QStatusBar>
#include <QThread>

namespace vellumark {

void MainWindow::_connect_translation() {
    _enable_entry(QStringLiteral("ctx_translate_title"), [this] { _tools_translate_titles(); });
    _enable_entry(QStringLiteral("ctx_translate_all"),
                  [this] { _tools_translate_titles_rows(_all_rows()); });
    _enable_entry(QStringLiteral("ctx_restore_title"), [this] { _results_restore_titles(); });
    _enable_entry(QStringLiteral("ctx_restore_all_titles"),
                  [this] { _results_restore_all_titles(); });
}

QList<int> MainWindow::_all_rows() const {
    QList<int> rows;
    for (int row = 0; row < _table->rowCount(); ++row)
        rows.append(row);
    return rows;
}

void MainWindow::_tools_translate_titles() {
    const QList<int> selected = _table->selected_rows();
    _tools_translate_titles_rows(selected.isEmpty() ? _all_rows() : selected);
}

void MainWindow::_tools_translate_titles_rows(const QList<int>& rows) {
    QList<TranslateItem> items;
    QList<RowId> row_ids; // of each work item, by its number
    for (const int row : rows) {
        if (row < 0 || row >= _table->rowCount())
            continue;
        const std::optional<DownloadResult>& result = _table->result(row);
        if (!result || result->title.isEmpty())
            continue;
        items.append({static_cast<int>(row_ids.size()), result->title});
        row_ids.append(_table->row_id(row));
    }
    if (items.isEmpty()) {
        prompts::information(this, _tr(QStringLiteral("menu_translate_titles")),
                             QStringLiteral("No titles to translate."));
        return;
    }
    // With an English interface the titles are most likely English already.
    const QString lang = _lang == QLatin1String("en") ? QStringLiteral("zh") : _lang;
    _end_translation(0);

    auto* thread = new QThread;
    auto* worker = new TranslateWorker(items, lang, Endpoints::from_settings(_settings));
    if (_options.translate_pause)
        worker->set_pause(_options.translate_pause);
    worker->moveToThread(thread);
    const quint64 run = ++_tr_run;
    connect(thread, &QThread::started, worker, &TranslateWorker::run);
    connect(worker, &TranslateWorker::result, this,
            [this, run, row_ids](int item, const QString& translated) {
                if (run == _tr_run)
                    _on_translate_result(row_ids.value(item), translated);
            });
    connect(worker, &TranslateWorker::log, this, [this, run](const QString& text) {
        if (run == _tr_run)
            _log_write(text, QStringLiteral("dim"));
    });
    connect(worker, &TranslateWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this] { --_tr_running; });
    ++_tr_running;
    _tr_thread = thread;
    _tr_worker = worker;
    thread->start();
    statusBar()->showMessage(QStringLiteral("Translating ") + QString::number(items.size()) +
                             QStringLiteral(" titles..."));
}

// Row identities are never 0, so an item without one finds no row.
void MainWindow::_on_translate_result(quint64 row_id, const QString& translated) {
    const int row = _table->row_of(row_id);
    if (row >= 0)
        _table->set_translation(row, translated);
}

void MainWindow::_restore_title(int row) {
    _table->set_translation(row, std::nullopt);
}

void MainWindow::_results_restore_titles() {
    const QList<int> selected = _table->selected_rows();
    const QList<int> rows = selected.isEmpty() ? _all_rows() : selected;
    for (const int row : rows)
        _restore_title(row);
    statusBar()->showMessage(QStringLiteral("Restored ") + QString::number(rows.size()) +
                             QStringLiteral(" title(s)"));
}

void MainWindow::_results_restore_all_titles() {
    int restored = 0;
    for (int row = 0; row < _table->rowCount(); ++row) {
        const std::optional<DownloadResult>& result = _table->result(row);
        if (!result || !result->title_translated || result->title_translated->isEmpty())
            continue;
        _restore_title(row);
        ++restored;
    }
    statusBar()->showMessage(QStringLiteral("Restored ") + QString::number(restored) +
                             QStringLiteral(" title(s) to original"));
}

// The current run, if one works, ends before its next title and reports nothing more. With a
// wait, its thread is given that long to end; one still in a network call after it is left to
// end and delete itself.
void MainWindow::_end_translation(int wait_ms) {
    ++_tr_run;
    if (_tr_worker)
        _tr_worker->stop();
    if (wait_ms > 0 && _tr_thread)
        _tr_thread->wait(wait_ms);
}

} // namespace vellumark
