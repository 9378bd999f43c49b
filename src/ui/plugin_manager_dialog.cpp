/*
 * Builds a dialog with a list of plug-ins on the left and a details and a settings page on the
 * right, and carries the user's actions to the plug-in manager. Selecting a row sets _current_id
 * and fills both pages; toggling and uninstalling work on that id. A settings widget reports its
 * edits through dynamic properties, which _apply_pending_settings collects before the selection,
 * page or list changes and when the Close button is pressed. The widget must be deleted before
 * _settings_owner releases its plug-in. Calls that change the manager's state run inside
 * failure_of, so that an error ends in a message box.
 */
#include "plugin_manager_dialog.h"

#include "dialog_parts.h"
#include "i18n.h"
#include "plugins/plugin_manager.h"
#include "prompts.h"
#include "theme_colours.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>

namespace vellumark {

namespace {

// The fallback for the translated filter. In Qt's syntax two semicolons separate the choices, so
// packages come first, then all files.
constexpr const char* PACKAGE_FILTER = "Vellumark Plugin (*.vmp);;All Files (*.*)";
// Positions in _pages, which follow from the order in which _build_right_panel adds the pages.
constexpr int INFO_PAGE = 0;
constexpr int SETTINGS_PAGE = 1;

// Carries the map over as compact JSON text: a map with a = 1 becomes {"a":1} and is parsed again
// into the other type.
Json json_from_map(const QVariantMap& map) {
    const QByteArray text = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    return Json::parse(text.toStdString(), nullptr, false);
}

QVBoxLayout* vbox(QWidget* owner, int left, int top, int right, int bottom, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

PluginManagerDialog::PluginManagerDialog(QString lang, PluginManager& plugin_manager,
                                         Settings& config, QWidget* parent, QString config_file)
    : QDialog(parent)
    , _lang(std::move(lang))
    , _manager(plugin_manager)
    , _config(config)
    , _config_file(std::move(config_file)) {
    setWindowTitle(_tr("plugins_title", "Plugin Manager"));
    setMinimumSize(960, 640);
    setModal(true);

    QVBoxLayout* outer = vbox(this, 0, 0, 0, 0, 0);
    outer->addWidget(_build_header());
    outer->addLayout(_build_content(), 1);
    outer->addWidget(_build_footer());

    // Both calls write to widgets that _build_content creates, so they come after it. _current_id
    // is still empty, so _refresh_list only fills the list and selects nothing.
    _clear_details();
    _refresh_list();
}

// Members are released after this body, and child widgets later still, in the base class. Without
// the explicit delete the plug-in could be gone before its widget is destroyed. takeWidget returns
// null when there is no widget, which delete accepts.
PluginManagerDialog::~PluginManagerDialog() {
    // The widget's code lives in the plug-in: delete it while the plug-in is still held.
    delete _scroll->takeWidget();
}

QString PluginManagerDialog::_tr(const QString& key, const QString& fallback) const {
    return t(_lang, key, {{QStringLiteral("default"), fallback}});
}

QString PluginManagerDialog::_error_text(const char* key, const QString& error) const {
    return t(_lang, QLatin1String(key), {{QStringLiteral("error"), error}});
}

QWidget* PluginManagerDialog::_build_header() {
    auto* header = new QFrame(this);
    header->setObjectName("HeaderFrame");
    QVBoxLayout* layout = vbox(header, 20, 15, 20, 15, 0);
    layout->addWidget(named_label("HeaderTitle", _tr("plugins_manage", "Manage Plugins"), header));
    return header;
}

// The stretch factors share the width 1 to 2. At the minimum of 960, margins and gaps take 80, so
// about 293 and 587 remain for the panels, less the width of the line. The row has no parent until
// the constructor adds it to the outer layout.
QBoxLayout* PluginManagerDialog::_build_content() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(20);
    row->addWidget(_build_left_panel(), 1);
    row->addWidget(vertical_line("DialogSep", this));
    row->addWidget(_build_right_panel(), 2);
    return row;
}

QWidget* PluginManagerDialog::_build_left_panel() {
    auto* panel = new QWidget(this);
    QVBoxLayout* layout = vbox(panel, 0, 0, 0, 0, 10);
    _list = new QListWidget(panel);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { _on_current_changed(current); });
    QLabel* title = named_label("LeftTitle", _tr("plugins_installed", "Installed Plugins"), panel);
    // The buddy lets a mnemonic in the caption move the focus to the list; the accessible name
    // gives a screen reader the same caption.
    title->setBuddy(_list);
    _list->setAccessibleName(title->text());
    layout->addWidget(title);
    layout->addWidget(_list, 1);
    return panel;
}

QPushButton* PluginManagerDialog::_page_button(const QString& text, int page) {
    auto* button = caption_button(text, this);
    button->setObjectName("PluginTabBtn");
    button->setCheckable(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one.
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The checked button's caption is bold in both sheets; leave it the room that needs.
    button->ensurePolished();
    // Measured after polishing, when the style sheet's font is in effect. If the caption takes 60
    // pixels normally and 66 in bold, extra is 6 and is added to the size hint; max keeps a
    // narrower bold face from shrinking the button.
    QFont bold = button->font();
    bold.setBold(true);
    const QString shown = button->text();
    const int extra = QFontMetrics(bold).horizontalAdvance(shown) -
                      button->fontMetrics().horizontalAdvance(shown);
    button->setMinimumWidth(button->sizeHint().width() + std::max(0, extra));
    connect(button, &QPushButton::clicked, this, [this, page] { _switch_page(page); });
    return button;
}

QWidget* PluginManagerDialog::_build_right_panel() {
    auto* panel = new QWidget(this);
    QVBoxLayout* layout = vbox(panel, 0, 0, 0, 0, 0);

    _info_tab = _page_button(_tr("plugin_tab_info", "Info & Status"), INFO_PAGE);
    _info_tab->setChecked(true);
    _settings_tab = _page_button(_tr("plugin_tab_settings", "Settings"), SETTINGS_PAGE);
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(0, 0, 0, 4);
    tabs->setSpacing(0);
    tabs->addWidget(_info_tab);
    tabs->addWidget(_settings_tab);
    tabs->addStretch();

    _pages = new QStackedWidget(panel);
    // The first page added becomes the current one, which matches the info button checked above.
    _pages->addWidget(_build_info_page());
    _pages->addWidget(_build_settings_page());

    layout->addLayout(tabs);
    layout->addWidget(horizontal_line("DialogSep", panel));
    layout->addWidget(_pages, 1);
    return panel;
}

QWidget* PluginManagerDialog::_build_info_page() {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = vbox(page, 0, 12, 0, 0, 8);
    // Stacks a caption and its value label and returns the value label, which _show_plugin fills
    // and _clear_details sets back to a dash.
    const auto add_field = [&](const char* key, const char* fallback, const char* value_name) {
        layout->addWidget(named_label("InfoLabel", _tr(key, fallback), page));
        QLabel* value = named_label(value_name, QStringLiteral("-"), page);
        layout->addWidget(value);
        return value;
    };
    _name = add_field("plugins_name", "Name", "PluginName");
    _version = add_field("plugins_version", "Version", "InfoValue");
    _author = add_field("plugins_author", "Author", "InfoValue");
    _description = add_field("plugins_description", "Description", "InfoValue");
    _description->setWordWrap(true);

    _status = new QLabel(QStringLiteral("-"), page);
    _toggle_btn = caption_button(_tr("enable", "Enable"), page);
    _uninstall_btn = caption_button(_tr("plugins_uninstall", "Uninstall"), page);
    _uninstall_btn->setObjectName("DangerBtn");
    // Both buttons act on a selected plug-in, so they start disabled until _show_plugin enables
    // them. Without auto-default, Enter pressed elsewhere in the dialog does not pick one of them.
    for (QPushButton* button : {_toggle_btn, _uninstall_btn}) {
        button->setMinimumHeight(40);
        button->setEnabled(false);
        button->setAutoDefault(false);
    }
    connect(_toggle_btn, &QPushButton::clicked, this, [this] { _toggle(); });
    connect(_uninstall_btn, &QPushButton::clicked, this, [this] { _uninstall(); });

    layout->addWidget(horizontal_line("DialogSep", page));
    layout->addWidget(named_label("StatusLabel", _tr("plugins_status", "Status"), page));
    layout->addWidget(_status);
    layout->addWidget(horizontal_line("DialogSep", page));
    layout->addWidget(_toggle_btn);
    layout->addWidget(_uninstall_btn);
    layout->addStretch();
    return page;
}

QWidget* PluginManagerDialog::_build_settings_page() {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = vbox(page, 0, 12, 0, 0, 0);
    // Once the constructor has called _clear_details, either the hint or the scroll area is shown,
    // not both.
    _hint = new QLabel(page);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setWordWrap(true);
    _hint->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(ink(Ink::PluginHint).name()));
    _scroll = new QScrollArea(page);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(_hint);
    layout->addWidget(_scroll, 1);
    // While the scroll area is hidden, this stretch takes the free height and keeps the hint at
    // the top.
    layout->addStretch();
    return page;
}

QWidget* PluginManagerDialog::_build_footer() {
    auto* footer = new QFrame(this);
    footer->setObjectName("PluginDialogFooter");
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);
    auto* install = caption_button(_tr("plugins_install", "Install Plugin"), footer);
    install->setObjectName("PrimaryBtn");
    install->setMinimumSize(150, 40);
    install->setAutoDefault(false);
    auto* close = caption_button(_tr("close", "Close"), footer);
    close->setMinimumSize(100, 40);
    close->setAutoDefault(false);
    connect(install, &QPushButton::clicked, this, [this] { _install(); });
    connect(close, &QPushButton::clicked, this, [this] { _close(); });
    layout->addWidget(install);
    layout->addStretch();
    layout->addWidget(close);
    return footer;
}

