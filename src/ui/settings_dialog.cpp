/*
 * Builds a form with two tabs from a settings object and turns what its widgets hold back into a
 * new settings object. The constructor runs the page builders, which create the input widgets and
 * fill the member pointers that the later steps read. OK passes through a check of the two library
 * addresses before the dialog is accepted, while Cancel rejects it directly. The service keys are
 * held in one list, which drives their masking as well as their way into the result.
 */
#include "settings_dialog.h"

#include "dialog_parts.h"
#include "engine/library_access.h"
#include "i18n.h"
#include "named_combo_box.h"
#include "prompts.h"
#include "theme_colours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vellumark {

namespace {

constexpr int MIN_THREADS = 1;
constexpr int MAX_THREADS = 10;
// These examples are shown only as placeholders, so a field left empty still reads as empty and no
// example ends up in the values.
constexpr const char* PROXY_EXAMPLE = "http://127.0.0.1:7890";
constexpr const char* LINK_RESOLVER_EXAMPLE = "https://resolver.example.edu/openurl";
constexpr const char* PROXY_PREFIX_EXAMPLE = "https://login.proxy.example.edu/login?url=";

// The layout is installed on the page at once, so helpers that are handed only the layout can get
// the page back through parentWidget().
QVBoxLayout* page_layout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    return layout;
}

// The item whose data is `value`, or the first item when none has it.
void select_data(QComboBox* combo, const QString& value) {
    // findData() gives -1 for an unknown value, and max() turns that into index 0. A stored theme
    // "blue" thus selects "dark", and get_values() then reports "dark".
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
}

QLineEdit* line_edit(const QString& text, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Text of nothing but spaces becomes an empty string, so it counts as not filled in.
std::string trimmed(const QLineEdit* edit) {
    return to_std(edit->text().trimmed());
}

} // namespace

