// The menu bar as one table of entries, each forwarding to a part; the interface language and
// the theme.
#include "input_panel.h"
#include "literature_detail_panel.h"
#include "log_view.h"
#include "main_window.h"
#include "menu_table.h"
#include "results_pane.h"
#include "results_table.h"
#include "row_actions.h"
#include "run_controller.h"
#include "style.h"
#include "window_header.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace vellumark {

void MainWindow::_build_menu() {
    ResultsTable* table = _table;
    RowActions* rows = _table->actions();
    RunController* run = _run.get();
    // The entries that act on the rows.
    const auto on_rows = [rows](void (RowActions::*action)()) {
        return [rows, action] {
            (rows->*action)();
        };
    };
    const QString file = QStringLiteral("menu_file");
    const QString edit = QStringLiteral("menu_edit");
    const QString view = QStringLiteral("menu_view");
    const QString tools = QStringLiteral("menu_tools");
    const QString settings = QStringLiteral("menu_settings");
    const QString help = QStringLiteral("menu_help");
    const QString separator;
    // clang-format off
    const QList<MenuEntry> entries = {
        {file, QStringLiteral("menu_import"), {}, [this] { _input->import_file(); }},
        {file, QStringLiteral("menu_export"), {}, [this] { _pane->export_csv(); }},
        {file, QStringLiteral("menu_open_dir"), {}, [this] { _open_dir(); }},
        {file, separator},
        {file, QStringLiteral("menu_exit"), {}, [this] { close(); }},

        {edit, QStringLiteral("menu_select_all"), QStringLiteral("Ctrl+A"), on_rows(&RowActions::edit_select_all)},
        {edit, QStringLiteral("menu_deselect"), {}, on_rows(&RowActions::edit_deselect)},
        {edit, separator},
        {edit, QStringLiteral("menu_copy_dois"), QStringLiteral("Ctrl+D"), on_rows(&RowActions::edit_copy_dois)},
        {edit, QStringLiteral("menu_copy_titles"), {}, on_rows(&RowActions::edit_copy_titles)},
        {edit, separator},
        {edit, QStringLiteral("menu_remove_selected"), QStringLiteral("Delete"), on_rows(&RowActions::edit_remove_selected)},
        {edit, QStringLiteral("menu_remove_failed"), {}, on_rows(&RowActions::edit_remove_failed)},

        {view, QStringLiteral("menu_view_log"), QStringLiteral("Ctrl+L"), {}, [this](bool on) { _pane->show_log(on); }, true},
        {view, QStringLiteral("menu_view_side"), {}, {}, [this](bool on) { _input->setVisible(on); }, true},
        {view, QStringLiteral("menu_view_detail"), QStringLiteral("Ctrl+I"), {}, [this](bool on) { _view_toggle_detail(on); },
         SettingsView(_settings).detail_panel_visible(), QStringLiteral("Literature Details")},
        {view, separator},
        {view, QStringLiteral("menu_scroll_bottom"), {}, [table] { table->scrollToBottom(); }},
        {view, QStringLiteral("menu_scroll_top"), {}, [table] { table->scrollToTop(); }},
        {view, separator},
        {view, QStringLiteral("menu_clear_log"), {}, [this] { _log->clear(); }},

        {tools, QStringLiteral("ctx_open_pdf"), QStringLiteral("Ctrl+O"), on_rows(&RowActions::results_open_pdf)},
        {tools, QStringLiteral("ctx_open_folder"), {}, on_rows(&RowActions::results_open_folder)},
        {tools, separator},
        {tools, QStringLiteral("ctx_copy_doi"), {}, on_rows(&RowActions::results_copy_doi)},
        {tools, QStringLiteral("ctx_copy_path"), {}, on_rows(&RowActions::results_copy_path)},
        {tools, QStringLiteral("ctx_copy_title"), {}, on_rows(&RowActions::results_copy_title)},
        {tools, separator},
        {tools, QStringLiteral("ctx_search_scholar"), {}, on_rows(&RowActions::results_search_scholar)},
        {tools, QStringLiteral("ctx_search_pubmed"), {}, on_rows(&RowActions::results_search_pubmed)},
        {tools, QStringLiteral("ctx_open_doi"), {}, on_rows(&RowActions::results_open_doi)},
        {tools, separator},
        {tools, QStringLiteral("ctx_translate_title"), QStringLiteral("Ctrl+T"), on_rows(&RowActions::tools_translate_titles)},
        {tools, QStringLiteral("ctx_translate_all"), {}, on_rows(&RowActions::tools_translate_all)},
        {tools, QStringLiteral("ctx_restore_title"), {}, on_rows(&RowActions::results_restore_titles)},
        {tools, QStringLiteral("ctx_restore_all_titles"), {}, on_rows(&RowActions::results_restore_all_titles)},
        {tools, separator},
        {tools, QStringLiteral("ctx_retry_one"), {}, on_rows(&RowActions::results_retry_selected)},
        {tools, QStringLiteral("btn_retry_failed"), {}, [run, table] { run->retry_failed(table->failed_lines()); }},
        {tools, separator},
        {tools, QStringLiteral("menu_open_log_dir"), {}, [this] { _tools_open_log_dir(); }},
        {tools, QStringLiteral("menu_export_failed"), {}, [this] { _pane->tools_export_failed(); }},
        {tools, separator},
        {tools, QStringLiteral("detail_open_pdf"), {}, [this] { _open_local_pdf(); }},

        {settings, QStringLiteral("menu_settings_open"), {}, [this] { _open_settings(); }},
        {settings, separator},
        {settings, QStringLiteral("menu_plugins"), {}, [this] { _open_plugin_manager(); }},
        {settings, separator},

        {help, QStringLiteral("menu_help_usage"), {}, [this] { _show_text_dialog(QStringLiteral("usage_title"), QStringLiteral("usage_content")); }},
        {help, QStringLiteral("menu_help_sources"), {}, [this] { _show_text_dialog(QStringLiteral("sources_title"), QStringLiteral("sources_content")); }},
        {help, separator},
        {help, QStringLiteral("menu_about"), {}, [this] { _show_about(); }},
        {help, separator},
        {help, QStringLiteral("menu_check_update"), {}, [this] { _tools_check_update(); }},
    };
    // clang-format on
    _menu = new MenuTable(menuBar(), entries);
    QMenu* settings_menu = _menu->menu(settings);
    _build_lang_menu(settings_menu);
    settings_menu->addSeparator();
    _build_theme_menu(settings_menu);
}