// Rebuilds the rows from the manager. Pending values are handed over first, because _show_plugin
// can replace the settings widget that holds them. _current_id outlives the rebuild but the
// selected row does not, which is why _toggle selects the row again by its id.
void PluginManagerDialog::_refresh_list() {
    if (_current_id) {
        _apply_pending_settings();
        _show_plugin(*_current_id);
    }
    const QSignalBlocker quiet(_list); // the rebuilt list has no selection, and no handler runs
    _list->clear();
    for (const PluginInfo& info : _manager.list_plugins()) {
        auto* item = new QListWidgetItem(info.name, _list);
        // The id behind the visible name. _on_current_changed and _select_item read it back, so
        // plug-ins that share a name stay distinct.
        item->setData(Qt::UserRole, info.id);
        item->setForeground(ink(info.enabled ? Ink::PluginEnabled : Ink::PluginDisabled));
    }
}

void PluginManagerDialog::_on_current_changed(QListWidgetItem* current) {
    // Comes first, while _settings_widget still belongs to the plug-in being left; the calls below
    // can delete it together with its values.
    _apply_pending_settings();
    if (!current) {
        _current_id.reset();
        _clear_details();
        return;
    }
    _current_id = current->data(Qt::UserRole).toString();
    _show_plugin(*_current_id);
}

