#include "results_table.h"

#include "engine/failure_category.h"
#include "engine/run_log.h"
#include "i18n.h"
#include "result_facts.h"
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

// The widths the columns start with when the table is empty, at the window's default size with
// the detail panel closed, and the bounds they keep to whatever their contents: at most the share
// of the table's width, and at least the least width where that share allows it.
struct ColumnBounds {
    int column;
    int start;
    int least;
    int share_percent;
};
constexpr ColumnBounds CONTENT_COLUMNS[] = {
    {ResultsTable::COL_DOI, 200, 110, 25},
    {ResultsTable::COL_SOURCE, 110, 70, 15},
};
// File/Error and Title share what the other columns leave, the file a little more than a third.
constexpr int FILE_SHARE_PERCENT = 35;
constexpr int FILE_LEAST = 80;
// What File/Error may take of the rest to show its whole header.
constexpr int FILE_HEADER_SHARE_PERCENT = 45;
constexpr int ATTACHMENT_WIDTH = 36;
constexpr int TITLE_LEAST = 60;
constexpr int HEADER_PADDING = 2 * 10 + 2; // the sheets' section padding and borders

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
    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(COL_DOI, QHeaderView::Interactive);
    header->setSectionResizeMode(COL_STATUS, QHeaderView::Fixed);
    header->setSectionResizeMode(COL_SOURCE, QHeaderView::Interactive);
    header->setSectionResizeMode(COL_FILE, QHeaderView::Interactive);
    header->setSectionResizeMode(COL_TITLE, QHeaderView::Stretch);
    header->setSectionResizeMode(COL_ATTACHMENT, QHeaderView::Fixed);
    setColumnWidth(COL_ATTACHMENT, ATTACHMENT_WIDTH);
    setColumnWidth(COL_DOI, 200);
    setColumnWidth(COL_STATUS, STATUS_COLUMN_WIDTH);
    setColumnWidth(COL_SOURCE, 110);
    setColumnWidth(COL_FILE, 160);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsTable::_on_selection_changed);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        _on_section_resized(column);
        _elide_header(column);
    });
    _actions = new RowActions(this);
    // A double-click or Enter on a row opens its paper.
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { _actions->open_row(index.row()); });
}

void ResultsTable::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    _share_width();
}

void ResultsTable::_on_section_resized(int column) {
    if (_sharing)
        return;
    if (column == COL_DOI || column == COL_SOURCE || column == COL_FILE)
        _resized.insert(column);
}

QList<int> ResultsTable::resized_columns() const {
    QList<int> columns(_resized.cbegin(), _resized.cend());
    std::sort(columns.begin(), columns.end());
    return columns;
}

void ResultsTable::set_resized_columns(const QList<int>& columns) {
    _resized = QSet<int>(columns.cbegin(), columns.cend());
    _share_width();
}

// Results arrive in bursts; the widths follow once per turn of the event loop.
void ResultsTable::_share_width_soon() {
    if (_share_pending)
        return;
    _share_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _share_pending = false;
            _share_width();
        },
        Qt::QueuedConnection);
}

// DOI and Source as wide as their contents within their bounds, File/Error a share of the rest,
// and Title, which stretches, the remainder; columns the user sized keep their widths.
QSize ResultsTable::minimumSizeHint() const {
    int columns =
        horizontalHeader()->sectionSize(COL_STATUS) + FILE_LEAST + ATTACHMENT_WIDTH + TITLE_LEAST;
    for (const ColumnBounds& bounds : CONTENT_COLUMNS)
        columns += bounds.least;
    const int chrome = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    return {columns + chrome, QTableWidget::minimumSizeHint().height()};
}

