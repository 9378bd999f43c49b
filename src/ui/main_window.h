// The application's main window. Its code is split by concern: main_window_layout.cpp builds the
// widgets and keeps their geometry, main_window_run.cpp runs batches, main_window_menu.cpp holds
// the menu bar, languages and themes, main_window_dialogs.cpp opens the settings, plug-in,
// information and tools dialogs, main_window_detail.cpp is the window's side of the detail
// panel, main_window_results.cpp retries, clears and exports results,
// main_window_row_actions.cpp holds the context menus and the row actions of the menus,
// main_window_translate.cpp translates titles.
#pragma once

#include "config.h"
#include "engine/paper_downloader.h"
#include "engine/records.h"
#include "engine/run_journal.h"
#include "i18n.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTextEdit;
class QThread;
QT_END_NAMESPACE

namespace vellumark {

class DownloadWorker;
class LiteratureDetailPanel;
class LogView;
class PluginManager;
class ResultsTable;
class StatCard;
class TranslateWorker;

// Where the window keeps its settings and plug-ins, and how fast a run walks its sources. The
// application uses the defaults; tests point them at private folders and skip the pauses.
struct MainWindowOptions {
    QString config_file = config::config_path();
    QString plugins_dir; // empty: the default plug-in folder
    PauseFunction source_pause = random_source_pause;
    std::function<void()> translate_pause; // empty: the translation's own pause between titles
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // How long the window waits for a run's thread to end once its worker has finished, and
    // when the window closes during a run.
    static constexpr int FINISH_WAIT_MS = 5000;
    static constexpr int CLOSE_WAIT_MS = 3000;

    explicit MainWindow(MainWindowOptions options = {});
    ~MainWindow() override;

    // What tests and later parts of the window reach.
    ResultsTable* results_table() const { return _table; }
    LogView* log_view() const { return _log; }
    const Settings& settings() const { return _settings; }
    bool run_active() const { return _thread != nullptr; }
    bool translation_active() const { return _tr_running > 0; } // also a stopped earlier run

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout and persistence (main_window_layout.cpp).
    void _build_widgets();
    // Each part is made in its final parent (see _button).
    QFrame* _build_header(QWidget* parent);
    QWidget* _build_side_panel(QWidget* parent);
    QWidget* _build_main_panel(QWidget* parent);
    QWidget* _build_table_pane(QWidget* parent);
    QWidget* _build_log_pane(QWidget* parent);
    void _build_results_table(QWidget* parent);
    QFrame* _hsep(QWidget* parent);
    QLabel* _section_label(QWidget* parent);
    QLabel* _hint_label(QWidget* parent);
    QPushButton* _button(QWidget* parent, const char* object_name = nullptr);
    void _restore_geometry();
    void _restore_splitter_sizes();
    void _save_col_state();
    void _save_geometry();
    void _save_settings();

    // Batch runs (main_window_run.cpp).
    void _paste_dois();
    void _import_file();
    void _start_download();
    void _pause_download();
    void _resume_download();
    void _stop_download();
    void _on_progress(int done, int total);
    void _on_item_started(const QString& doi);
    void _on_item_done(const DownloadResult& result);
    void _on_item_checked(const DownloadResult& result);
    void _on_finished();
    void _log_write(const QString& msg, const QString& level = QStringLiteral("info"));
    QStringList _input_lines() const;
    void _reset_display(const QStringList& lines);
    void _launch_worker(const QStringList& lines);
    void _set_run_buttons(bool pause, bool resume, bool stop);
    void _release_thread(int wait_ms);
    bool _open_journal(RunKind kind, const QStringList& lines);
    DownloadWorker* _prepare_worker(const QStringList& lines, int threads);
    QString _status_word(const DownloadResult& result) const;

    // Retry, clearing and export (main_window_results.cpp).
    void _connect_results();
    void _retry_failed();
    void _retry_single(int row, const QString& text);
    void _results_retry_selected();
    void _on_retry_item_done(const DownloadResult& result);
    void _clear_results();
    void _export_csv();
    void _tools_export_failed();
    void _update_stats();

    // Context menus and the row actions of the Edit, View and Tools menus
    // (main_window_row_actions.cpp).
    void _connect_row_actions();
    void _table_context_menu(const QPoint& pos);
    void _log_context_menu(const QPoint& pos);
    void _attach_local_pdf(int row);
    void _open_dir();
    int _results_get_selected_row() const;
    QList<int> _results_get_selected_rows() const;
    const DownloadResult* _selected_result() const;
    void _results_open_pdf();
    void _results_open_folder();
    void _results_copy_doi();
    void _results_copy_path();
    void _results_copy_title();
    void _results_search_scholar();
    void _results_search_pubmed();
    void _results_open_doi();
    void _edit_select_all();
    void _edit_deselect();
    void _edit_copy_dois();
    void _edit_copy_titles();
    void _edit_remove_selected();
    void _edit_remove_failed();
    void _view_toggle_log(bool checked);
    void _view_toggle_side(bool checked);
    void _remove_rows(const QList<int>& rows);
    void _save_log();
    void _copy_text(const QString& text);
    // Copies one text per row of the selection (or of all), and says how many.
    void _copy_rows(const QString& unit,
                    const std::function<QString(const DownloadResult&)>& text_of);
    QString _attachment_caption() const;

