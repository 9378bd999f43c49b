// The widths and header texts of the results table's columns: DOI and Source as wide as their
// contents within bounds, File/Error and Title sharing what is left, the status column as wide as
// its words, the widths the user sets kept, and a header too long for its section cut.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QTableWidget;
QT_END_NAMESPACE

namespace vellumark {

class ResultsColumns : public QObject {
    Q_OBJECT

public:
    // Sets the table's resize modes and starting widths; a child of the table.
    explicit ResultsColumns(QTableWidget* table);

    // The headers' whole texts, in column order; each is shown cut where its section is narrow.
    void set_header_texts(const QStringList& texts);
    QString header_text(int column) const;

    // Shares the table's width among the columns the user has not sized: now, or once the
    // current burst of events is over.
    void share_width();
    void share_width_soon();
    // The columns the user has given a width of their own.
    QList<int> resized() const;
    void set_resized(const QList<int>& columns);
    // The column order and widths as the header saved them, restored without counting as the
    // user's sizing.
    void restore_state(const QByteArray& state);
    // Widens the status column to the widest of the words in the font in force, and every
    // column the user sizes to its header.
    void fit_status_column(const QStringList& words);
    // Every column at the least width the sharing gives it.
    int least_width() const;

private:
    void _on_section_resized(int column);
    void _elide_header(int column);
    void _fit_headers();

    QTableWidget* _table;
    QSet<int> _resized;
    bool _sharing = false;
    bool _share_pending = false;
};

} // namespace vellumark
