#include "results_table.h"

#include "engine/failure_category.h"
#include "engine/run_log.h"
#include "i18n.h"
#include "result_facts.h"
#include "results_columns.h"
#include "row_actions.h"
#include "theme_colours.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace vellumark {

namespace {

// A cell's colour by meaning, so that a theme switch can give it the new theme's value.
constexpr int INK_ROLE = Qt::UserRole + 1;

// DOIs, file names and source names read from the left in every language: in a mirrored table
// the bidirectional algorithm would show a DOI's suffix before its prefix ("s41586/10.1038").
class LeftToRightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->direction == Qt::RightToLeft) {
            option->direction = Qt::LeftToRight;
            option->displayAlignment = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
        }
    }
};

void paint(QTableWidgetItem* cell, Ink which) {
    cell->setData(INK_ROLE, int(which));
    cell->setForeground(ink(which));
}

// A tooltip for a text that may be cut at its column's edge.
void show_whole(QTableWidgetItem* cell) {
    cell->setToolTip(cell->text());
}

} // namespace

ResultsTable::ResultsTable(QWidget* parent)
    : QTableWidget(0, COLUMN_COUNT, parent) {
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Wrapped, a DOI or file name too long for its column broke at its first slash or hyphen and
    // showed little more than its prefix; unwrapped it is cut at the column's edge. A translated
    // title keeps its two lines: they are separate lines, not wrapped ones.
    setWordWrap(false);
    // Tab and Shift+Tab leave the table; the arrow keys move inside it. Walking every cell would
    // trap the keyboard in a table of hundreds of rows.
    setTabKeyNavigation(false);

    setObjectName(QStringLiteral("ResultsTable")); // its alternate row colour
    auto* left_to_right = new LeftToRightDelegate(this);
    for (const int column : {COL_DOI, COL_SOURCE, COL_FILE})
        setItemDelegateForColumn(column, left_to_right);
    setAccessibleName(QStringLiteral("Results"));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsTable::_on_selection_changed);
    _columns = new ResultsColumns(this);
    _actions = new RowActions(this);
    // A double-click or Enter on a row opens its paper.
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { _actions->open_row(index.row()); });
}

void ResultsTable::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    _columns->share_width();
}

QList<int> ResultsTable::resized_columns() const {
    return _columns->resized();
}

void ResultsTable::set_resized_columns(const QList<int>& columns) {
    _columns->set_resized(columns);
}

QByteArray ResultsTable::column_state() const {
    return horizontalHeader()->saveState();
}

void ResultsTable::restore_column_state(const QByteArray& state) {
    _columns->restore_state(state);
}

void ResultsTable::fit_status_column() {
    QStringList words;
    for (const char* key :
         {"pending_text", "downloading_text", "ok_text", "fail_text", "retrying_text"})
        words << _tr(QLatin1String(key));
    _columns->fit_status_column(words);
}

QString ResultsTable::header_text(int column) const {
    return _columns->header_text(column);
}

QSize ResultsTable::minimumSizeHint() const {
    const int chrome = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    return {_columns->least_width() + chrome, QTableWidget::minimumSizeHint().height()};
}

QString ResultsTable::_tr(const QString& key) const {
    return t(_lang, key);
}

void ResultsTable::set_lang(const QString& lang) {
    _lang = lang;
    _actions->set_lang(lang);
    _set_header_texts();
    setAccessibleName(_tr(QStringLiteral("results")));
    for (int row = 0; row < static_cast<int>(_slots.size()); ++row)
        if (_slots[row].result)
            _show_facts(row);
}

void ResultsTable::_set_header_texts() {
    _columns->set_header_texts({_tr(QStringLiteral("col_doi")), _tr(QStringLiteral("col_status")),
                                _tr(QStringLiteral("col_source")), _tr(QStringLiteral("col_file")),
                                _tr(QStringLiteral("col_title")), QStringLiteral("📎")});
}

void ResultsTable::set_endpoints(const Endpoints& endpoints) {
    _actions->set_endpoints(endpoints);
}

