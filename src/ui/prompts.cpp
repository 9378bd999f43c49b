/*
 * Modal questions and desktop hand-offs go through free functions that look at one shared
 * TestState first. With its flag off they run the real Qt dialog, menu or desktop service; with it
 * on they record the request, take the next queued reply and return without waiting for a user.
 * The message boxes meet in ask, the choosers in next_file_name and the menu in choose. A test
 * calls begin_test_mode first, queues its replies, runs the code under test and then collects the
 * records with the take functions.
 */
#include "prompts.h"

#include "i18n.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QList>
#include <QMenu>

namespace vellumark::prompts {

namespace {

struct TestState {
    // This flag alone switches from real prompts to recorded ones; an empty queue does not bring
    // the real dialog back but gives a default reply.
    bool active = false;
    QList<QMessageBox::StandardButton> answers;
    QStringList file_names;
    QStringList menu_choices;
    QList<Shown> shown;
    QList<Chooser> choosers;
    QList<std::function<void(QDialog&)>> dialog_users;
    QList<QUrl> opened;
    int open_failures = 0; // hand-offs still to be refused
    QList<QList<MenuEntry>> menus;
};

TestState& test_state() {
    static TestState state;
    return state;
}

QMessageBox::Icon icon_of(Kind kind) {
    switch (kind) {
    case Kind::Information:
        return QMessageBox::Information;
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Critical:
        return QMessageBox::Critical;
    case Kind::Question:
        break;
    }
    return QMessageBox::Question;
}

QMessageBox::StandardButton ask(QWidget* parent, Kind kind, const QString& title,
                                const QString& text) {
    const bool question = kind == Kind::Question;
    QMessageBox box(icon_of(kind), title, text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    // Enter presses the default button, so a question confirmed without reading is declined.
    if (question)
        box.setDefaultButton(QMessageBox::No);
    // Messages carry names and errors from packages, files and answers: markup in them is text.
    box.setTextFormat(Qt::PlainText);
    TestState& state = test_state();
    if (state.active) {
        // The format is read back from the box itself, so a test sees what the real box would have
        // used.
        state.shown.append({kind, title, text, box.textFormat()});
        // Without a queued button a question counts as declined and the other kinds as
        // acknowledged.
        if (state.answers.isEmpty())
            return question ? QMessageBox::No : QMessageBox::Ok;
        return state.answers.takeFirst();
    }
    return QMessageBox::StandardButton(box.exec());
}

QString next_file_name(const Chooser& asked) {
    TestState& state = test_state();
    state.choosers.append(asked);
    // An empty name is also what a cancelled chooser returns, so a test that queued nothing takes
    // the caller's cancel path.
    return state.file_names.isEmpty() ? QString() : state.file_names.takeFirst();
}

QList<MenuEntry> entries_of(const QMenu& menu) {
    QList<MenuEntry> entries;
    for (const QAction* action : menu.actions())
        entries.append({action->isSeparator() ? QString() : action->text(), action->isEnabled(),
                        action->isSeparator()});
    return entries;
}

// The queued choice among the menu's entries, triggered as a click would; a disabled entry
// cannot be chosen.
QAction* choose(QMenu& menu) {
    TestState& state = test_state();
    // Recorded before anything is triggered, so the entries appear as offered even if the action
    // changes the menu.
    state.menus.append(entries_of(menu));
    if (state.menu_choices.isEmpty())
        return nullptr;
    const QString wanted = state.menu_choices.takeFirst();
    for (QAction* action : menu.actions()) {
        // The queued text must equal the entry's whole text, including any & that marks its
        // shortcut letter; the first enabled match wins.
        if (action->isSeparator() || action->text() != wanted || !action->isEnabled())
            continue;
        action->trigger();
        return action;
    }
    return nullptr;
}

} // namespace

void information(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, Kind::Information, title, text);
}

void warning(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, Kind::Warning, title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text) {
    ask(parent, Kind::Critical, title, text);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text) {
    return ask(parent, Kind::Question, title, text);
}

QString open_file_name(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& start) {
    // Filter comes before start in this function's parameters but after it in Chooser; all are
    // strings, so a swap would still compile.
    if (test_state().active)
        return next_file_name({caption, start, filter});
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString save_file_name(QWidget* parent, const QString& caption, const QString& start,
                       const QString& filter) {
    if (test_state().active)
        return next_file_name({caption, start, filter});
    return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

QString existing_folder(QWidget* parent, const QString& caption, const QString& start) {
    if (test_state().active)
        return next_file_name({caption, start, {}});
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

int run_dialog(QDialog& dialog) {
    TestState& state = test_state();
    if (!state.active)
        return dialog.exec();
    // A dialog object may be run again, so a result left from an earlier run is cleared before the
    // queued step acts.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    // The step leaves the queue before it is called, so a dialog it opens in turn takes the
    // following one.
    if (!state.dialog_users.isEmpty())
        state.dialog_users.takeFirst()(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

bool open_url(const QUrl& url) {
    TestState& state = test_state();
    if (!state.active)
        return QDesktopServices::openUrl(url);
    state.opened.append(url);
    if (state.open_failures == 0)
        return true;
    // Each queued failure refuses one address: with two queued, the first two calls return false
    // and the third returns true.
    --state.open_failures;
    return false;
}

QString could_not_open(const QString& lang, const QUrl& url) {
    return t(lang, QStringLiteral("status_open_failed"),
             {{QStringLiteral("target"), url.isLocalFile() ? url.toLocalFile() : url.toString()}});
}

QAction* popup_menu(QMenu& menu, const QPoint& global_pos) {
    if (test_state().active)
        return choose(menu);
    return menu.exec(global_pos);
}

void begin_test_mode() {
    // Starts from an empty state, so replies queued before this call are lost; queue them after
    // it.
    test_state() = TestState{};
    test_state().active = true;
}

void queue_answer(QMessageBox::StandardButton button) {
    test_state().answers.append(button);
}

void queue_file_name(const QString& path) {
    test_state().file_names.append(path);
}

void queue_menu_choice(const QString& entry_text) {
    test_state().menu_choices.append(entry_text);
}

QList<Shown> take_shown() {
    // Hands over the records and leaves an empty list, so the next call returns only what came
    // since.
    return std::exchange(test_state().shown, {});
}

QList<Chooser> take_choosers() {
    return std::exchange(test_state().choosers, {});
}

void queue_dialog(std::function<void(QDialog&)> user) {
    test_state().dialog_users.append(std::move(user));
}

void queue_open_failure() {
    ++test_state().open_failures;
}

QList<QUrl> take_opened() {
    return std::exchange(test_state().opened, {});
}

QList<QList<MenuEntry>> take_menus() {
    return std::exchange(test_state().menus, {});
}

} // namespace vellumark::prompts
