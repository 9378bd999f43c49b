// The side panel: the box of DOIs and titles with its paste, import and clear buttons, the
// settings hint and button, and the run buttons. What the user asks for it says by signals; what
// the run allows it is told (set_controls).
#pragma once

#include "i18n.h"
#include "run_controller.h"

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
    void import_file();

signals:
    void start_requested();
    void pause_requested();
    void resume_requested();
    void stop_requested();
    void settings_requested();
    void log(const QString& message, const QString& level);
    void status_message(const QString& text);

private:
    QString _tr(const QString& key, const TrArgs& args = {}) const { return t(_lang, key, args); }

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
    QString _start_folder;
    QString _import_dir; // of the last file imported
};

} // namespace vellumark
