// The window's construction, its widget tree, and the geometry, splitter sizes and column layout
// kept in the settings file from one start to the next.
#include "app_icon.h"
#include "engine/download_worker.h"
#include "literature_detail_panel.h"
#include "log_view.h"
#include "main_window.h"
#include "plugins/plugin_dir.h"
#include "plugins/plugin_manager.h"
#include "prompts.h"
#include "results_table.h"
#include "stat_card.h"
#include "style.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace vellumark {

namespace {

constexpr int DETAIL_PANE_WIDTH = 320;

// The whole numbers of a settings value, or nothing when it is not a list of them.
std::optional<QList<int>> whole_numbers(const Json& value) {
    if (!value.is_array())
        return std::nullopt;
    QList<int> numbers;
    for (const Json& entry : value) {
        if (!entry.is_number_integer())
            return std::nullopt;
        numbers.append(entry.get<int>());
    }
    return numbers;
}

// A nested layout keeps the sizes it worked out last until the window next lays itself out, so
// texts and fonts changed since then are not in them yet.
void invalidate_layouts(QLayoutItem* item) {
    item->invalidate();
    if (QLayout* layout = item->layout())
        for (int i = 0; i < layout->count(); ++i)
            invalidate_layouts(layout->itemAt(i));
}

Json to_json_list(const QList<int>& numbers) {
    Json list = Json::array();
    for (const int n : numbers)
        list.push_back(n);
    return list;
}

} // namespace

MainWindow::MainWindow(MainWindowOptions options)
    : _options(std::move(options)) {
    config::ReadSettings read = config::read(_options.config_file);
    _settings = std::move(read.settings);
    const SettingsView view(_settings);
    _lang = view.lang();
    const QString plugins_dir =
        _options.plugins_dir.isEmpty() ? default_plugins_dir() : _options.plugins_dir;
    _plugin_manager = std::make_unique<PluginManager>(plugins_dir, _settings);
    _detail_panel_visible = view.detail_panel_visible();
    install_theme_sheet(effective_theme(view.theme()));

    setWindowTitle(QStringLiteral("Vellumark"));
    setWindowIcon(get_app_icon());
    resize(1280, 820);
    setMinimumSize(900, 600);
    _build_widgets();
    _build_menu();
    _connect_dialogs();
    _connect_detail_panel();
    _connect_results();
    _connect_row_actions();
    _connect_translation();
    _apply_lang();
    _restore_geometry();
    _report_settings_file(read);
    // The theme's sheet and the panel's page are in place already. The file gets the theme key;
    // a start that changes nothing in it leaves it alone.
    _settings["theme"] = view.theme().toStdString();
    if (!config::is_saved(_settings, _options.config_file))
        _save_settings();
}

MainWindow::~MainWindow() {
    _end_translation(CLOSE_WAIT_MS);
    // A run still going here (the window closed while it drained) must end before its thread
    // object goes; the worker was told to stop when the window closed.
    if (_worker)
        _worker->stop();
    if (_thread) {
        _thread->quit();
        _thread->wait();
    }
}

void MainWindow::_build_widgets() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_build_header(central));

    _splitter_h = new QSplitter(Qt::Horizontal, central);
    _splitter_h->setHandleWidth(4);
    _splitter_h->addWidget(_build_side_panel(_splitter_h));
    _splitter_h->addWidget(_build_main_panel(_splitter_h));
    const SettingsView view(_settings);
    _detail_panel =
        new LiteratureDetailPanel(_lang, view.proxy(), effective_theme(view.theme()), _splitter_h);
    _detail_panel->setAccessibleName(QStringLiteral("Literature details"));
    _splitter_h->addWidget(_detail_panel);
    _splitter_h->setStretchFactor(0, 0);
    _splitter_h->setStretchFactor(1, 1);
    _splitter_h->setStretchFactor(2, 0);
    _splitter_h->setCollapsible(0, false);
    _splitter_h->setCollapsible(1, false);
    _splitter_h->setCollapsible(2, true);
    if (!_detail_panel_visible)
        _detail_panel->hide();
    _splitter_h->setSizes({340, 620, DETAIL_PANE_WIDTH});
    // Before anything lays the splitters out: sizes given to a splitter that has a provisional
    // geometry already are scaled into it and lose their proportions.
    _restore_splitter_sizes();
    layout->addWidget(_splitter_h, 1);

    setCentralWidget(central);
    setStatusBar(new QStatusBar(this));
}

