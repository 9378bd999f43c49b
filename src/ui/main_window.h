// The application's main window: it builds the parts (input panel, results pane, detail panel,
// run and translation controllers, menu table), wires their signals, and keeps the geometry, the
// language and the theme.
#pragma once

#include "config.h"
#include "engine/run_history.h"
#include "i18n.h"
#include "importers/reference_export.h"
#include "main_window_options.h"

#include <QMainWindow>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QMenu;
class QSplitter;
class QUrl;
QT_END_NAMESPACE

namespace vellumark {

class ChoiceMenu;
class InputPanel;
class LiteratureDetailPanel;
class LogView;
class MenuTable;
class PluginManager;
class RestCheck;
class ResultsPane;
class ResultsTable;
class RunController;
class TranslationController;
class WindowHeader;
struct RunControls;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(MainWindowOptions options = {});
    ~MainWindow() override;

    // What tests and later parts of the window reach.
    ResultsTable* results_table() const { return _table; }
    LogView* log_view() const { return _log; }
    const Settings& settings() const { return _settings; }
    bool run_active() const;
    bool translation_active() const; // also a stopped earlier run
    bool rest_checking() const;      // the saved files of a cut-short run being checked

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString _tr(const QString& key, const TrArgs& args = {}) const { return t(_lang, key, args); }
    void _build_widgets();
    void _connect_run();
    void _connect_parts();
    void _restore_geometry();
    void _restore_splitter_sizes();
    void _save_geometry();
    void _save_settings();
    // A settings file that could not be used, or entries of it that were not, told in a box.
    void _report_settings_file(const config::ReadSettings& read);
    void _update_stats();
    // The user's library as the settings name it, for the row actions and the export.
    void _apply_library();
    void _on_download_citations(const QStringList& dois);
    // A last run of the output folder that was cut short, told in the log and kept for
    // "Download the rest" (main_window_rest.cpp).
    void _report_cut_short_run();
    bool _rest_available() const;
    void _show_rest_available(); // on its entries
    void _download_rest();
    // The rows of the run that was cut short, once its saved files are checked, and its rest sent.
    void _take_up_cut_short_run(const RunRest& rest);
    // The menu table, languages and themes (main_window_menu.cpp).
    void _build_menu();
    void _show_run_controls(const RunControls& controls);
    void _start_run();
    void _build_lang_menu(QMenu* settings);
    void _build_theme_menu(QMenu* settings);
    void _set_lang(const QString& code);
    void _apply_lang();
    void _apply_theme(const QString& theme);
    void _fit_to_texts();
    void _view_toggle_detail(bool checked);
    void _open_local_pdf();
    // Dialogs and folders (main_window_dialogs.cpp).
    void _open_settings();
    void _apply_out_dir();
    void _open_plugin_manager();
    void _tools_open_log_dir();
    void _run_report();
    void _open_dir();
    void _export_references(ExportFormat format);
    // Hands the address to the desktop; what it cannot open is told in the status bar and log.
    void _open_address(const QUrl& address);

    MainWindowOptions _options;
    Settings _settings;
    QString _lang;
    std::unique_ptr<PluginManager> _plugin_manager;
    std::unique_ptr<RunController> _run;
    std::unique_ptr<TranslationController> _translation;
    std::unique_ptr<RestCheck> _rest_check;
    MenuTable* _menu = nullptr;
    ChoiceMenu* _languages = nullptr;
    ChoiceMenu* _themes = nullptr;
    WindowHeader* _header = nullptr;
    QSplitter* _splitter_h = nullptr;
    InputPanel* _input = nullptr;
    ResultsPane* _pane = nullptr;
    ResultsTable* _table = nullptr;
    LogView* _log = nullptr;
    LiteratureDetailPanel* _detail_panel = nullptr;
    std::optional<RunJournalFile> _cut_short_run; // until its rest is taken up
};

} // namespace vellumark
