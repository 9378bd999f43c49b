// The one way the window and its dialogs ask the user something modal or hand something to the
// desktop: message boxes, file choosers, modal dialogs, context menus and the desktop's handlers
// for files, folders and web pages. Tests answer in advance (queue_answer, queue_file_name,
// queue_dialog, queue_menu_choice),
// so no test ever blocks on a modal dialog or starts another program; every prompt shown and
// every address opened is recorded for them to read.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

QT_BEGIN_NAMESPACE
class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;
QT_END_NAMESPACE

namespace vellumark::prompts {

enum class Kind { Information, Warning, Critical, Question };

struct Shown {
    Kind kind;
    QString title;
    QString text;
    Qt::TextFormat format; // as the box shows its text
};

// A file or folder chooser as it was asked for.
struct Chooser {
    QString caption;
    QString start;
    QString filter; // empty for a folder chooser
};

void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
// Yes or No; No is the default button.
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text);

// One line of a context menu as it was offered; a separator has an empty text.
struct MenuEntry {
    QString text;
    bool enabled = false;
    bool separator = false;
};

// An empty text when the user cancels.
// start: the folder the chooser opens in; empty for the working one.
QString open_file_name(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& start = {});
QString save_file_name(QWidget* parent, const QString& caption, const QString& start,
                       const QString& filter);
QString existing_folder(QWidget* parent, const QString& caption, const QString& start);

// Runs the dialog modally in its own event loop; QDialog::Accepted or QDialog::Rejected.
int run_dialog(QDialog& dialog);

// Opens the menu at a global position and waits for a choice. The chosen entry has been
// triggered when this returns it; nullptr when nothing was chosen.
QAction* popup_menu(QMenu& menu, const QPoint& global_pos);

// Hands a file, folder or web address to the desktop's default handler. What the handler cannot
// open is left to it; false when no handler took the address.
bool open_url(const QUrl& url);
// What the window says when that fails, in the language: the file or folder, or the address.
QString could_not_open(const QString& lang, const QUrl& url);

// Test seam. While answers are queued, prompts are not shown: a message box takes the next
// queued button (Ok when none is queued), a file chooser the next queued name (empty when none),
// a context menu the entry of the next queued text (nothing when none is queued or that entry is
// disabled).
void begin_test_mode();
void queue_answer(QMessageBox::StandardButton button);
void queue_file_name(const QString& path);
// What the user does in the next modal dialog, on the dialog shown: a dialog left open by it is
// closed as rejected, and one run with nothing queued is rejected at once.
void queue_dialog(std::function<void(QDialog&)> user);
void queue_menu_choice(const QString& entry_text);
// The next hand-off to the desktop is refused (recorded all the same).
void queue_open_failure();
// Addresses handed to the desktop, which in test mode opens nothing.
QList<QUrl> take_opened();
QList<Shown> take_shown();
QList<Chooser> take_choosers();
QList<QList<MenuEntry>> take_menus();

} // namespace vellumark::prompts