QFrame* MainWindow::_build_header(QWidget* parent) {
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("HeaderFrame"));
    header->setFixedHeight(84);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(24, 0, 24, 0);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    _app_title = new QLabel(header);
    _app_title->setObjectName(QStringLiteral("AppTitle"));
    _app_subtitle = new QLabel(header);
    _app_subtitle->setObjectName(QStringLiteral("AppSubtitle"));
    titles->addWidget(_app_title);
    titles->addWidget(_app_subtitle);
    layout->addLayout(titles);
    layout->addStretch();
    layout->addSpacing(16);

    _stat_total = new StatCard(QStringLiteral("TOTAL"), QStringLiteral("#58a6ff"), header);
    _stat_success = new StatCard(QStringLiteral("SUCCESS"), QStringLiteral("#56d364"), header);
    _stat_failed = new StatCard(QStringLiteral("FAILED"), QStringLiteral("#f47067"), header);
    for (StatCard* card : {_stat_total, _stat_success, _stat_failed}) {
        card->setFixedWidth(100);
        layout->addWidget(card);
    }
    return header;
}

// The widgets are made in their final parents: moving a styled widget to another parent
// restyles it and everything in it.
QLabel* MainWindow::_section_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("SectionLabel"));
    return label;
}

QLabel* MainWindow::_hint_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("SideHint"));
    label->setWordWrap(true);
    return label;
}

QPushButton* MainWindow::_button(QWidget* parent, const char* object_name) {
    auto* button = new QPushButton(parent);
    if (object_name)
        button->setObjectName(QLatin1String(object_name));
    return button;
}

QFrame* MainWindow::_hsep(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("SideSeparator"));
    line->setFrameShape(QFrame::HLine);
    return line;
}

QWidget* MainWindow::_build_side_panel(QWidget* parent) {
    _side_panel = new QWidget(parent);
    _side_panel->setObjectName(QStringLiteral("SidePanel"));
    auto* outer = new QVBoxLayout(_side_panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _side_scroll = new QScrollArea(_side_panel);
    _side_scroll->setObjectName(QStringLiteral("SideScroll"));
    _side_scroll->setWidgetResizable(true);
    _side_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_side_scroll);

    // In the scroll area and given its sheet while still empty, so that neither restyles the
    // controls. The sheet makes every control in it transparent, whatever the theme says.
    auto* inner = new QWidget;
    _side_scroll->setWidget(inner);
    inner->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    _doi_list_lbl = _section_label(inner);
    _doi_hint = _hint_label(inner);
    _doi_input = new QTextEdit(inner);
    _doi_input->setObjectName(QStringLiteral("DoiInput"));
    _doi_input->setMinimumHeight(140);
    _doi_input->setAcceptRichText(false);
    _doi_input->setTabChangesFocus(true);
    _doi_list_lbl->setBuddy(_doi_input);
    layout->addWidget(_doi_list_lbl);
    layout->addWidget(_doi_hint);
    layout->addWidget(_doi_input, 2);

    auto* input_row = new QHBoxLayout;
    input_row->setSpacing(6);
    _paste_btn = _button(inner);
    _import_btn = _button(inner);
    _clear_btn = _button(inner, "DangerBtn");
    for (QPushButton* b : {_paste_btn, _import_btn, _clear_btn})
        input_row->addWidget(b);
    layout->addLayout(input_row);

    layout->addWidget(_hsep(inner));
    _settings_hint = _hint_label(inner);
    layout->addWidget(_settings_hint);
    _settings_btn = _button(inner, "SettingsShortcutBtn");
    layout->addWidget(_settings_btn);
    layout->addWidget(_hsep(inner));
    layout->addStretch();

    _start_btn = _button(inner, "PrimaryBtn");
    layout->addWidget(_start_btn);
    auto* run_row = new QHBoxLayout;
    run_row->setSpacing(6);
    _pause_btn = _button(inner, "DangerBtn");
    _resume_btn = _button(inner, "SuccessBtn");
    _stop_btn = _button(inner, "DangerBtn");
    for (QPushButton* b : {_pause_btn, _resume_btn, _stop_btn}) {
        b->setEnabled(false);
        run_row->addWidget(b);
    }
    layout->addLayout(run_row);

    connect(_paste_btn, &QPushButton::clicked, this, &MainWindow::_paste_dois);
    connect(_import_btn, &QPushButton::clicked, this, &MainWindow::_import_file);
    connect(_clear_btn, &QPushButton::clicked, _doi_input, &QTextEdit::clear);
    connect(_start_btn, &QPushButton::clicked, this, &MainWindow::_start_download);
    connect(_pause_btn, &QPushButton::clicked, this, &MainWindow::_pause_download);
    connect(_resume_btn, &QPushButton::clicked, this, &MainWindow::_resume_download);
    connect(_stop_btn, &QPushButton::clicked, this, &MainWindow::_stop_download);
    return _side_panel;
}

