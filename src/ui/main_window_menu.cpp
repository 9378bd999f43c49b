// The menu bar as one table of entries, each forwarding to a part; the interface language and
// the theme.
#include "choice_menu.h"
#include "info_dialogs.h"
#include "input_panel.h"
#include "literature_detail_panel.h"
#include "log_view.h"
#include "main_window.h"
#include "menu_table.h"
#include "net/endpoints.h"
#include "results_pane.h"
#include "results_table.h"
#include "row_actions.h"
#include "run_controller.h"
#include "style.h"
#include "window_header.h"

#include <QAction>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QUrl>

namespace vellumark {

// Fills the menu bar from a table that ties a menu, a text key and a shortcut to a callable, then
// hangs the language and theme choices under the settings menu. A choice travels from a
// ChoiceMenu's chosen signal to _set_lang or _apply_theme, which store it in _settings, save, push
// it to the window's parts and fit the widths again. The input, results, table and run parts must
// exist before the menu is built, because their pointers are copied into the entries. _menu must
// be set before the run controls, the submenus or the detail toggle are touched, since they look
// up or add their entries through it.
void MainWindow::_build_menu() {
    ResultsTable* table = _table;
    RowActions* rows = _table->actions();
    RunController* run = _run.get();
    // An entry that calls an operation of a part without arguments.
    const auto on = [](auto* part, auto action) {
        // Pointer and member function are captured by value, so the callable outlives _build_menu.
        // The part is fixed at this moment: an object put in its place later would not be reached
        // by the entry.
        return [part, action] {
            (part->*action)();
        };
    };
    // Read once, as the starting tick of menu_view_detail. The log and side entries start ticked
    // with a literal true; only this one carries its state over from the settings.
    const bool detail_shown = SettingsView(_settings).detail_panel_visible();
    // clang-format off
    const QList<MenuEntry> entries = {
        {"menu_file", "menu_import", nullptr, on(_input, &InputPanel::import_file)},
        {"menu_file", "menu_export", nullptr, on(_pane, &ResultsPane::export_csv)},
        {"menu_file", "menu_export_ris", nullptr, [this] { _export_references(ExportFormat::Ris); }},
        {"menu_file", "menu_export_bibtex", nullptr,
         [this] { _export_references(ExportFormat::Bibtex); }},
        {"menu_file", "menu_run_report", nullptr, on(this, &MainWindow::_run_report)},
        {"menu_file", "menu_open_dir", nullptr, on(this, &MainWindow::_open_dir)},
        {"menu_file"},
        {"menu_file", "menu_exit", nullptr, [this] { close(); }},

        {"menu_edit", "menu_select_all", "Ctrl+A", on(rows, &RowActions::edit_select_all)},
        {"menu_edit", "menu_deselect", nullptr, on(rows, &RowActions::edit_deselect)},
        {"menu_edit"},
        {"menu_edit", "menu_copy_dois", "Ctrl+D", on(rows, &RowActions::edit_copy_dois)},
        {"menu_edit", "menu_copy_titles", nullptr, on(rows, &RowActions::edit_copy_titles)},
        {"menu_edit"},
        {"menu_edit", "menu_remove_selected", "Delete",
         on(rows, &RowActions::edit_remove_selected)},
        {"menu_edit", "menu_remove_failed", nullptr, on(rows, &RowActions::edit_remove_failed)},

        {"menu_run", "btn_start", "Ctrl+Return; Ctrl+Enter", [this] { _start_run(); }},
        {"menu_run", "btn_pause", "Ctrl+P", on(run, &RunController::pause_download)},
        {"menu_run", "btn_resume", "Ctrl+Shift+P", on(run, &RunController::resume_download)},
        {"menu_run", "btn_stop", "Ctrl+.", on(run, &RunController::stop_download)},
        {"menu_run"},
        {"menu_run", "menu_download_rest", nullptr, on(this, &MainWindow::_download_rest)},

        {"menu_view", "menu_view_log", "Ctrl+L", {},
         [this](bool on) { _pane->show_log(on); }, true},
        {"menu_view", "menu_view_side", nullptr, {},
         [this](bool on) { _input->setVisible(on); }, true},
        {"menu_view", "menu_view_detail", "Ctrl+I", {},
         [this](bool on) { _view_toggle_detail(on); }, detail_shown, "Literature Details"},
        {"menu_view"},
        {"menu_view", "menu_scroll_bottom", nullptr, [table] { table->scrollToBottom(); }},
        {"menu_view", "menu_scroll_top", nullptr, [table] { table->scrollToTop(); }},
        {"menu_view"},
        {"menu_view", "menu_clear_log", nullptr, [this] { _log->clear(); }},

        {"menu_tools", "ctx_open_pdf", "Ctrl+O", on(rows, &RowActions::results_open_pdf)},
        {"menu_tools", "ctx_open_folder", nullptr, on(rows, &RowActions::results_open_folder)},
        {"menu_tools"},
        {"menu_tools", "ctx_copy_doi", nullptr, on(rows, &RowActions::results_copy_doi)},
        {"menu_tools", "ctx_copy_path", nullptr, on(rows, &RowActions::results_copy_path)},
        {"menu_tools", "ctx_copy_title", nullptr, on(rows, &RowActions::results_copy_title)},
        {"menu_tools"},
        {"menu_tools", "ctx_search_scholar", nullptr,
         on(rows, &RowActions::results_search_scholar)},
        {"menu_tools", "ctx_search_pubmed", nullptr, on(rows, &RowActions::results_search_pubmed)},
        {"menu_tools", "ctx_open_doi", nullptr, on(rows, &RowActions::results_open_doi)},
        {"menu_tools"},
        {"menu_tools", "ctx_translate_title", "Ctrl+T",
         on(rows, &RowActions::tools_translate_titles)},
        {"menu_tools", "ctx_translate_all", nullptr, on(rows, &RowActions::tools_translate_all)},
        {"menu_tools", "ctx_restore_title", nullptr, on(rows, &RowActions::results_restore_titles)},
        {"menu_tools", "ctx_restore_all_titles", nullptr,
         on(rows, &RowActions::results_restore_all_titles)},
        {"menu_tools"},
        {"menu_tools", "ctx_retry_one", nullptr, on(rows, &RowActions::results_retry_selected)},
        {"menu_tools", "btn_retry_failed", nullptr,
         [run, table] { run->retry_failed(table->failed_lines()); }},
        {"menu_tools", "menu_download_rest", nullptr, on(this, &MainWindow::_download_rest)},
        {"menu_tools"},
        {"menu_tools", "menu_open_log_dir", nullptr, on(this, &MainWindow::_tools_open_log_dir)},
        {"menu_tools", "menu_export_failed", nullptr, on(_pane, &ResultsPane::tools_export_failed)},
        {"menu_tools"},
        {"menu_tools", "detail_open_pdf", nullptr, on(this, &MainWindow::_open_local_pdf)},

        {"menu_settings", "menu_settings_open", nullptr, on(this, &MainWindow::_open_settings)},
        {"menu_settings"},
        {"menu_settings", "menu_plugins", nullptr, on(this, &MainWindow::_open_plugin_manager)},
        {"menu_settings"},

        {"menu_help", "menu_help_usage", nullptr, [this] { show_help_text(_lang, "usage", this); }},
        {"menu_help", "menu_help_sources", nullptr,
         [this] { show_help_text(_lang, "sources", this); }},
        {"menu_help"},
        {"menu_help", "menu_about", nullptr, [this] { show_about_dialog(_lang, this); }},
        {"menu_help"},
        {"menu_help", "menu_check_update", nullptr, [this] {
             // The address is worked out at each click, so it follows the settings as they are
             // then and not as they were when the menu was built.
             _open_address(
                 QUrl(Endpoints::from_settings(_settings).base(QStringLiteral("product_page"))));
         }},
    };
    // clang-format on
    _menu = new MenuTable(menuBar(), entries);
    // The rest stands in the Run and the Tools menu; its state is worked out as either opens.
    for (const char* key : {"menu_run", "menu_tools"})
        connect(_menu->menu(QLatin1String(key)), &QMenu::aboutToShow, this,
                &MainWindow::_show_rest_available);
    // Gives the four run entries their starting state, straight from the controller. It has to
    // follow the creation of _menu, where the entries are looked up.
    _show_run_controls(run->controls());
    QMenu* settings_menu = _menu->menu(QStringLiteral("menu_settings"));
    // The submenus are appended, so the order of these calls is the order on screen: the table's
    // own settings entries, then language, a separator and theme.
    _build_lang_menu(settings_menu);
    settings_menu->addSeparator();
    _build_theme_menu(settings_menu);
}

// The run's entries can be chosen exactly when its buttons can be pressed.
void MainWindow::_show_run_controls(const RunControls& controls) {
    // The keys here must match those in the table of _build_menu, as the entry found is used
    // without a check. Renaming a key there means renaming it here too.
    _menu->entry(QStringLiteral("btn_start"))->setEnabled(controls.start);
    _menu->entry(QStringLiteral("btn_pause"))->setEnabled(controls.pause);
    _menu->entry(QStringLiteral("btn_resume"))->setEnabled(controls.resume);
    _menu->entry(QStringLiteral("btn_stop"))->setEnabled(controls.stop);
}

// Language names are added to the menu directly and not through _menu->add_entry, so each keeps
// the name LANG_NAMES gives it. Only the submenu's title is registered under a key.
void MainWindow::_build_lang_menu(QMenu* settings) {
    QMenu* menu = _menu->add_submenu(settings, QStringLiteral("menu_lang"));
    _languages = new ChoiceMenu(menu);
    for (const LanguageName& language : LANG_NAMES()) {
        QAction* action = menu->addAction(language.name);
        action->setData(language.code); // how the entries are told from the translated ones
        _languages->add(action, language.code, _lang);
    }
    // The signal carries the language code given to add, not the name displayed, so _set_lang can
    // compare it with _lang as it is.
    connect(_languages, &ChoiceMenu::chosen, this, &MainWindow::_set_lang);
}

void MainWindow::_build_theme_menu(QMenu* settings) {
    QMenu* menu = _menu->add_submenu(settings, QStringLiteral("menu_theme"));
    _themes = new ChoiceMenu(menu);
    // This is the choice as stored, so it can be "system"; the theme that results from it is
    // worked out only in _apply_theme.
    const QString current = SettingsView(_settings).theme();
    for (const char* name : {"dark", "light", "system"}) {
        const QString theme = QLatin1String(name);
        // The prefix serves the text key alone: "dark" is displayed under the key "theme_dark",
        // while plain "dark" is the value that reaches _apply_theme and the settings.
        _themes->add(_menu->add_entry(menu, QStringLiteral("theme_") + theme), theme, current);
    }
    connect(_themes, &ChoiceMenu::chosen, this, &MainWindow::_apply_theme);
}

void MainWindow::_set_lang(const QString& code) {
    // Choosing the language already in force ends here, with no write to the settings and no new
    // texts set in the parts.
    if (code == _lang)
        return;
    // Must come before _apply_lang, which takes no argument and hands _lang to every part.
    _lang = code;
    _settings["lang"] = code.toStdString();
    _save_settings();
    _apply_lang();
}

// Pushes the language in _lang to the window's parts without saving anything; storing the choice
// is left to _set_lang.
void MainWindow::_apply_lang() {
    // Arabic reads from the right: the whole application is mirrored, menus and dialogs too.
    QGuiApplication::setLayoutDirection(QLocale(_lang).textDirection());
    _header->set_lang(_lang);
    _input->set_lang(_lang);
    _pane->set_lang(_lang);
    _run->set_lang(_lang);
    // Replaces whatever message the status bar was displaying. Without a timeout it stays until
    // another message comes or it is cleared.
    statusBar()->showMessage(_tr(QStringLiteral("status_ready")));
    _menu->set_lang(_lang);
    _detail_panel->set_lang(_lang);
    // Comes last because the widths depend on the texts that the calls above have just replaced.
    _fit_to_texts();
}

// Widths that follow the texts and fonts of the language and theme in force.
void MainWindow::_fit_to_texts() {
    _table->fit_status_column();
    _input->fit_width();
}

// Two values are in play: theme is the user's choice, which is saved and ticked, and effective is
// what the style sheet and the detail panel are given.
void MainWindow::_apply_theme(const QString& theme) {
    const QString effective = effective_theme(theme);
    install_theme_sheet(effective);
    // Saving effective instead would turn "system" into a fixed theme, and _build_theme_menu would
    // tick that one at the next start.
    _settings["theme"] = theme.toStdString();
    _save_settings();
    // Needs _themes, so _build_theme_menu must have run before a theme is applied.
    _themes->check(theme);
    _detail_panel->set_theme(effective);
    // Follows install_theme_sheet, so that the widths are fitted with the new sheet's fonts
    // already in force.
    _fit_to_texts();
}

void MainWindow::_view_toggle_detail(bool checked) {
    _detail_panel->setVisible(checked);
    // _build_menu reads this back through detail_panel_visible as the entry's starting tick, so
    // the panel's state lasts from one session to the next.
    _settings["detail_panel_visible"] = checked;
    _save_settings();
}

// The references appear in the panel, so a hidden panel is shown first.
void MainWindow::_open_local_pdf() {
    // Ticking the entry, rather than showing the panel directly, keeps tick, panel and setting in
    // step: when it was off, the change runs _view_toggle_detail(true), which also saves the panel
    // as visible. When it is already ticked nothing changes and nothing is written.
    _menu->entry(QStringLiteral("menu_view_detail"))->setChecked(true);
    _detail_panel->_open_local_pdf();
}

} // namespace vellumark
