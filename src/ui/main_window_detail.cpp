// The window's side of the literature detail panel: showing and hiding it, feeding it the paper
// of the selected row, taking the DOIs it queues into the input box and the results table, and
// the Tools menu entry that lists the references of a local PDF in it.
#include "literature_detail_panel.h"
#include "main_window.h"
#include "net/endpoints.h"
#include "results_table.h"
#include "stat_card.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTextEdit>

namespace vellumark {

void MainWindow::_connect_detail_panel() {
    _detail_panel->set_endpoints(Endpoints::from_settings(_settings));
    connect(_detail_panel, &LiteratureDetailPanel::download_citations, this,
            &MainWindow::_on_download_citations);
    connect(_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::_on_table_selection_changed);
    _view_detail_action->setEnabled(true);
    connect(_view_detail_action, &QAction::toggled, this, &MainWindow::_view_toggle_detail);

    QMenu* tools = _menu_keys.key(QStringLiteral("menu_tools"));
    tools->addSeparator();
    connect(_action(tools, QStringLiteral("detail_open_pdf")), &QAction::triggered, this,
            &MainWindow::_open_local_pdf);
}

void MainWindow::_view_toggle_detail(bool checked) {
    _detail_panel_visible = checked;
    _detail_panel->setVisible(checked);
    _settings["detail_panel_visible"] = checked;
    _save_settings();
}

void MainWindow::_on_table_selection_changed() {
    const QModelIndexList rows = _table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    // A row with a result names its paper by the result: a title line's row shows the title in
    // its DOI column, and a translated row shows the translation in its title column.
    if (const auto& result = _table->result(row); result && !result->doi.trimmed().isEmpty()) {
        _detail_panel->set_literature(result->doi.trimmed(), result->title);
        return;
    }
    const QTableWidgetItem* doi_cell = _table->item(row, ResultsTable::COL_DOI);
    const QString doi = doi_cell ? doi_cell->text().trimmed() : QString();
    if (doi.isEmpty())
        return;
    const QTableWidgetItem* title_cell = _table->item(row, ResultsTable::COL_TITLE);
    _detail_panel->set_literature(doi, title_cell ? title_cell->text() : QString());
}

void MainWindow::_on_download_citations(const QStringList& dois) {
    if (dois.isEmpty())
        return;
    const QString input = _doi_input->toPlainText().trimmed();
    const QString queued = dois.join(QLatin1Char('\n'));
    _doi_input->setPlainText(input.isEmpty() ? queued
                                             : (input + QLatin1Char('\n') + queued).trimmed());

    const QString pending = _tr(QStringLiteral("pending_text"),
                                {{QStringLiteral("default"), QStringLiteral("Pending")}});
    int added = 0;
    for (const QString& doi : dois) {
        if (_table->has_row(doi))
            continue;
        _table->append_pending(doi, pending);
        ++added;
    }
    const int total = _table->rowCount();
    _stat_total->set_value(total);
    statusBar()->showMessage(
        _tr(QStringLiteral("status_citations_added"),
            {{QStringLiteral("n"), added},
             {QStringLiteral("total"), total},
             {QStringLiteral("default"),
              QStringLiteral("Added {n} citations to list  (total {total})")}}));
}

// The references appear in the panel, so a hidden panel is shown first.
void MainWindow::_open_local_pdf() {
    _view_detail_action->setChecked(true);
    _detail_panel->_open_local_pdf();
}

} // namespace vellumark