// The sheets let the side panel be 300 to 420 pixels wide. In some languages its rows of buttons
// need more than the 300, and then more than the panel had: the panel is given what they need,
// room for the vertical scroll bar a short window shows included, so that it never scrolls
// sideways. Installing a sheet sets its minimum back to 300, so this follows every theme change.
void MainWindow::_fit_side_panel() {
    constexpr int narrowest = 300;
    constexpr int widest = 420;
    _side_panel->ensurePolished(); // a later first polish would undo the minimum
    invalidate_layouts(_side_scroll->widget()->layout());
    const int needed = _side_scroll->widget()->minimumSizeHint().width() +
                       _side_scroll->verticalScrollBar()->sizeHint().width();
    _side_panel->setMinimumWidth(std::clamp(needed, narrowest, widest));
}

QWidget* MainWindow::_build_main_panel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("MainPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    _progress_lbl = _section_label(panel);
    _progress_bar = new QProgressBar(panel);
    _progress_bar->setValue(0);
    _progress_text = new QLabel(QStringLiteral("0 / 0"), panel);
    _progress_text->setObjectName(QStringLiteral("ProgressLabel"));
    _results_lbl = _section_label(panel);
    layout->addWidget(_progress_lbl);
    layout->addWidget(_progress_bar);
    layout->addWidget(_progress_text);
    layout->addWidget(_results_lbl);

    _splitter_v = new QSplitter(Qt::Vertical, panel);
    _splitter_v->setHandleWidth(4);
    _splitter_v->addWidget(_build_table_pane(_splitter_v));
    _splitter_v->addWidget(_build_log_pane(_splitter_v));
    _splitter_v->setCollapsible(0, false);
    _splitter_v->setCollapsible(1, false);
    _splitter_v->setSizes({480, 180});
    layout->addWidget(_splitter_v, 1);
    return panel;
}

QWidget* MainWindow::_build_table_pane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    _build_results_table(pane);
    layout->addWidget(_table);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    _retry_btn = _button(pane);
    _export_btn = _button(pane, "SuccessBtn");
    _open_dir_btn = _button(pane);
    _clear_results_btn = _button(pane, "DangerBtn");
    for (QPushButton* b : {_retry_btn, _export_btn, _open_dir_btn, _clear_results_btn}) {
        b->setEnabled(false); // until their actions are connected
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    return pane;
}