void PluginManagerDialog::_show_plugin(const QString& plugin_id) {
    std::shared_ptr<PluginBase> plugin = _manager.get_plugin(plugin_id);
    // Without a plug-in for this id the pages stay as they are.
    if (!plugin)
        return;
    _name->setText(owned(plugin->name()));
    _version->setText(owned(plugin->version()));
    _author->setText(owned(plugin->author()));
    _description->setText(owned(plugin->description()));
    // Label and button say opposite things: for an enabled plug-in the status reads "Enabled" and
    // the button offers "Disable".
    const bool enabled = plugin->enabled();
    _status->setText(enabled ? _tr("enabled", "Enabled") : _tr("disabled", "Disabled"));
    _toggle_btn->setText(
        literal_caption(enabled ? _tr("disable", "Disable") : _tr("enable", "Enable")));
    rename_and_restyle(_status, enabled ? "StatusEnabled" : "StatusDisabled");
    rename_and_restyle(_toggle_btn, enabled ? "ToggleDisableBtn" : "PrimaryBtn");
    _toggle_btn->setEnabled(true);
    _uninstall_btn->setEnabled(true);
    _show_settings_widget(plugin_id, std::move(plugin));
}

// Puts the plug-in's own widget on the settings page, or a hint where it fails to make one or has
// none. The shared_ptr is taken by value, so the plug-in stays alive during the call and can then
// be moved into _settings_owner.
void PluginManagerDialog::_show_settings_widget(const QString& plugin_id,
                                                std::shared_ptr<PluginBase> plugin) {
    QWidget* widget = nullptr;
    if (auto error = failure_of([&] { widget = plugin->get_settings_widget(_scroll); })) {
        // Shown in place of the settings, so that selecting the plug-in is not interrupted.
        _drop_settings_widget(_error_text("plugin_settings_unshown", *error));
        return;
    }
    if (!widget) {
        _drop_settings_widget(
            _tr("plugin_no_settings", "This plugin has no configurable settings."));
        return;
    }
    // Lets _apply_pending_settings address the values to the plug-in that made the widget, without
    // relying on _current_id.
    widget->setProperty("plugin_id", plugin_id);
    _scroll->setWidget(widget); // deletes the previous widget while its plug-in is still held
    _settings_widget = widget;
    // Replacing the owner may release the previous plug-in, so this has to follow setWidget.
    _settings_owner = std::move(plugin);
    _hint->hide();
    _scroll->show();
}