void MainWindow::_build_lang_menu(QMenu* settings) {
    QMenu* menu = _menu->add_submenu(settings, QStringLiteral("menu_lang"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const LanguageName& language : LANG_NAMES()) {
        QAction* action = menu->addAction(language.name);
        action->setCheckable(true);
        action->setChecked(language.code == _lang);
        action->setData(language.code);
        group->addAction(action);
        _lang_actions.insert(language.code, action);
        const QString code = language.code;
        connect(action, &QAction::triggered, this, [this, code] { _set_lang(code); });
    }
    // A stored language outside the sixteen checks no entry, which an exclusive group allows.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
}

void MainWindow::_build_theme_menu(QMenu* settings) {
    QMenu* menu = _menu->add_submenu(settings, QStringLiteral("menu_theme"));
    const QString current = SettingsView(_settings).theme();
    for (const char* name : {"dark", "light", "system"}) {
        const QString theme = QLatin1String(name);
        QAction* action = _menu->add_entry(menu, QStringLiteral("theme_") + theme);
        action->setCheckable(true);
        action->setChecked(theme == current);
        _theme_actions.insert(theme, action);
        connect(action, &QAction::triggered, this, [this, theme] { _apply_theme(theme); });
    }
}

void MainWindow::_set_lang(const QString& code) {
    const bool changed = code != _lang;
    if (changed) {
        _lang = code;
        _settings["lang"] = code.toStdString();
        _save_settings();
    }
    // Also after choosing the current entry again, which the optional group has just unchecked.
    _check_lang_entry(code);
    if (changed)
        _apply_lang();
}

void MainWindow::_check_lang_entry(const QString& code) {
    for (auto it = _lang_actions.begin(); it != _lang_actions.end(); ++it)
        it.value()->setChecked(it.key() == code);
}

void MainWindow::_apply_lang() {
    _header->set_lang(_lang);
    _input->set_lang(_lang);
    _pane->set_lang(_lang);
    _run->set_lang(_lang);
    statusBar()->showMessage(_tr(QStringLiteral("status_ready")));
    _menu->set_lang(_lang);
    _detail_panel->set_lang(_lang);
    _fit_to_texts();
}

// Widths that follow the texts and fonts of the language and theme in force.
void MainWindow::_fit_to_texts() {
    _table->fit_status_column();
    _input->fit_width();
}

void MainWindow::_apply_theme(const QString& theme) {
    const QString effective = effective_theme(theme);
    install_theme_sheet(effective);
    _settings["theme"] = theme.toStdString();
    _save_settings();
    for (auto it = _theme_actions.begin(); it != _theme_actions.end(); ++it)
        it.value()->setChecked(it.key() == theme);
    _detail_panel->set_theme(effective);
    _fit_to_texts();
}

void MainWindow::_view_toggle_detail(bool checked) {
    _detail_panel->setVisible(checked);
    _settings["detail_panel_visible"] = checked;
    _save_settings();
}

// The references appear in the panel, so a hidden panel is shown first.
void MainWindow::_open_local_pdf() {
    _menu->entry(QStringLiteral("menu_view_detail"))->setChecked(true);
    _detail_panel->_open_local_pdf();
}

} // namespace vellumark
