// The side panel: the box of DOIs and titles with its paste, import and clear buttons, the
// settings hint and button, and the run buttons. What the user asks for it says by signals; what
// the run allows it is told (set_controls).
#pragma once

#include "i18n.h"
#include "importers/imported_entry.h"
#include "run_controller.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;
QT_END_NAMESPACE

namespace vellumark {

struct ReferenceImport;
class ReferenceImportJob;

class InputPanel : public QWidget {
    Q_OBJECT

public:
    explicit InputPanel(QWidget* parent = nullptr);

    void set_lang(const QString& lang);
    void set_controls(const RunControls& controls);
    // The lines of the box, cleaned, empty ones left out.
    QStringList input_lines() const;
    // Adds lines under what the box holds.
    void append_lines(const QStringList& lines);
    // As wide as its rows of buttons need in the language and theme in force.
    void fit_width();
    // The keyboard starts in the box of lines.
    void focus_input();
    // Where the import chooser opens until a file has been imported (then in that file's folder).
    void set_start_folder(const QString& folder) { _start_folder = folder; }

    void paste_dois();
    // Asks for a reference file and reads it off the GUI thread (read_reference_file).
    void import_file();
    // Reads the file's entries into the box, off the GUI thread; files given while one is read
    // wait their turn. A file that cannot be read is named in a message with the formats read.
    void read_reference_file(const QString& path);
    // Ends the file being read and drops those waiting, once the reading thread has ended; the
    // box stays as it was.
    void stop_imports();
    // The records of the reference files read since the box was last cleared, so that an export
    // can write them back with their PDFs.
    const QList<ImportedEntry>& imported_entries() const { return _imported; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void start_requested();
    void pause_requested();
    void resume_requested();
    void stop_requested();
    void settings_requested();
    void log(const QString& message, const QString& level);
    // While a file is read; total is 0 until its records are counted.
    void import_progress(const QString& path, int done, int total);
    // A file has been read into the box (or failed to be).
    void import_finished(const QString& path);
    void status_message(const QString& text);

private:
    QString _tr(const QString& key, const TrArgs& args = {}) const { return t(_lang, key, args); }
    void _start_next_import();
    void _take_import(const ReferenceImport& imported);
    void _clear();

    QString _lang = QStringLiteral("en");
    QScrollArea* _scroll = nullptr;
    QLabel* _doi_list_lbl = nullptr;
    QLabel* _doi_hint = nullptr;
    QTextEdit* _doi_input = nullptr;
    QPushButton* _paste_btn = nullptr;
    QPushButton* _import_btn = nullptr;
    QPushButton* _clear_btn = nullptr;
    QLabel* _settings_hint = nullptr;
    QPushButton* _settings_btn = nullptr;
    QPushButton* _start_btn = nullptr;
    QPushButton* _pause_btn = nullptr;
    QPushButton* _resume_btn = nullptr;
    QPushButton* _stop_btn = nullptr;
    QList<ImportedEntry> _imported;
    QStringList _waiting_imports;              // the first is being read
    ReferenceImportJob* _import_job = nullptr; // of the first, a child of the panel
    QString _start_folder;
    QString _import_dir; // of the last file imported
};

} // namespace vellumark
