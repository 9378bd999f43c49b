/*
 * Collects lines for a run in a text box, by typing, pasting, dropping or importing reference
 * files, and turns button clicks into signals. Imports go through a queue whose first entry is the
 * file being read: each finished job puts its lines into the box and its records into _imported,
 * then starts the next. Captions come from set_lang and the state of the run buttons from
 * set_controls, so the panel decides neither for itself.
 */
#include "input_panel.h"

#include "engine/resolver.h"
#include "prompts.h"
#include "reference_import_job.h"
#include "window_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vellumark {

// Sets no captions itself: set_lang has to be called before the panel is shown, and fit_width
// after that, since the width depends on the captions.
InputPanel::InputPanel(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SidePanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("SideScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_scroll);

    // In the scroll area and given its sheet while still empty, so that neither restyles the
    // controls. The sheet makes every control in it transparent, whatever the theme says.
    auto* inner = new QWidget;
    // The scroll area takes ownership here, which is why inner is built without a parent.
    _scroll->setWidget(inner);
    inner->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    _doi_list_lbl = section_label(inner);
    _doi_hint = hint_label(inner);
    _doi_input = new QTextEdit(inner);
    _doi_input->setObjectName(QStringLiteral("DoiInput"));
    _doi_input->setMinimumHeight(140);
    // Formatted text pasted into the box arrives as plain text, and Tab moves on to the next
    // control instead of typing a tab into a line.
    _doi_input->setAcceptRichText(false);
    _doi_input->setTabChangesFocus(true);
    _doi_list_lbl->setBuddy(_doi_input);
    // Files dropped on the box are read as reference files, not pasted as their addresses.
    _doi_input->viewport()->installEventFilter(this);
    layout->addWidget(_doi_list_lbl);
    layout->addWidget(_doi_hint);
    layout->addWidget(_doi_input, 2);

    auto* input_row = new QHBoxLayout;
    input_row->setSpacing(6);
    _paste_btn = panel_button(inner);
    _import_btn = panel_button(inner);
    _clear_btn = panel_button(inner, "DangerBtn");
    for (QPushButton* b : {_paste_btn, _import_btn, _clear_btn})
        input_row->addWidget(b);
    layout->addLayout(input_row);

    layout->addWidget(side_separator(inner));
    _settings_hint = hint_label(inner);
    layout->addWidget(_settings_hint);
    _settings_btn = panel_button(inner, "SettingsShortcutBtn");
    layout->addWidget(_settings_btn);
    layout->addWidget(side_separator(inner));
    layout->addStretch();

    _start_btn = panel_button(inner, "PrimaryBtn");
    layout->addWidget(_start_btn);
    auto* run_row = new QHBoxLayout;
    run_row->setSpacing(6);
    _pause_btn = panel_button(inner, "DangerBtn");
    _resume_btn = panel_button(inner, "SuccessBtn");
    _stop_btn = panel_button(inner, "DangerBtn");
    // Nothing runs yet, so these three start disabled; set_controls enables them later.
    for (QPushButton* b : {_pause_btn, _resume_btn, _stop_btn}) {
        b->setEnabled(false);
        run_row->addWidget(b);
    }
    layout->addLayout(run_row);

    connect(_paste_btn, &QPushButton::clicked, this, &InputPanel::paste_dois);
    connect(_import_btn, &QPushButton::clicked, this, &InputPanel::import_file);
    connect(_clear_btn, &QPushButton::clicked, this, &InputPanel::_clear);
    connect(_settings_btn, &QPushButton::clicked, this, &InputPanel::settings_requested);
    connect(_start_btn, &QPushButton::clicked, this, &InputPanel::start_requested);
    connect(_pause_btn, &QPushButton::clicked, this, &InputPanel::pause_requested);
    connect(_resume_btn, &QPushButton::clicked, this, &InputPanel::resume_requested);
    connect(_stop_btn, &QPushButton::clicked, this, &InputPanel::stop_requested);
}

// Stores the language before the texts are set, because the lambda looks them up through _lang.
// Longer captions may need a wider panel, but the width is not adjusted here: that is left to a
// call of fit_width.
void InputPanel::set_lang(const QString& lang) {
    _lang = lang;
    const auto key = [this](const char* k) {
        return _tr(QLatin1String(k));
    };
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
}

void InputPanel::focus_input() {
    _doi_input->setFocus(Qt::OtherFocusReason);
}

void InputPanel::set_controls(const RunControls& controls) {
    _start_btn->setEnabled(controls.start);
    _pause_btn->setEnabled(controls.pause);
    _resume_btn->setEnabled(controls.resume);
    _stop_btn->setEnabled(controls.stop);
}

QStringList InputPanel::input_lines() const {
    QStringList lines;
    // A line is judged after cleaning, so one that cleaning reduces to nothing is left out too.
    for (const QString& line : _doi_input->toPlainText().trimmed().split(QLatin1Char('\n')))
        if (const QString cleaned = clean_input_line(line); !cleaned.isEmpty())
            lines.append(cleaned);
    return lines;
}

// The box is trimmed first, so a trailing newline leaves no gap: "a" and a newline, given b and c,
// becomes a, b, c on three lines. setPlainText replaces the whole document, which also drops the
// box's undo history.
void InputPanel::append_lines(const QStringList& lines) {
    const QString input = _doi_input->toPlainText().trimmed();
    const QString added = lines.join(QLatin1Char('\n'));
    _doi_input->setPlainText(input.isEmpty() ? added
                                             : (input + QLatin1Char('\n') + added).trimmed());
}

void InputPanel::paste_dois() {
    const QString pasted = QApplication::clipboard()->text();
    if (pasted.trimmed().isEmpty()) {
        emit status_message(_tr(QStringLiteral("status_clipboard_empty")));
        return;
    }
    // With an empty box the joined text begins with a newline; the outer trim removes it.
    _doi_input->setPlainText(
        (_doi_input->toPlainText().trimmed() + QLatin1Char('\n') + pasted).trimmed());
}

void InputPanel::import_file() {
    const QString path = prompts::open_file_name(
        this, _tr(QStringLiteral("import_dialog")), _tr(QStringLiteral("import_filter")),
        _import_dir.isEmpty() ? _start_folder : _import_dir);
    // A cancelled chooser ends here, before the remembered folder changes.
    if (path.isEmpty())
        return;
    _import_dir = QFileInfo(path).absolutePath();
    read_reference_file(path);
}

void InputPanel::read_reference_file(const QString& path) {
    _waiting_imports.append(path);
    // The first entry stays in the list while it is read, so a size of 1 after appending means no
    // reading was under way. Files A, B and C dropped together: A makes the size 1 and starts, B
    // and C find 2 and 3 and wait.
    if (_waiting_imports.size() == 1)
        _start_next_import();
}

void InputPanel::_start_next_import() {
    if (_waiting_imports.isEmpty())
        return;
    const QString path = _waiting_imports.first();
    emit import_progress(path, 0, 0);
    auto* job = new ReferenceImportJob(path, this);
    _import_job = job;
    // The job is the reports' context: once it is gone, none of them arrives any more.
    connect(job, &ReferenceImportJob::progress, job,
            [this, path](int done, int total) { emit import_progress(path, done, total); });
    connect(job, &ReferenceImportJob::done, job, [this, job] {
        // Taken while the path is still first in the list: a failed import opens a message here,
        // and a file added meanwhile must queue up instead of starting a second job.
        _take_import(job->result());
        _import_job = nullptr;
        // This runs inside the job's own signal, so the job cannot be deleted on the spot.
        // Deletion waits for the event loop, which keeps job->path() valid below.
        job->deleteLater();
        // Has to come before the next start, which reads the first entry and would otherwise take
        // the same file again.
        _waiting_imports.removeFirst();
        emit import_finished(job->path());
        _start_next_import();
    });
    job->start();
}

void InputPanel::stop_imports() {
    _waiting_imports.clear();
    // Deleting null does nothing, so a call with no file being read is fine.
    delete _import_job; // waits for its thread
    _import_job = nullptr;
}

void InputPanel::_take_import(const ReferenceImport& imported) {
    // A failed file leaves box, records and log as they were; the queue still moves on to the next
    // one.
    if (!imported.ok()) {
        prompts::warning(this, _tr(QStringLiteral("msg_import_err")), imported.error);
        return;
    }
    const QStringList lines = imported.lines();
    append_lines(lines);
    _imported.append(imported.entries);
    const QStringList report = import_report(imported, _lang);
    // The first line of the report is its summary level, "info"; the rest follow as "dim". first()
    // needs a list that is not empty.
    emit log(report.first(), QStringLiteral("info"));
    for (const QString& line : report.mid(1))
        emit log(line, QStringLiteral("dim"));
}

// Text and records go together, or an export could still write records whose lines are no longer
// in the box.
void InputPanel::_clear() {
    _doi_input->clear();
    _imported.clear();
}

bool InputPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _doi_input->viewport())
        return QWidget::eventFilter(watched, event);
    const auto local_files = [](const QMimeData* data) {
        QStringList paths;
        if (data != nullptr)
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
        return paths;
    };
    // Enter and move events both derive from QDropEvent, so one cast serves them. Returning true
    // keeps the text box from handling the event; a drag without local files, such as selected
    // text, falls through to the box's own handling.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!local_files(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // In a mixed drop the web addresses are left out and the local files are read in the order
        // given.
        const QStringList paths = local_files(drop->mimeData());
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            for (const QString& path : paths)
                read_reference_file(path);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The sheets let the side panel be 300 to 420 pixels wide. In some languages its rows of buttons
// need more than the 300, and then more than the panel had: the panel is given what they need,
// room for the vertical scroll bar a short window shows included, so that it never scrolls
// sideways. Installing a sheet sets its minimum back to 300, so this follows every theme change.
void InputPanel::fit_width() {
    constexpr int narrowest = 300;
    constexpr int widest = 420;
    ensurePolished(); // a later first polish would undo the minimum
    invalidate_layouts(_scroll->widget()->layout());
    const int needed = _scroll->widget()->minimumSizeHint().width() +
                       _scroll->verticalScrollBar()->sizeHint().width();
    // A need of 280 gives 300, 350 stays 350, and 500 is held at 420.
    setMinimumWidth(std::clamp(needed, narrowest, widest));
}

} // namespace vellumark
