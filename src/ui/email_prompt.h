// The one question for a contact address, put at the first run started without one: what the
// address is for, a field for it, "Not now" and OK.
#pragma once

#include "config.h"

#include <QDialog>
#include <QString>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QPushButton;
class QWidget;
QT_END_NAMESPACE

namespace vellumark {

class EmailDialog : public QDialog {
    Q_OBJECT

public:
    EmailDialog(const QString& lang, QWidget* parent = nullptr);

    // The address as entered, trimmed; OK can be pressed only while it is one of the user's own.
    QString email() const;

private:
    QLineEdit* _field = nullptr;
    QPushButton* _ok = nullptr;
};

// Asks when no address of the user's own is set and the question was not put before. Records in
// the settings that it was put and, when the user confirmed one, the address. True when the
// settings changed, so that the caller saves them.
bool ask_email_once(Settings& settings, const QString& lang, QWidget* parent);

} // namespace vellumark
