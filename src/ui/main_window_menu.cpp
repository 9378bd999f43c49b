// The menu bar, the interface language and the theme: building the menus, putting the texts of
// the current language on every widget, and installing the style sheet of a theme.
#include "literature_detail_panel.h"
#include "log_view.h"
#include "main_window.h"
#include "results_table.h"
#include "stat_card.h"
#include "style.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>

namespace vellumark {

QString MainWindow::_tr(const QString& key, const TrArgs& args) const {
    return t(_lang, key, args);
}

QAction* MainWindow::_action(QMenu* menu, const QString& key, const char* shortcut) {
    QAction* action = menu->addAction(QString());
    _action_keys.insert(action, key);
    if (shortcut)
        action->setShortcut(QKeySequence(QLatin1String(shortcut)));
    return action;
}

QAction* MainWindow::_menu_entry(const QString& key) const {
    return _action_keys.key(key, nullptr);
}

void MainWindow::_enable_entry(const QString& key, const std::function<void()>& action) {
    QAction* entry = _menu_entry(key);
    connect(entry, &QAction::triggered, this, action);
    entry->setEnabled(true);
}

void MainWindow::_build_menu() {
    QMenuBar* bar = menuBar();
    const auto add_menu = [&](const char* key) {
        QMenu* menu = bar->addMenu(QString());
        _menu_keys.insert(menu, QLatin1String(key));
        return menu;
    };
    // Entries whose actions are not part of this window yet stay disabled until they are; the
    // file of each concern finds its entries by key (_menu_entry), connects and enables them.
    const auto pending = [](QAction* action) {
        action->setEnabled(false);
    };

    QMenu* file = add_menu("menu_file");
    connect(_action(file, QStringLiteral("menu_import")), &QAction::triggered, this,
            &MainWindow::_import_file);
    pending(_action(file, QStringLiteral("menu_export")));
    pending(_action(file, QStringLiteral("menu_open_dir")));
    file->addSeparator();
    connect(_action(file, QStringLiteral("menu_exit")), &QAction::triggered, this,
            &MainWindow::close);

    QMenu* edit = add_menu("menu_edit");
    pending(_action(edit, QStringLiteral("menu_select_all"), "Ctrl+A"));
    pending(_action(edit, QStringLiteral("menu_deselect")));
    edit->addSeparator();
    pending(_action(edit, QStringLiteral("menu_copy_dois"), "Ctrl+D"));
    pending(_action(edit, QStringLiteral("menu_copy_titles")));
    edit->addSeparator();
    pending(_action(edit, QStringLiteral("menu_remove_selected"), "Delete"));
    pending(_action(edit, QStringLiteral("menu_remove_failed")));

    QMenu* view = add_menu("menu_view");
    for (QAction* toggle : {_action(view, QStringLiteral("menu_view_log"), "Ctrl+L"),
                            _action(view, QStringLiteral("menu_view_side"))}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
        pending(toggle);
    }
    // Its text has a fallback of its own, so it is labelled apart from the other entries.
    _view_detail_action = view->addAction(QString());
    _view_detail_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    _view_detail_action->setCheckable(true);
    _view_detail_action->setChecked(_detail_panel_visible);
    pending(_view_detail_action);
    view->addSeparator();
    pending(_action(view, QStringLiteral("menu_scroll_bottom")));
    pending(_action(view, QStringLiteral("menu_scroll_top")));
    view->addSeparator();
    pending(_action(view, QStringLiteral("menu_clear_log")));

    QMenu* tools = add_menu("menu_tools");
    pending(_action(tools, QStringLiteral("ctx_open_pdf"), "Ctrl+O"));
    pending(_action(tools, QStringLiteral("ctx_open_folder")));
    tools->addSeparator();
    for (const char* key : {"ctx_copy_doi", "ctx_copy_path", "ctx_copy_title"})
        pending(_action(tools, QLatin1String(key)));
    tools->addSeparator();
    for (const char* key : {"ctx_search_scholar", "ctx_search_pubmed", "ctx_open_doi"})
        pending(_action(tools, QLatin1String(key)));
    tools->addSeparator();
    pending(_action(tools, QStringLiteral("ctx_translate_title"), "Ctrl+T"));
    for (const char* key : {"ctx_translate_all", "ctx_restore_title", "ctx_restore_all_titles"})
        pending(_action(tools, QLatin1String(key)));
    tools->addSeparator();
    pending(_action(tools, QStringLiteral("ctx_retry_one")));
    pending(_action(tools, QStringLiteral("btn_retry_failed")));
    tools->addSeparator();
    pending(_action(tools, QStringLiteral("menu_open_log_dir")));
    pending(_action(tools, QStringLiteral("menu_export_failed")));

    QMenu* settings = add_menu("menu_settings");
    pending(_action(settings, QStringLiteral("menu_settings_open")));
    settings->addSeparator();
    pending(_action(settings, QStringLiteral("menu_plugins")));
    settings->addSeparator();
    _build_lang_menu(settings);
    settings->addSeparator();
    _build_theme_menu(settings);

    QMenu* help = add_menu("menu_help");
    pending(_action(help, QStringLiteral("menu_help_usage")));
    pending(_action(help, QStringLiteral("menu_help_sources")));
    help->addSeparator();
    pending(_action(help, QStringLiteral("menu_about")));
    help->addSeparator();
    pending(_action(help, QStringLiteral("menu_check_update")));
}

void MainWindow::_build_lang_menu(QMenu* settings) {
    QMenu* menu = settings->addMenu(QString());
    _menu_keys.insert(menu, QStringLiteral("menu_lang"));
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
    QMenu* menu = settings->addMenu(QString());
    _menu_keys.insert(menu, QStringLiteral("menu_theme"));
    const QString current = SettingsView(_settings).theme();
    for (const char* name : {"dark", "light", "system"}) {
        const QString theme = QLatin1String(name);
        QAction* action = _action(menu, QStringLiteral("theme_") + theme);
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
    _apply_widget_texts();
    _table->setHorizontalHeaderLabels(
        {_tr(QStringLiteral("col_doi")), _tr(QStringLiteral("col_status")),
         _tr(QStringLiteral("col_source")), _tr(QStringLiteral("col_file")),
         _tr(QStringLiteral("col_title")), QStringLiteral("📎")});
    statusBar()->showMessage(_tr(QStringLiteral("status_ready")));
    _apply_menu_texts();
    _detail_panel->set_lang(_lang);
    _fit_to_texts();
}

void MainWindow::_fit_to_texts() {
    _fit_status_column();
    _fit_side_panel();
}

// The status column is fixed at 68 pixels, which holds the status words in the fonts they were
// designed with; wider fonts or longer words widen it instead of cutting the words. The user
// cannot resize it, so its width is worked out afresh from the current font and words, and
// narrows again when they shrink.
void MainWindow::_fit_status_column() {
    constexpr int cell_padding = 2 * 8 + 16; // the item's padding and focus frame
    _table->ensurePolished();
    const QFontMetrics metrics(_table->font());
    int needed = 0;
    for (const char* key :
         {"pending_text", "downloading_text", "ok_text", "fail_text", "retrying_text"})
        needed = std::max(needed, metrics.horizontalAdvance(_tr(QLatin1String(key))));
    _table->horizontalHeader()->resizeSection(ResultsTable::COL_STATUS,
                                              std::max(STATUS_COLUMN_WIDTH, needed + cell_padding));
}

void MainWindow::_apply_widget_texts() {
    const auto key = [this](const char* k) {
        return _tr(QLatin1String(k));
    };
    _app_title->setText(key("app_title"));
    _app_subtitle->setText(key("app_subtitle"));
    _stat_total->_update_label(key("stat_total"));
    _stat_success->_update_label(key("stat_success"));
    _stat_failed->_update_label(key("stat_failed"));
    _doi_list_lbl->setText(key("doi_list"));
    _doi_hint->setText(key("doi_hint"));
    _doi_input->setPlaceholderText(key("doi_placeholder"));
    _doi_input->setAccessibleName(key("doi_list"));
    _doi_input->setAccessibleDescription(key("doi_hint"));
    _paste_btn->setText(key("btn_paste"));
    _import_btn->setText(key("btn_import"));
    _clear_btn->setText(key("btn_clear"));
    _settings_hint->setText(key("settings_hint"));
    _settings_btn->setText(key("menu_settings_open"));
    _start_btn->setText(key("btn_start"));
    _pause_btn->setText(key("btn_pause"));
    _resume_btn->setText(key("btn_resume"));
    _stop_btn->setText(key("btn_stop"));
    _progress_lbl->setText(key("progress"));
    _progress_bar->setAccessibleName(key("progress"));
    _results_lbl->setText(key("results"));
    _table->setAccessibleName(key("results"));
    _retry_btn->setText(key("btn_retry_failed"));
    _export_btn->setText(key("btn_export"));
    _open_dir_btn->setText(key("btn_open_dir"));
    _clear_results_btn->setText(key("btn_clear_results"));
    _log_lbl->setText(key("log"));
    _log->setAccessibleName(key("log"));
}

void MainWindow::_apply_menu_texts() {
    for (auto it = _menu_keys.begin(); it != _menu_keys.end(); ++it)
        it.key()->setTitle(_tr(it.value()));
    for (auto it = _action_keys.begin(); it != _action_keys.end(); ++it)
        it.key()->setText(_tr(it.value()));
    _view_detail_action->setText(
        _tr(QStringLiteral("menu_view_detail"),
            {{QStringLiteral("default"), QStringLiteral("Literature Details")}}));
}

void MainWindow::_apply_theme(const QString& theme) {
    const QString effective = effective_theme(theme);
    install_theme_sheet(effective);
    _store_theme(theme);
    for (auto it = _theme_actions.begin(); it != _theme_actions.end(); ++it)
        it.value()->setChecked(it.key() == theme);
    _detail_panel->set_theme(effective);
    _fit_to_texts();
}

void MainWindow::_store_theme(const QString& theme) {
    _settings["theme"] = theme.toStdString();
    _save_settings();
}

} // namespace vellumark
