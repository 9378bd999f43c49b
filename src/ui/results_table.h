// The results table: one row per input line or result, each with the slot that holds its
// DownloadResult (empty while the row waits). Rows and slots change only together, here, so they
// can never drift apart; an index from a row's first-column text to its rows finds the row of a
// result without scanning the table.
//
// Every row has an identity of its own that no other row ever gets, not even after the row is
// removed or the table cleared. Work that reports late (a retry, a translation) remembers the
// identity, not the row number, so its report reaches its own paper's row or none.
//
// The table owns what the user does with its rows too (its RowActions: the context menu and the
// row actions of the menus).
#pragma once

#include "engine/records.h"
#include "net/endpoints.h"
#include "row_records.h"
#include "theme_colours.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTableWidget>

#include <optional>

namespace vellumark {

class ResultsColumns;
class RowActions;

class ResultsTable : public QTableWidget {
    Q_OBJECT

public:
    enum Column { COL_DOI, COL_STATUS, COL_SOURCE, COL_FILE, COL_TITLE, COL_ATTACHMENT };
    static constexpr int COLUMN_COUNT = 6;

    static constexpr int STATUS_COLUMN_WIDTH = 68; // at the least

    explicit ResultsTable(QWidget* parent = nullptr);

    // The language of the headers, status words and menus; the addresses of the search sites.
    void set_lang(const QString& lang);
    void set_endpoints(const Endpoints& endpoints);
    // The column order and widths as the header saves them, and back.
    QByteArray column_state() const;
    void restore_column_state(const QByteArray& state);
    // The columns the user has given a width of their own: they keep it, the others follow the
    // table's width and contents.
    QList<int> resized_columns() const;
    void set_resized_columns(const QList<int>& columns);
    // Widens the status column to the status words in the font in force, and every column the
    // user sizes to its header.
    void fit_status_column();
    // A column's whole header text; the header shows it cut when its section is too narrow.
    QString header_text(int column) const;

    QString status_word(const DownloadResult& result) const;
    QString pending_word() const;
    // Adds a pending row for each text that no row shows yet; returns how many were added.
    int add_missing(const QStringList& texts);
    // Every failed row, to be sent again.
    QList<RetryLine> failed_lines() const;
    // Every row with no saved paper yet: pending, never started or failed.
    QList<RetryLine> rest_lines() const;
    // The titles of the rows that have one.
    QList<TitleToTranslate> titles_of(const QList<int>& rows) const;
    void mark_retrying(const QList<RowId>& rows, bool single);

    // What the user does with the rows.
    RowActions* actions() const { return _actions; }

    // A row showing text in the first column and the pending word; returns its index.
    int append_pending(const QString& text, const QString& pending_word);
    // Removes every row and slot.
    void clear_rows();
    // Removes the given rows (any order, repeats allowed) together with their slots.
    void remove_rows(QList<int> rows);

    RowId row_id(int row) const { return _slots[row].id; }
    // The row that has the identity now; -1 once it has been removed.
    int row_of(RowId id) const;
    // Whether any row shows exactly this text in its first column.
    bool has_row(const QString& text) const { return _ids_by_text.contains(text); }

    // The row that a download of doi is shown in: the first row of that text that has not
    // started yet, else the first of that text; -1 when there is none.
    int row_for_started(const QString& doi) const;
    // The row of the paper a result belongs to: the rows made from its input line (its
    // `original`), else those showing its DOI; the first of them still waiting for a result,
    // else the first. -1 when there is none.
    int row_for_result(const DownloadResult& result) const;
    // The last row of this text still waiting for a result (a repeat comes after the line it
    // repeats); -1 when there is none.
    int last_waiting_row(const QString& text) const;

    // The row whose slot holds the unchecked form of this checked result; -1 when there is none.
    int row_awaiting_check(const DownloadResult& checked) const;

    void show_downloading(int row, const QString& word);
    // Any other word in the status column, in the given colour (a retry's "Retrying").
    void show_status(int row, const QString& word, Ink colour);
    // Stores the result in the row's slot, replacing what was there, and fills its cells.
    void show_result(int row, const DownloadResult& result, const QString& status_word);
    // Gives the row's result a translated title, or takes it away (nullopt), and shows it.
    void set_translation(int row, const std::optional<QString>& translated);
    // Makes a local PDF the file of the row's result; success, status and source stay.
    void attach_pdf(int row, const QString& path);
    // Stores the checked form of the row's result and shows the check in the file cell's tooltip.
    void show_check(int row, const DownloadResult& checked, const QString& tooltip);

    const std::optional<DownloadResult>& result(int row) const;
    QList<DownloadResult> results() const; // the filled slots in row order
    int success_count() const { return _success; }
    int failure_count() const { return _failure; }

    // The rows that have a selected cell, each once, in ascending order.
    QList<int> selected_rows() const;

    // As wide as every column at the least width the sharing gives it, so that the window never
    // makes the table so narrow that it scrolls sideways.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

signals:
    void rows_removed(const QList<vellumark::RowId>& rows);
    // The paper of the row just selected.
    void paper_selected(const QString& doi, const QString& title);
    // The row whose paper was last selected is gone (removed, or the table cleared).
    void paper_removed();

private:
    struct Slot {
        RowId id = 0;
        QString text; // the first column's text when the row was made
        std::optional<DownloadResult> result;
        bool started = false;
    };

    QTableWidgetItem* _cell(int row, int column);
    void _set_status(int row, const QString& word, Ink colour);
    // Gives every coloured cell its colour in the theme now installed.
    void _repaint_inks();
    void _show_line(int row);
    void _show_file(int row, const QString& check);
    void _show_title(int row);
    void _show_attachment(int row);
    void _show_facts(int row);
    void _count(const DownloadResult& result, int delta);
    int _first_waiting(const QList<RowId>& ids, bool waiting_for_start) const;

    QString _tr(const QString& key) const;
    void _set_header_texts();
    void _on_selection_changed();
    void _forget_paper(const QList<RowId>& gone);

    // Rows are only ever appended or removed, so identities grow from the top row down and a
    // row is found from its identity by bisection.
    QList<Slot> _slots;
    QHash<QString, QList<RowId>> _ids_by_text;
    RowId _last_id = 0;
    RowId _paper_row = 0; // none
    int _success = 0;
    int _failure = 0;
    QString _lang = QStringLiteral("en");
    RowActions* _actions = nullptr;
    ResultsColumns* _columns = nullptr;
};

} // namespace vellumark