void MainWindow::_build_results_table(QWidget* parent) {
    _table = new ResultsTable(parent);
    _table->setObjectName(QStringLiteral("ResultsTable")); // its alternate row colour
    _table->setAccessibleName(QStringLiteral("Results"));
    QHeaderView* header = _table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Interactive);
    header->setSectionResizeMode(4, QHeaderView::Stretch);
    header->setSectionResizeMode(5, QHeaderView::Fixed);
    _table->setColumnWidth(5, 36);
    _table->setColumnWidth(0, 200);
    _table->setColumnWidth(1, STATUS_COLUMN_WIDTH);
    _table->setColumnWidth(2, 110);
    _table->setColumnWidth(3, 160);
    const auto state = _settings.find("table_col_state");
    if (state != _settings.end() && state->is_string() && !state->get<std::string>().empty())
        header->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*state)));
}

QWidget* MainWindow::_build_log_pane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _log_lbl = _section_label(pane);
    _log = new LogView(pane);
    _log_lbl->setBuddy(_log);
    layout->addWidget(_log_lbl);
    layout->addWidget(_log);
    return pane;
}

void MainWindow::_restore_geometry() {
    const auto geometry = whole_numbers(_settings.value("window_geometry", Json()));
    if (geometry && geometry->size() == 4)
        setGeometry((*geometry)[0], (*geometry)[1], (*geometry)[2], (*geometry)[3]);
}

void MainWindow::_restore_splitter_sizes() {
    auto h_sizes = whole_numbers(_settings.value("splitter_h_sizes", Json()));
    if (h_sizes && h_sizes->size() >= 2) {
        if (h_sizes->size() == 2)
            h_sizes->append(DETAIL_PANE_WIDTH);
        if (_detail_panel_visible && (*h_sizes)[2] == 0)
            (*h_sizes)[2] = DETAIL_PANE_WIDTH;
        _splitter_h->setSizes(*h_sizes);
    }
    const auto v_sizes = whole_numbers(_settings.value("splitter_v_sizes", Json()));
    if (v_sizes && v_sizes->size() >= 2)
        _splitter_v->setSizes(*v_sizes);
}

void MainWindow::_save_col_state() {
    _settings["table_col_state"] = _table->horizontalHeader()->saveState().toBase64().toStdString();
}

void MainWindow::_save_geometry() {
    const QRect g = geometry();
    _settings["window_geometry"] = to_json_list({g.x(), g.y(), g.width(), g.height()});
    QList<int> h_sizes = _splitter_h->sizes();
    if (h_sizes.size() >= 3 && h_sizes[2] == 0)
        h_sizes[2] = DETAIL_PANE_WIDTH;
    _settings["splitter_h_sizes"] = to_json_list(h_sizes);
    _settings["splitter_v_sizes"] = to_json_list(_splitter_v->sizes());
    _save_settings();
}

void MainWindow::_save_settings() {
    if (const QString error = config::write(_settings, _options.config_file); !error.isEmpty())
        prompts::warning(this, _tr(QStringLiteral("msg_settings_title")),
                         _tr(QStringLiteral("msg_settings_not_saved"),
                             {{QStringLiteral("path"), _options.config_file},
                              {QStringLiteral("error"), error}}));
}

void MainWindow::_report_settings_file(const config::ReadSettings& read) {
    if (!read.error.isEmpty())
        prompts::warning(this, _tr(QStringLiteral("msg_settings_title")),
                         _tr(QStringLiteral("msg_settings_unusable"),
                             {{QStringLiteral("path"), _options.config_file},
                              {QStringLiteral("error"), read.error}}));
    if (!read.problems.isEmpty())
        prompts::warning(this, _tr(QStringLiteral("msg_settings_title")),
                         _tr(QStringLiteral("msg_settings_problems"),
                             {{QStringLiteral("path"), _options.config_file},
                              {QStringLiteral("problems"), read.problems.join('\n')}}));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    _save_col_state();
    _save_geometry();
    if (run_active()) {
        _stop_download();
        _release_thread(CLOSE_WAIT_MS);
        if (run_active()) {
            // Downloads still in progress finish first; their results still reach the run log,
            // and the window closes for good when the run reports its end.
            _close_when_finished = true;
            hide();
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

} // namespace vellumark