void ResultsTable::_share_width() {
    // A table not yet shown has no width of its own; the first show sizes it.
    const int width = viewport()->width();
    if (!isVisible() || width <= 0)
        return;
    const bool sharing = _sharing;
    _sharing = true;
    QHeaderView* header = horizontalHeader();
    for (const ColumnBounds& bounds : CONTENT_COLUMNS) {
        if (_resized.contains(bounds.column))
            continue;
        const int wanted = rowCount() == 0 ? bounds.start
                                           : std::max(sizeHintForColumn(bounds.column),
                                                      header->sectionSizeHint(bounds.column));
        // In a narrow table the bounds narrow too, so that every column keeps a part in view.
        const int most = width * bounds.share_percent / 100;
        header->resizeSection(bounds.column,
                              std::clamp(wanted, std::min(bounds.least, most), most));
    }
    if (!_resized.contains(COL_FILE)) {
        int rest = width;
        for (const int column : {COL_DOI, COL_STATUS, COL_SOURCE, COL_ATTACHMENT})
            rest -= header->sectionSize(column);
        // At least its header's width where the rest allows it, the title keeping the larger part.
        const int least = std::max(
            std::min(FILE_LEAST, rest / 2),
            std::min(header->sectionSizeHint(COL_FILE), rest * FILE_HEADER_SHARE_PERCENT / 100));
        header->resizeSection(COL_FILE, std::max({least, rest * FILE_SHARE_PERCENT / 100, 1}));
    }
    _sharing = sharing;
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
    const QStringList texts{_tr(QStringLiteral("col_doi")),    _tr(QStringLiteral("col_status")),
                            _tr(QStringLiteral("col_source")), _tr(QStringLiteral("col_file")),
                            _tr(QStringLiteral("col_title")),  QStringLiteral("📎")};
    setHorizontalHeaderLabels(texts);
    for (int column = 0; column < columnCount(); ++column) {
        QTableWidgetItem* item = horizontalHeaderItem(column);
        item->setToolTip(texts[column]);
        item->setData(Qt::AccessibleTextRole, texts[column]);
        _elide_header(column);
    }
}

QString ResultsTable::header_text(int column) const {
    return horizontalHeaderItem(column)->data(Qt::AccessibleTextRole).toString();
}

// A header wider than its section is cut with an ellipsis: the sheets' header style does not cut
// it, and a centred text too long for its section lost letters at both ends. The whole text stays
// the tooltip and what a screen reader says.
void ResultsTable::_elide_header(int column) {
    QTableWidgetItem* item = horizontalHeaderItem(column);
    if (!item)
        return;
    const QString whole = item->data(Qt::AccessibleTextRole).toString();
    const int room = horizontalHeader()->sectionSize(column) - HEADER_PADDING;
    const QString shown = horizontalHeader()->fontMetrics().elidedText(whole, Qt::ElideRight, room);
    if (item->text() != shown)
        item->setText(shown);
}

void ResultsTable::set_endpoints(const Endpoints& endpoints) {
    _actions->set_endpoints(endpoints);
}

QByteArray ResultsTable::column_state() const {
    return horizontalHeader()->saveState();
}

void ResultsTable::restore_column_state(const QByteArray& state) {
    _sharing = true;
    horizontalHeader()->restoreState(state);
    _sharing = false;
}

// The status column is fixed at 68 pixels, which holds the status words in the fonts they were
// designed with; wider fonts or longer words widen it instead of cutting the words. The user
// cannot resize it, so its width is worked out afresh from the current font and words, and
// narrows again when they shrink.
void ResultsTable::fit_status_column() {
    constexpr int cell_padding = 2 * 8 + 16; // the item's padding and focus frame
    ensurePolished();
    const QFontMetrics metrics(font());
    int needed = 0;
    for (const char* key :
         {"pending_text", "downloading_text", "ok_text", "fail_text", "retrying_text"})
        needed = std::max(needed, metrics.horizontalAdvance(_tr(QLatin1String(key))));
    _sharing = true;
    horizontalHeader()->resizeSection(COL_STATUS,
                                      std::max(STATUS_COLUMN_WIDTH, needed + cell_padding));
    _fit_headers();
    _sharing = false;
    _share_width();
}

// A column the user sizes is widened, never narrowed, to show its whole header in the language
// and font in force.
void ResultsTable::_fit_headers() {
    QHeaderView* header = horizontalHeader();
    header->ensurePolished();
    const QFontMetrics metrics(header->font());
    for (int column = 0; column < columnCount(); ++column) {
        if (header->sectionResizeMode(column) == QHeaderView::Stretch)
            continue;
        const int needed = metrics.horizontalAdvance(header_text(column)) + HEADER_PADDING;
        if (header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
    for (int column = 0; column < columnCount(); ++column)
        _elide_header(column); // cut anew in the font in force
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
    _share_width_soon();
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
