/*
 * Puts a modal question for a contact address and writes the outcome into the settings. The dialog
 * tests the field at each change to enable OK, and ask_email_once applies the same test again
 * before it stores the address.
 */
#include "email_prompt.h"

#include "dialog_parts.h"
#include "i18n.h"
#include "prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellumark {

EmailDialog::EmailDialog(const QString& lang, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(t(lang, QStringLiteral("email_ask_title")));
    setModal(true);
    setMinimumWidth(440);

    auto* explanation = new QLabel(t(lang, QStringLiteral("email_ask_text")), this);
    explanation->setWordWrap(true);
    const QString caption = t(lang, QStringLiteral("email_ask_field"));
    QLabel* label = named_label(QStringLiteral("SectionLabel"), caption, this);
    _field = new QLineEdit(this);
    _field->setPlaceholderText(QStringLiteral("name@example.org"));
    _field->setAccessibleName(caption);
    label->setBuddy(_field);

    auto* not_now = caption_button(t(lang, QStringLiteral("email_ask_not_now")), this);
    // Push buttons in a dialog are auto-default and take the Enter key while focused; switched off
    // here, Enter stays with OK.
    not_now->setAutoDefault(false);
    _ok = caption_button(t(lang, QStringLiteral("btn_ok")), this);
    _ok->setObjectName(QStringLiteral("PrimaryBtn"));
    _ok->setDefault(true);
    // The field starts empty and textChanged comes with a change, so the first state has to be set
    // by hand.
    _ok->setEnabled(false);
    connect(not_now, &QPushButton::clicked, this, &QDialog::reject);
    connect(_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(_field, &QLineEdit::textChanged, this,
            [this] { _ok->setEnabled(config::is_own_contact(email())); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(not_now);
    buttons->addWidget(_ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(explanation);
    layout->addSpacing(4);
    layout->addWidget(label);
    layout->addWidget(_field);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

QString EmailDialog::email() const {
    return _field->text().trimmed();
}

bool ask_email_once(Settings& settings, const QString& lang, QWidget* parent) {
    const SettingsView view(settings);
    if (view.has_own_email() || view.email_asked())
        return false;
    EmailDialog dialog(lang, parent);
    const bool confirmed = prompts::run_dialog(dialog) == QDialog::Accepted;
    // Set after a refusal as well, so the question is not put again. This alone changes the
    // settings, hence the true below even when no address was stored.
    settings["email_asked"] = true;
    if (confirmed && config::is_own_contact(dialog.email()))
        settings["email"] = dialog.email().toStdString();
    return true;
}

} // namespace vellumark
