#include "results_columns.h"

#include "results_table.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace vellumark {

namespace {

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

} // namespace

ResultsColumns::ResultsColumns(QTableWidget* table)
    : QObject(table)
    , _table(table) {
    using Table = ResultsTable;
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(Table::COL_DOI, QHeaderView::Interactive);
    header->setSectionResizeMode(Table::COL_STATUS, QHeaderView::Fixed);
    header->setSectionResizeMode(Table::COL_SOURCE, QHeaderView::Interactive);
    header->setSectionResizeMode(Table::COL_FILE, QHeaderView::Interactive);
    header->setSectionResizeMode(Table::COL_TITLE, QHeaderView::Stretch);
    header->setSectionResizeMode(Table::COL_ATTACHMENT, QHeaderView::Fixed);
    table->setColumnWidth(Table::COL_ATTACHMENT, ATTACHMENT_WIDTH);
    table->setColumnWidth(Table::COL_DOI, 200);
    table->setColumnWidth(Table::COL_STATUS, Table::STATUS_COLUMN_WIDTH);
    table->setColumnWidth(Table::COL_SOURCE, 110);
    table->setColumnWidth(Table::COL_FILE, 160);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        _on_section_resized(column);
        _elide_header(column);
    });
}

void ResultsColumns::set_header_texts(const QStringList& texts) {
    _table->setHorizontalHeaderLabels(texts);
    for (int column = 0; column < _table->columnCount(); ++column) {
        QTableWidgetItem* item = _table->horizontalHeaderItem(column);
        item->setToolTip(texts[column]);
        item->setData(Qt::AccessibleTextRole, texts[column]);
        _elide_header(column);
    }
}

QString ResultsColumns::header_text(int column) const {
    return _table->horizontalHeaderItem(column)->data(Qt::AccessibleTextRole).toString();
}

// A header wider than its section is cut with an ellipsis: the sheets' header style does not cut
// it, and a centred text too long for its section lost letters at both ends. The whole text stays
// the tooltip and what a screen reader says.
void ResultsColumns::_elide_header(int column) {
    QTableWidgetItem* item = _table->horizontalHeaderItem(column);
    if (!item)
        return;
    const QHeaderView* header = _table->horizontalHeader();
    const QString whole = item->data(Qt::AccessibleTextRole).toString();
    const int room = header->sectionSize(column) - HEADER_PADDING;
    const QString shown = header->fontMetrics().elidedText(whole, Qt::ElideRight, room);
    if (item->text() != shown)
        item->setText(shown);
}

void ResultsColumns::_on_section_resized(int column) {
    if (_sharing)
        return;
    if (column == ResultsTable::COL_DOI || column == ResultsTable::COL_SOURCE ||
        column == ResultsTable::COL_FILE)
        _resized.insert(column);
}

QList<int> ResultsColumns::resized() const {
    QList<int> columns(_resized.cbegin(), _resized.cend());
    std::sort(columns.begin(), columns.end());
    return columns;
}

void ResultsColumns::set_resized(const QList<int>& columns) {
    _resized = QSet<int>(columns.cbegin(), columns.cend());
    share_width();
}

void ResultsColumns::restore_state(const QByteArray& state) {
    _sharing = true;
    _table->horizontalHeader()->restoreState(state);
    _sharing = false;
}

// Results arrive in bursts; the widths follow once per turn of the event loop.
void ResultsColumns::share_width_soon() {
    if (_share_pending)
        return;
    _share_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _share_pending = false;
            share_width();
        },
        Qt::QueuedConnection);
}

int ResultsColumns::least_width() const {
    int columns = _table->horizontalHeader()->sectionSize(ResultsTable::COL_STATUS) + FILE_LEAST +
                  ATTACHMENT_WIDTH + TITLE_LEAST;
    for (const ColumnBounds& bounds : CONTENT_COLUMNS)
        columns += bounds.least;
    return columns;
}

// DOI and Source as wide as their contents within their bounds, File/Error a share of the rest,
// and Title, which stretches, the remainder; columns the user sized keep their widths.
void ResultsColumns::share_width() {
    // A table not yet shown has no width of its own; the first show sizes it.
    const int width = _table->viewport()->width();
    if (!_table->isVisible() || width <= 0)
        return;
    const bool sharing = _sharing;
    _sharing = true;
    QHeaderView* header = _table->horizontalHeader();
    // The contents' width as the view measures it (public in the view's base class).
    const QAbstractItemView* view = _table;
    for (const ColumnBounds& bounds : CONTENT_COLUMNS) {
        if (_resized.contains(bounds.column))
            continue;
        const int wanted = _table->rowCount() == 0
                               ? bounds.start
                               : std::max(view->sizeHintForColumn(bounds.column),
                                          header->sectionSizeHint(bounds.column));
        // In a narrow table the bounds narrow too, so that every column keeps a part in view.
        const int most = width * bounds.share_percent / 100;
        header->resizeSection(bounds.column,
                              std::clamp(wanted, std::min(bounds.least, most), most));
    }
    if (!_resized.contains(ResultsTable::COL_FILE)) {
        int rest = width;
        for (const int column : {ResultsTable::COL_DOI, ResultsTable::COL_STATUS,
                                 ResultsTable::COL_SOURCE, ResultsTable::COL_ATTACHMENT})
            rest -= header->sectionSize(column);
        // At least its header's width where the rest allows it, the title keeping the larger part.
        const int least = std::max(std::min(FILE_LEAST, rest / 2),
                                   std::min(header->sectionSizeHint(ResultsTable::COL_FILE),
                                            rest * FILE_HEADER_SHARE_PERCENT / 100));
        header->resizeSection(ResultsTable::COL_FILE,
                              std::max({least, rest * FILE_SHARE_PERCENT / 100, 1}));
    }
    _sharing = sharing;
}

// The status column is fixed at 68 pixels, which holds the status words in the fonts they were
// designed with; wider fonts or longer words widen it instead of cutting the words. The user
// cannot resize it, so its width is worked out afresh from the current font and words, and
// narrows again when they shrink.
void ResultsColumns::fit_status_column(const QStringList& words) {
    constexpr int cell_padding = 2 * 8 + 16; // the item's padding and focus frame
    _table->ensurePolished();
    const QFontMetrics metrics(_table->font());
    int needed = 0;
    for (const QString& word : words)
        needed = std::max(needed, metrics.horizontalAdvance(word));
    _sharing = true;
    _table->horizontalHeader()->resizeSection(
        ResultsTable::COL_STATUS,
        std::max(ResultsTable::STATUS_COLUMN_WIDTH, needed + cell_padding));
    _fit_headers();
    _sharing = false;
    share_width();
}

// A column the user sizes is widened, never narrowed, to show its whole header in the language
// and font in force.
void ResultsColumns::_fit_headers() {
    QHeaderView* header = _table->horizontalHeader();
    header->ensurePolished();
    const QFontMetrics metrics(header->font());
    for (int column = 0; column < _table->columnCount(); ++column) {
        if (header->sectionResizeMode(column) == QHeaderView::Stretch)
            continue;
        const int needed = metrics.horizontalAdvance(header_text(column)) + HEADER_PADDING;
        if (header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
    for (int column = 0; column < _table->columnCount(); ++column)
        _elide_header(column); // cut anew in the font in force
}

} // namespace vellumark