    // Title translation (main_window_translate.cpp).
    void _connect_translation();
    void _tools_translate_titles();
    void _tools_translate_titles_rows(const QList<int>& rows);
    void _on_translate_result(quint64 row_id, const QString& translated);
    void _results_restore_titles();
    void _results_restore_all_titles();
    void _restore_title(int row);
    QList<int> _all_rows() const;
    void _end_translation(int wait_ms);

    // Menus, languages and themes (main_window_menu.cpp).
    void _build_menu();
    void _build_lang_menu(QMenu* menu);
    void _build_theme_menu(QMenu* menu);
    QAction* _action(QMenu* menu, const QString& key, const char* shortcut = nullptr);
    QAction* _menu_entry(const QString& key) const; // the entry labelled by key, or nullptr
    void _enable_entry(const QString& key, const std::function<void()>& action);
    QString _tr(const QString& key, const TrArgs& args = {}) const;
    void _set_lang(const QString& code);
    void _check_lang_entry(const QString& code); // exactly that language's entry is checked
    void _apply_lang();
    void _apply_widget_texts();
    void _apply_menu_texts();
    void _apply_theme(const QString& theme);
    void _store_theme(const QString& theme);
    // Widths that follow the texts and fonts of the language and theme in force.
    void _fit_to_texts();
    static constexpr int STATUS_COLUMN_WIDTH = 68; // at the least
    void _fit_status_column();
    void _fit_side_panel(); // main_window_layout.cpp

    // Settings, plug-in, information and tools dialogs (main_window_dialogs.cpp).
    void _connect_dialogs();
    void _open_settings();
    void _open_plugin_manager();
    void _show_about();
    void _show_usage();
    void _show_sources();
    void _show_text_dialog(const QString& title, const QString& content);
    void _tools_open_log_dir();
    void _tools_check_update();

    // The detail panel (main_window_detail.cpp).
    void _connect_detail_panel();
    void _view_toggle_detail(bool checked);
    void _on_table_selection_changed();
    void _on_download_citations(const QStringList& dois);
    void _open_local_pdf();

    MainWindowOptions _options;
    Settings _settings;
    QString _lang;
    std::unique_ptr<PluginManager> _plugin_manager;
    bool _detail_panel_visible = true;
    QMap<QString, quint64> _retrying_indices; // text sent to the retry -> its row's identity
    std::unique_ptr<DownloadWorker> _worker;
    std::unique_ptr<QThread> _thread;
    RunJournal _journal;
    bool _close_when_finished = false;
    // The last translation run; both delete themselves once its thread has ended.
    QPointer<QThread> _tr_thread;
    QPointer<TranslateWorker> _tr_worker;
    quint64 _tr_run = 0; // only the current run's reports are taken
    int _tr_running = 0; // translation threads, the current and stopped ones, not yet ended

    QHash<QString, QAction*> _lang_actions;
    QHash<QString, QAction*> _theme_actions;
    QHash<QAction*, QString> _action_keys; // entry -> its text key
    QHash<QMenu*, QString> _menu_keys;     // menu -> its title key
    QAction* _view_detail_action = nullptr;

    // Widgets with texts or roles of their own.
    QLabel* _app_title = nullptr;
    QLabel* _app_subtitle = nullptr;
    StatCard* _stat_total = nullptr;
    StatCard* _stat_success = nullptr;
    StatCard* _stat_failed = nullptr;
    QSplitter* _splitter_h = nullptr;
    QSplitter* _splitter_v = nullptr;
    QWidget* _side_panel = nullptr;
    QScrollArea* _side_scroll = nullptr;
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
    QLabel* _progress_lbl = nullptr;
    QProgressBar* _progress_bar = nullptr;
    QLabel* _progress_text = nullptr;
    QLabel* _results_lbl = nullptr;
    ResultsTable* _table = nullptr;
    QPushButton* _retry_btn = nullptr;
    QPushButton* _export_btn = nullptr;
    QPushButton* _open_dir_btn = nullptr;
    QPushButton* _clear_results_btn = nullptr;
    QLabel* _log_lbl = nullptr;
    LogView* _log = nullptr;
    LiteratureDetailPanel* _detail_panel = nullptr;
};

} // namespace vellumark