SettingsDialog::SettingsDialog(QString lang, const Settings& current, QWidget* parent)
    : QDialog(parent)
    , _lang(std::move(lang)) {
    setWindowTitle(_tr("menu_settings"));
    setMinimumWidth(520);
    setModal(true);

    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("SettingsTabs"));
    // The pages copy what they need into their widgets while they are built, so the temporary view
    // need not outlive this call.
    _tabs->addTab(_build_general_page(SettingsView(current)), literal_caption(_tr("tab_general")));
    _tabs->addTab(_build_network_page(current), literal_caption(_tr("tab_network")));

    QFrame* line = horizontal_line({}, this);
    line->setStyleSheet(QStringLiteral("QFrame { border: none; border-top: 1px solid #1a2030; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(_tabs);
    outer->addWidget(line);
    // The buttons sit below the tabs rather than on a page, so they stay in reach whichever tab is
    // open.
    outer->addLayout(_build_buttons());
}

QString SettingsDialog::_tr(const QString& key) const {
    return t(_lang, key);
}

QWidget* SettingsDialog::_build_general_page(const SettingsView& current) {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = page_layout(page);

    _lang_combo = new NamedComboBox(page);
    // The name is what the user sees and the code is the item's data; selecting and saving both go
    // by the code.
    for (const LanguageName& language : LANG_NAMES())
        _lang_combo->addItem(language.name, language.code);
    select_data(_lang_combo, current.lang());

    _theme_combo = new NamedComboBox(page);
    // Each word serves twice: "dark" gives the translation key "theme_dark" for the caption and is
    // itself the stored value, so translating captions never changes what is saved.
    for (const char* theme : {"dark", "light", "system"})
        _theme_combo->addItem(_tr(QStringLiteral("theme_") + QLatin1String(theme)),
                              QString::fromLatin1(theme));
    select_data(_theme_combo, current.theme());

    _threads = new QSpinBox(page);
    _threads->setRange(MIN_THREADS, MAX_THREADS);
    // The range has to be set first: the spin box clamps a value to it, so a stored 25 is shown,
    // and later returned, as 10.
    _threads->setValue(current.threads());
    // With the sheets' padding the step buttons collapse to nothing; give them their width.
    _threads->setStyleSheet(
        QStringLiteral("QSpinBox::up-button, QSpinBox::down-button { width: 16px; }"));

    // This call creates _out_dir, so it must come before the caption below that is tied to that
    // field; until then the pointer is null.
    QWidget* folder_row = _build_folder_row(current.out_dir());
    layout->addWidget(caption_for(_tr("language_lbl"), _lang_combo, page));
    layout->addWidget(_lang_combo);
    layout->addWidget(caption_for(_tr("menu_theme"), _theme_combo, page));
    layout->addWidget(_theme_combo);
    layout->addWidget(caption_for(_tr("save_folder"), _out_dir, page));
    layout->addWidget(folder_row);
    layout->addWidget(caption_for(_tr("parallel"), _threads, page));
    layout->addWidget(_threads);
    _skip_existing = new QCheckBox(_tr(QStringLiteral("skip_existing_lbl")), page);
    _skip_existing->setChecked(current.skip_existing());
    layout->addWidget(_skip_existing);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::_build_folder_row(const QString& folder) {
    auto* row = new QWidget(this);
    _out_dir = new QLineEdit(folder, row);
    auto* browse = new QPushButton(QStringLiteral("..."), row);
    // Its caption is only an ellipsis: a screen reader and a tooltip say what it does.
    browse->setAccessibleName(_tr("browse_dialog"));
    browse->setToolTip(_tr("browse_dialog"));
    browse->setFixedWidth(36);
    // The sheets' side padding would leave no room for the caption in 36 pixels.
    browse->setStyleSheet(QStringLiteral("padding-left: 0; padding-right: 0;"));
    // Push buttons in a dialog are auto-default, so this one would take Enter over from OK while
    // it has the focus.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] { _browse_folder(); });

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_out_dir, 1);
    layout->addWidget(browse);
    return row;
}

// Takes the raw settings besides making a view of them, because the key fields look their values
// up by setting name.
QWidget* SettingsDialog::_build_network_page(const Settings& current) {
    const SettingsView view(current);
    auto* page = new QWidget(this);
    QVBoxLayout* layout = page_layout(page);

    _proxy = line_edit(view.proxy(), QString::fromLatin1(PROXY_EXAMPLE), page);
    const QString placeholder_email = QString::fromLatin1(config::PLACEHOLDER_EMAIL);
    _email = line_edit(view.email(), placeholder_email, page);
    layout->addWidget(caption_for(_tr("proxy_lbl"), _proxy, page));
    layout->addWidget(_proxy);
    _add_library_fields(layout, view);
    layout->addWidget(caption_for(_tr("email_lbl"), _email, page));
    layout->addWidget(_email);
    _source_pause = new QCheckBox(_tr(QStringLiteral("source_pause_lbl")), page);
    _source_pause->setChecked(view.source_pause());
    layout->addWidget(_source_pause);

    // The first name is the settings key, used for reading the value here and for writing it in
    // get_values(); the order of the calls is the order on the page.
    _add_key_field(layout, current, "core_key", "core_key_lbl", "CORE API Key");
    _add_key_field(layout, current, "s2_key", "s2_key_lbl", "Semantic Scholar API Key");
    _add_key_field(layout, current, "ncbi_key", "ncbi_key_lbl", "NCBI API Key");
    _add_key_field(layout, current, "openalex_key", "openalex_key_lbl", "OpenAlex API Key");

    _show_keys_box = new QCheckBox(literal_caption(_tr("show_keys")), page);
    connect(_show_keys_box, &QCheckBox::toggled, this, [this](bool on) { _show_keys(on); });
    layout->addWidget(_show_keys_box);
    layout->addStretch();
    return page;
}

// The fields are made direct children of the tab page, and _accept_if_valid() relies on that to
// find the tab to open. Both fields share one problem label, hidden until a check fails.
void SettingsDialog::_add_library_fields(QVBoxLayout* page, const SettingsView& current) {
    QWidget* parent = page->parentWidget();
    _link_resolver =
        line_edit(current.link_resolver(), QString::fromLatin1(LINK_RESOLVER_EXAMPLE), parent);
    _proxy_prefix =
        line_edit(current.proxy_prefix(), QString::fromLatin1(PROXY_PREFIX_EXAMPLE), parent);
    _library_problem = new QLabel(parent);
    _library_problem->setObjectName(QStringLiteral("SettingsProblem"));
    _library_problem->setStyleSheet(QStringLiteral("color: %1;").arg(ink(Ink::DialogError).name()));
    _library_problem->setWordWrap(true);
    _library_problem->hide();
    page->addWidget(caption_for(_tr("link_resolver_lbl"), _link_resolver, parent));
    page->addWidget(_link_resolver);
    page->addWidget(caption_for(_tr("proxy_prefix_lbl"), _proxy_prefix, parent));
    page->addWidget(_proxy_prefix);
    page->addWidget(_library_problem);
}

// OK closes the dialog only with usable library addresses; otherwise the Network page shows
// what is wrong beside the field, which takes the focus.
void SettingsDialog::_accept_if_valid() {
    // The texts are trimmed as in get_values(), so what is checked is what would be saved. A
    // problem is a translation key, empty when the address is usable. The link resolver comes
    // first: with both addresses wrong, only its problem is shown, and the prefix's turn comes at
    // the next OK.
    for (auto [edit, problem] :
         {std::pair{_link_resolver, link_resolver_problem(_link_resolver->text().trimmed())},
          std::pair{_proxy_prefix, proxy_prefix_problem(_proxy_prefix->text().trimmed())}}) {
        if (problem.isEmpty())
            continue;
        _library_problem->setText(_tr(problem));
        _library_problem->show();
        // OK can be pressed while the General tab is open, so the field's page is brought to the
        // front before the field gets the focus.
        _tabs->setCurrentIndex(_tabs->indexOf(edit->parentWidget()));
        edit->setFocus();
        return;
    }
    accept();
}

// The setting name is kept as a bare pointer, not copied, so it must live as long as the dialog;
// the string literals passed in do.
void SettingsDialog::_add_key_field(QVBoxLayout* page, const Settings& current, const char* setting,
                                    const char* caption_key, const char* placeholder) {
    QWidget* parent = page->parentWidget();
    QLineEdit* edit =
        line_edit(json_text(current, setting), QString::fromLatin1(placeholder), parent);
    // Masked text also cannot be copied out of the field, so a key never reaches the clipboard
    // by accident.
    edit->setEchoMode(QLineEdit::Password);
    page->addWidget(caption_for(_tr(caption_key), edit, parent));
    page->addWidget(edit);
    // Being in this list is what makes a field follow the show-keys box and appear in
    // get_values(), so a further key needs no change in either place.
    _keys.push_back({setting, edit});
}

QHBoxLayout* SettingsDialog::_build_buttons() {
    auto* cancel = caption_button(_tr("btn_cancel"), this);
    cancel->setAutoDefault(false);
    auto* ok = caption_button(_tr("btn_ok"), this);
    ok->setObjectName(QStringLiteral("PrimaryBtn"));
    // Enter in a text field presses the default button, so it runs the same address check as a
    // click on OK.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { _accept_if_valid(); });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 16);
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

// An empty result means that no folder was chosen, and the path already in the field is then kept.
void SettingsDialog::_browse_folder() {
    const QString folder = prompts::existing_folder(this, _tr("browse_dialog"), _out_dir->text());
    if (!folder.isEmpty())
        _out_dir->setText(folder);
}

// Changes only how the keys are displayed; the text that get_values() reads stays the same.
void SettingsDialog::_show_keys(bool visible) {
    for (const KeyField& key : _keys)
        key.edit->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
}

// Reads the widgets as they are at the call and checks nothing, so the library addresses are known
// to be usable only after OK was accepted. The object starts empty and gets just the settings this
// dialog edits. An emptied field is written as an empty string rather than left out.
Settings SettingsDialog::get_values() const {
    Settings values = Json::object();
    values["lang"] = to_std(_lang_combo->currentData().toString());
    values["theme"] = to_std(_theme_combo->currentData().toString());
    values["email"] = trimmed(_email);
    values["out_dir"] = trimmed(_out_dir);
    values["threads"] = _threads->value();
    values["skip_existing"] = _skip_existing->isChecked();
    values["proxy"] = trimmed(_proxy);
    values["link_resolver"] = trimmed(_link_resolver);
    values["proxy_prefix"] = trimmed(_proxy_prefix);
    values["source_pause"] = _source_pause->isChecked();
    for (const KeyField& key : _keys)
        values[key.setting] = trimmed(key.edit);
    return values;
}

} // namespace vellumark