QString ResultsTable::status_word(const DownloadResult& result) const {
    return _tr(result.success ? QStringLiteral("ok_text") : QStringLiteral("fail_text"));
}

QString ResultsTable::pending_word() const {
    return t(_lang, QStringLiteral("pending_text"),
             {{QStringLiteral("default"), QStringLiteral("Pending")}});
}

int ResultsTable::append_pending(const QString& text, const QString& pending_word) {
    const int row = rowCount();
    const RowId id = ++_last_id;
    _slots.append(Slot{id, text, std::nullopt, false});
    _ids_by_text[text].append(id);
    insertRow(row);
    _cell(row, COL_DOI)->setText(text);
    _set_status(row, pending_word, Ink::Pending);
    for (int column = COL_SOURCE; column < COLUMN_COUNT; ++column)
        _cell(row, column);
    return row;
}

void ResultsTable::clear_rows() {
    QList<RowId> gone;
    for (const Slot& slot : _slots)
        gone.append(slot.id);
    // Slots first: whatever the table's signals reach finds slots that match the rows.
    _slots.clear();
    _ids_by_text.clear();
    _success = 0;
    _failure = 0;
    setRowCount(0);
    emit rows_removed(gone);
    _forget_paper(gone);
}

void ResultsTable::remove_rows(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<RowId> gone;
    for (const int row : rows) {
        if (row < 0 || row >= _slots.size())
            continue;
        const Slot slot = _slots.takeAt(row);
        gone.append(slot.id);
        if (slot.result)
            _count(*slot.result, -1);
        QList<RowId>& ids = _ids_by_text[slot.text];
        ids.removeOne(slot.id);
        if (ids.isEmpty())
            _ids_by_text.remove(slot.text);
        removeRow(row);
    }
    emit rows_removed(gone);
    _forget_paper(gone);
}

void ResultsTable::_forget_paper(const QList<RowId>& gone) {
    if (_paper_row == 0 || !gone.contains(_paper_row))
        return;
    _paper_row = 0;
    emit paper_removed();
}

int ResultsTable::row_of(RowId id) const {
    const auto it =
        std::lower_bound(_slots.cbegin(), _slots.cend(), id,
                         [](const Slot& slot, RowId wanted) { return slot.id < wanted; });
    return it != _slots.cend() && it->id == id ? static_cast<int>(it - _slots.cbegin()) : -1;
}

int ResultsTable::_first_waiting(const QList<RowId>& ids, bool waiting_for_start) const {
    for (const RowId id : ids) {
        const int row = row_of(id);
        const Slot& slot = _slots[row];
        if (!slot.result && !(waiting_for_start && slot.started))
            return row;
    }
    return ids.isEmpty() ? -1 : row_of(ids.first());
}

int ResultsTable::row_for_started(const QString& doi) const {
    return _first_waiting(_ids_by_text.value(doi), true);
}

int ResultsTable::row_for_result(const DownloadResult& result) const {
    const auto by_line = _ids_by_text.constFind(result.original);
    if (!result.original.isEmpty() && by_line != _ids_by_text.constEnd())
        return _first_waiting(*by_line, false);
    return _first_waiting(_ids_by_text.value(result.doi), false);
}

int ResultsTable::last_waiting_row(const QString& text) const {
    const QList<RowId> ids = _ids_by_text.value(text);
    for (auto id = ids.crbegin(); id != ids.crend(); ++id)
        if (const int row = row_of(*id); !_slots[row].result)
            return row;
    return -1;
}

int ResultsTable::row_awaiting_check(const DownloadResult& checked) const {
    for (const RowId id : _ids_by_text.value(checked.original) + _ids_by_text.value(checked.doi)) {
        const int row = row_of(id);
        const std::optional<DownloadResult>& held = _slots[row].result;
        if (held && held->success && !held->verification && held->doi == checked.doi &&
            held->original == checked.original && held->path == checked.path)
            return row;
    }
    return -1;
}

void ResultsTable::show_downloading(int row, const QString& word) {
    _slots[row].started = true;
    _set_status(row, word, Ink::Downloading);
}

