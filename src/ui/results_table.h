// The results table: one row per input line or result, each with the slot that holds its
// DownloadResult (empty while the row waits). Rows and slots change only together, here, so they
// can never drift apart; an index from a row's first-column text to its rows finds the row of a
// result without scanning the table.
#pragma once

#include "engine/records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTableWidget>

#include <optional>

namespace vellumark {

class ResultsTable : public QTableWidget {
    Q_OBJECT

public:
    enum Column { COL_DOI, COL_STATUS, COL_SOURCE, COL_FILE, COL_TITLE, COL_ATTACHMENT };
    static constexpr int COLUMN_COUNT = 6;

    explicit ResultsTable(QWidget* parent = nullptr);

    // A row showing text in the first column and the pending word; returns its index.
    int append_pending(const QString& text, const QString& pending_word);
    // Removes every row and slot.
    void clear_rows();
    // Whether any row shows exactly this text in its first column.
    bool has_row(const QString& text) const { return _rows_by_text.contains(text); }

    // The row that a download of doi is shown in: the first row of that text that has not
    // started yet, else the first of that text; -1 when there is none.
    int row_for_started(const QString& doi) const;
    // The row of the paper a result belongs to: the rows made from its input line (its
    // `original`), else those showing its DOI; the first of them still waiting for a result,
    // else the first. -1 when there is none.
    int row_for_result(const DownloadResult& result) const;

    void show_downloading(int row, const QString& word);
    // Stores the result in the row's slot, replacing what was there, and fills its cells.
    void show_result(int row, const DownloadResult& result, const QString& status_word);

    const std::optional<DownloadResult>& result(int row) const;
    QList<DownloadResult> results() const; // the filled slots in row order
    int success_count() const { return _success; }
    int failure_count() const { return _failure; }

private:
    struct Slot {
        std::optional<DownloadResult> result;
        bool started = false;
    };

    QTableWidgetItem* _cell(int row, int column);
    void _set_status(int row, const QString& word, const char* colour);
    void _count(const DownloadResult& result, int delta);
    int _first_waiting(const QList<int>& rows, bool waiting_for_start) const;

    QList<Slot> _slots;
    QHash<QString, QList<int>> _rows_by_text;
    int _success = 0;
    int _failure = 0;
};

} // namespace vellumark
