// The one way the window and its dialogs ask the user something modal: message boxes and file
// choosers. Tests answer in advance (queue_answer, queue_file_name), so no test ever blocks on a
// modal dialog; every prompt shown is recorded for them to read.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace vellumark::prompts {

enum class Kind { Information, Warning, Critical, Question };

struct Shown {
    Kind kind;
    QString title;
    QString text;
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

// An empty text when the user cancels.
QString open_file_name(QWidget* parent, const QString& caption, const QString& filter);
QString save_file_name(QWidget* parent, const QString& caption, const QString& start,
                       const QString& filter);
QString existing_folder(QWidget* parent, const QString& caption, const QString& start);

// Test seam. While answers are queued, prompts are not shown: a message box takes the next
// queued button (Ok when none is queued), a file chooser the next queued name (empty when none).
void begin_test_mode();
void queue_answer(QMessageBox::StandardButton button);
void queue_file_name(const QString& path);
QList<Shown> take_shown();
QList<Chooser> take_choosers();

} // namespace vellumark::prompts
