#include "results_table.h"

#include "engine/run_log.h"

#include <QColor>
#include <QFileInfo>
#include <QHeaderView>

namespace vellumark {

namespace {

constexpr const char* PENDING_COLOUR = "#4a7099";
constexpr const char* DOWNLOADING_COLOUR = "#f0ad4e";
constexpr const char* SUCCESS_COLOUR = "#56d364";
constexpr const char* FAILURE_COLOUR = "#f47067";
constexpr const char* SOURCE_COLOUR = "#58a6ff";
constexpr const char* TITLE_COLOUR = "#a0b8d0";

} // namespace

ResultsTable::ResultsTable(QWidget* parent)
    : QTableWidget(0, COLUMN_COUNT, parent) {
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

int ResultsTable::append_pending(const QString& text, const QString& pending_word) {
    const int row = rowCount();
    insertRow(row);
    _slots.append(Slot{});
    _rows_by_text[text].append(row);
    _cell(row, COL_DOI)->setText(text);
    _set_status(row, pending_word, PENDING_COLOUR);
    for (int column = COL_SOURCE; column < COLUMN_COUNT; ++column)
        _cell(row, column);
    return row;
}

void ResultsTable::clear_rows() {
    setRowCount(0);
    _slots.clear();
    _rows_by_text.clear();
    _success = 0;
    _failure = 0;
}

int ResultsTable::_first_waiting(const QList<int>& rows, bool waiting_for_start) const {
    for (const int row : rows) {
        const Slot& slot = _slots[row];
        if (!slot.result && !(waiting_for_start && slot.started))
            return row;
    }
    return rows.isEmpty() ? -1 : rows.first();
}

int ResultsTable::row_for_started(const QString& doi) const {
    return _first_waiting(_rows_by_text.value(doi), true);
}

int ResultsTable::row_for_result(const DownloadResult& result) const {
    const auto by_line = _rows_by_text.constFind(result.original);
    if (!result.original.isEmpty() && by_line != _rows_by_text.constEnd())
        return _first_waiting(*by_line, false);
    return _first_waiting(_rows_by_text.value(result.doi), false);
}

void ResultsTable::show_downloading(int row, const QString& word) {
    _slots[row].started = true;
    _set_status(row, word, DOWNLOADING_COLOUR);
}

void ResultsTable::show_result(int row, const DownloadResult& result, const QString& status_word) {
    Slot& slot = _slots[row];
    if (slot.result)
        _count(*slot.result, -1);
    slot.result = result;
    slot.started = true;
    _count(result, +1);

    _set_status(row, status_word, result.success ? SUCCESS_COLOUR : FAILURE_COLOUR);
    QTableWidgetItem* source = _cell(row, COL_SOURCE);
    source->setText(result.source);
    source->setForeground(QColor(QLatin1String(SOURCE_COLOUR)));
    _cell(row, COL_FILE)->setText(file_or_error(result));
    QTableWidgetItem* title = _cell(row, COL_TITLE);
    title->setText(result.title);
    title->setForeground(QColor(QLatin1String(TITLE_COLOUR)));
    QTableWidgetItem* attachment = _cell(row, COL_ATTACHMENT);
    const bool saved = !result.path.isEmpty() && QFileInfo::exists(result.path);
    attachment->setText(saved ? QStringLiteral("💾") : QString());
    attachment->setTextAlignment(Qt::AlignCenter);
    attachment->setToolTip(result.path);
}

const std::optional<DownloadResult>& ResultsTable::result(int row) const {
    return _slots[row].result;
}

QList<DownloadResult> ResultsTable::results() const {
    QList<DownloadResult> filled;
    for (const Slot& slot : _slots)
        if (slot.result)
            filled.append(*slot.result);
    return filled;
}

QTableWidgetItem* ResultsTable::_cell(int row, int column) {
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    return cell;
}

void ResultsTable::_set_status(int row, const QString& word, const char* colour) {
    QTableWidgetItem* status = _cell(row, COL_STATUS);
    status->setText(word);
    status->setForeground(QColor(QLatin1String(colour)));
}

void ResultsTable::_count(const DownloadResult& result, int delta) {
    (result.success ? _success : _failure) += delta;
}

} // namespace vellumark