// takeWidget hands ownership to the caller, hence the explicit delete, which must precede the
// reset of the owner. Calling this with no widget present just changes the hint.
void PluginManagerDialog::_drop_settings_widget(const QString& hint) {
    delete _scroll->takeWidget();
    _settings_widget = nullptr;
    _settings_owner.reset();
    _hint->setText(hint);
    _hint->show();
    _scroll->hide();
}

// Leaves _current_id alone; the callers that end a selection reset it themselves.
void PluginManagerDialog::_clear_details() {
    for (QLabel* value : {_name, _version, _author, _description, _status})
        value->setText(QStringLiteral("-"));
    _toggle_btn->setText(literal_caption(_tr("enable", "Enable")));
    // Back to the neutral look of the start, not the last plug-in's state colours.
    rename_and_restyle(_status, {});
    rename_and_restyle(_toggle_btn, "PrimaryBtn");
    _drop_settings_widget(_tr("plugin_no_settings", "This plugin has no configurable settings."));
}

void PluginManagerDialog::_switch_page(int page) {
    // Edits are handed over on every page change, so leaving the settings page does not wait for
    // the Close button.
    _apply_pending_settings();
    _pages->setCurrentIndex(page);
    // A checkable button flips itself when clicked, so clicking the page already shown would
    // uncheck its button. Setting both from the page number puts that right.
    _info_tab->setChecked(page == INFO_PAGE);
    _settings_tab->setChecked(page == SETTINGS_PAGE);
}

// Returns false only when handing the configuration to the manager fails. Having nothing to hand
// over counts as success, and so does a failed write, which _save reports itself. Of the callers,
// only _close looks at the result.
bool PluginManagerDialog::_apply_pending_settings() {
    // The widget signals finished edits by setting config_saved to true and leaving the values in
    // pending_config. The QPointer reads as null once the widget has been deleted, which also ends
    // here.
    if (!_settings_widget || !_settings_widget->property("config_saved").toBool())
        return true;
    const QString plugin_id = _settings_widget->property("plugin_id").toString();
    const QVariant pending = _settings_widget->property("pending_config");
    // A widget without an id, or a pending value of another type than a map, is treated as nothing
    // to save.
    if (plugin_id.isEmpty() || pending.typeId() != QMetaType::QVariantMap)
        return true;
    const Json config = json_from_map(pending.toMap());
    if (auto error = failure_of([&] { _manager.set_plugin_config(plugin_id, config); })) {
        // The manager stores nothing when the plug-in refuses its configuration.
        prompts::critical(this, _tr("error", "Error"),
                          _error_text("plugin_settings_not_saved", *error));
        return false;
    }
    _save();
    return true;
}