void ResultsTable::show_status(int row, const QString& word, Ink colour) {
    _set_status(row, word, colour);
}

void ResultsTable::show_result(int row, const DownloadResult& result, const QString& status_word) {
    Slot& slot = _slots[row];
    if (slot.result)
        _count(*slot.result, -1);
    slot.result = result;
    slot.started = true;
    _count(result, +1);

    _set_status(row, status_word, result.success ? Ink::Succeeded : Ink::Failed);
    _show_line(row);
    QTableWidgetItem* source = _cell(row, COL_SOURCE);
    source->setText(result.source);
    paint(source, Ink::Source);
    _show_file(row, {});
    paint(_cell(row, COL_TITLE), Ink::Title);
    _show_title(row);
    _show_attachment(row);
    _show_facts(row);
    _columns->share_width_soon();
}

// A line that was a title shows the DOI it was resolved to beside it.
void ResultsTable::_show_line(int row) {
    const Slot& slot = _slots[row];
    const DownloadResult& result = *slot.result;
    QTableWidgetItem* line = _cell(row, COL_DOI);
    const QString doi = result.doi.trimmed();
    const bool resolved = !doi.isEmpty() && doi != slot.text && result.original == slot.text;
    line->setText(resolved ? slot.text + QStringLiteral(" → ") + doi : slot.text);
    show_whole(line);
}

// The file's name, or the error; the tooltip holds the whole path or error, and the right-paper
// check once it is in.
void ResultsTable::_show_file(int row, const QString& check) {
    const DownloadResult& result = *_slots[row].result;
    QTableWidgetItem* file = _cell(row, COL_FILE);
    file->setText(file_or_error(result));
    QStringList tip;
    if (!result.path.isEmpty()) {
        tip << result.path;
    } else if (!result.error.isEmpty()) {
        tip << result.error;
    }
    if (!check.isEmpty())
        tip << check;
    file->setToolTip(tip.join(QLatin1Char('\n')));
}

// Why a failed row failed, on its status; what kind of copy a saved PDF is, on its source.
void ResultsTable::_show_facts(int row) {
    const DownloadResult& result = *_slots[row].result;
    _cell(row, COL_STATUS)->setToolTip(failure_tooltip(result, _lang));
    _cell(row, COL_SOURCE)
        ->setToolTip(result.success ? copy_tooltip(result.copy, _lang) : QString());
}

void ResultsTable::set_translation(int row, const std::optional<QString>& translated) {
    std::optional<DownloadResult>& result = _slots[row].result;
    if (!result)
        return;
    result->title_translated = translated;
    _show_title(row);
}

void ResultsTable::attach_pdf(int row, const QString& path) {
    std::optional<DownloadResult>& result = _slots[row].result;
    if (!result)
        return;
    result->path = path;
    _show_file(row, {});
    _show_attachment(row);
}

// A translated title shows the translation above the untranslated title in brackets, with both
// in the tooltip; otherwise the title alone, whole in the tooltip.
void ResultsTable::_show_title(int row) {
    const DownloadResult& result = *_slots[row].result;
    QTableWidgetItem* cell = _cell(row, COL_TITLE);
    if (!result.title_translated || result.title_translated->isEmpty()) {
        cell->setText(result.title);
        show_whole(cell);
        if (rowHeight(row) != verticalHeader()->defaultSectionSize())
            setRowHeight(row, verticalHeader()->defaultSectionSize());
        return;
    }
    const QString& translated = *result.title_translated;
    cell->setText(result.title.isEmpty()
                      ? translated
                      : translated + QStringLiteral("\n[") + result.title + QLatin1Char(']'));
    // Both titles come from services: a tooltip would take markup in them for rich text.
    cell->setToolTip(Qt::convertFromPlainText(t(
        _lang, QStringLiteral("tip_title_translation"),
        {{QStringLiteral("original"), result.title}, {QStringLiteral("translated"), translated}})));
    // One line taller, so the untranslated title stays in view under its translation.
    setRowHeight(row, verticalHeader()->defaultSectionSize() + fontMetrics().lineSpacing());
}

void ResultsTable::_show_attachment(int row) {
    const QString& path = _slots[row].result->path;
    QTableWidgetItem* attachment = _cell(row, COL_ATTACHMENT);
    const bool saved = !path.isEmpty() && QFileInfo::exists(path);
    attachment->setText(saved ? QStringLiteral("💾") : QString());
    attachment->setTextAlignment(Qt::AlignCenter);
    attachment->setToolTip(path);
}

void ResultsTable::show_check(int row, const DownloadResult& checked, const QString& tooltip) {
    _slots[row].result = checked;
    _show_file(row, tooltip);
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

QList<int> ResultsTable::selected_rows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QTableWidgetItem* ResultsTable::_cell(int row, int column) {
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    return cell;
}

void ResultsTable::_set_status(int row, const QString& word, Ink colour) {
    QTableWidgetItem* status = _cell(row, COL_STATUS);
    status->setText(word);
    paint(status, colour);
    status->setToolTip(QString()); // a result's reasons stay only while its word is shown
}

void ResultsTable::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        _repaint_inks();
}

void ResultsTable::_repaint_inks() {
    for (int row = 0; row < rowCount(); ++row)
        for (int column = 0; column < columnCount(); ++column)
            if (QTableWidgetItem* cell = item(row, column); cell && cell->data(INK_ROLE).isValid())
                paint(cell, Ink(cell->data(INK_ROLE).toInt()));
}

void ResultsTable::_count(const DownloadResult& result, int delta) {
    (result.success ? _success : _failure) += delta;
}

// ---- what the window asks of its rows ----

int ResultsTable::add_missing(const QStringList& texts) {
    const QString pending = pending_word();
    int added = 0;
    for (const QString& text : texts) {
        if (has_row(text))
            continue;
        append_pending(text, pending);
        ++added;
    }
    return added;
}

QList<RetryLine> ResultsTable::failed_lines() const {
    QList<RetryLine> lines;
    for (int row = 0; row < rowCount(); ++row)
        if (const std::optional<DownloadResult>& held = result(row); held && !held->success)
            lines.append({held->doi, row_id(row)});
    return lines;
}

QList<RetryLine> ResultsTable::rest_lines() const {
    QList<RetryLine> lines;
    for (int row = 0; row < rowCount(); ++row) {
        const std::optional<DownloadResult>& held = result(row);
        if (!held)
            lines.append({_slots[row].text, row_id(row)});
        else if (!held->success)
            lines.append({held->doi, row_id(row)});
    }
    return lines;
}

QList<TitleToTranslate> ResultsTable::titles_of(const QList<int>& rows) const {
    QList<TitleToTranslate> titles;
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        const std::optional<DownloadResult>& held = result(row);
        if (held && !held->title.isEmpty())
            titles.append({row_id(row), held->title});
    }
    return titles;
}

void ResultsTable::mark_retrying(const QList<RowId>& rows, bool single) {
    for (const RowId id : rows)
        if (const int row = row_of(id); row >= 0)
            _set_status(row, _tr(QStringLiteral("retrying_text")),
                        single ? Ink::RetryOne : Ink::RetryAll);
}

void ResultsTable::_on_selection_changed() {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    _paper_row = row_id(row);
    // A row with a result names its paper by the result: a title line's row shows the title in
    // its DOI column, and a translated row shows the translation in its title column.
    if (const auto& held = result(row); held && !held->doi.trimmed().isEmpty()) {
        emit paper_selected(held->doi.trimmed(), held->title);
        return;
    }
    const QTableWidgetItem* doi_cell = item(row, COL_DOI);
    const QString doi = doi_cell ? doi_cell->text().trimmed() : QString();
    if (doi.isEmpty())
        return;
    const QTableWidgetItem* title_cell = item(row, COL_TITLE);
    emit paper_selected(doi, title_cell ? title_cell->text() : QString());
}

} // namespace vellumark