// Making a row current emits currentItemChanged, so _on_current_changed runs and fills the pages
// again. An id that is not in the list leaves the selection unchanged.
void PluginManagerDialog::_select_item(const QString& plugin_id) {
    for (int row = 0; row < _list->count(); ++row) {
        QListWidgetItem* item = _list->item(row);
        if (item->data(Qt::UserRole).toString() == plugin_id) {
            _list->setCurrentItem(item);
            return;
        }
    }
}

void PluginManagerDialog::_toggle() {
    if (!_current_id)
        return;
    const QString plugin_id = *_current_id;
    const std::shared_ptr<PluginBase> plugin = _manager.get_plugin(plugin_id);
    if (!plugin)
        return;
    QString message;
    // The state is read from the plug-in itself, not from the button's caption. If the manager's
    // call throws, the save and the rebuild are skipped, and the error is shown in place of the
    // message.
    const auto error = failure_of([&] {
        if (plugin->enabled()) {
            _manager.disable_plugin(plugin_id);
            message = _tr("plugin_disabled", "Plugin disabled");
        } else {
            _manager.enable_plugin(plugin_id);
            message = _tr("plugin_enabled", "Plugin enabled");
        }
        _save();
        _refresh_list();
        _select_item(plugin_id);
    });
    if (error)
        prompts::critical(this, _tr("error", "Error"), *error);
    else
        prompts::information(this, _tr("success", "Success"), message);
}

void PluginManagerDialog::_uninstall() {
    if (!_current_id)
        return;
    const QString plugin_id = *_current_id;
    const std::shared_ptr<PluginBase> plugin = _manager.get_plugin(plugin_id);
    if (!plugin)
        return;
    const QString question = QStringLiteral("Uninstall ") + plugin->name() + u'?';
    if (prompts::question(this, _tr("confirm", "Confirm"), question) != QMessageBox::Yes)
        return;
    // Failure arrives in two ways: a refusal in the result, reported inside, and an error from
    // failure_of, reported below. The return leaves only the lambda, so a refusal is not reported
    // twice.
    const auto error = failure_of([&] {
        const PluginActionResult result = _manager.uninstall_plugin(plugin_id);
        if (!result.success) {
            prompts::critical(this, _tr("error", "Error"), result.message);
            return;
        }
        _save();
        prompts::information(this, _tr("success", "Success"), result.message);
        _refresh_list();
        // Deletes the settings widget and ends the dialog's hold on the plug-in; the local pointer
        // above still holds it until this method returns.
        _clear_details();
        _current_id.reset();
    });
    if (error)
        prompts::critical(this, _tr("error", "Error"),
                          _error_text("plugin_uninstall_failed", *error));
}

void PluginManagerDialog::_install() {
    const QString path =
        prompts::open_file_name(this, _tr("plugins_select_file", "Select Plugin File"),
                                _tr("plugin_filter", QString::fromLatin1(PACKAGE_FILTER)));
    // An empty path means that the file dialog was cancelled.
    if (path.isEmpty())
        return;
    const auto error = failure_of([&] {
        const PluginActionResult result = _manager.install_plugin(path);
        if (!result.success) {
            prompts::critical(this, _tr("error", "Error"), result.message);
            return;
        }
        prompts::information(this, _tr("success", "Success"), result.message);
        // Brings the new plug-in into the list. _current_id is not changed, so a plug-in shown
        // before stays the one the buttons act on.
        _refresh_list();
    });
    if (error)
        prompts::critical(this, _tr("error", "Error"),
                          _error_text("plugin_install_failed", *error));
}

void PluginManagerDialog::_close() {
    // A refused configuration keeps the dialog open, so the values typed are not lost unseen.
    if (_apply_pending_settings())
        accept();
}

// config::write answers with an empty string on success. A failure is shown to the user but not
// returned, so callers carry on and nothing already changed in memory is undone here.
void PluginManagerDialog::_save() {
    if (const QString error = config::write(_config, _config_file); !error.isEmpty())
        prompts::critical(
            this, _tr("error", "Error"),
            t(_lang, QStringLiteral("msg_settings_not_saved"),
              {{QStringLiteral("path"), _config_file}, {QStringLiteral("error"), error}}));
}

} // namespace vellumark
