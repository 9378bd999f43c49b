/*
 * Builds small modal dialogs around wrapped labels and a Close button, and runs them. The make
 * functions return a finished dialog without showing it; the show functions build one, run it
 * through prompts and free it on return. Texts are looked up when the dialog is built, so an open
 * one keeps its language.
 */
#include "info_dialogs.h"

#include "dialog_parts.h"
#include "i18n.h"
#include "prompts.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellumark {

namespace {

// The caller's unique_ptr owns the dialog even when it has a parent. Deleting it takes it off the
// parent's list of children, so the pointer has to go before the parent does.
std::unique_ptr<QDialog> modal_dialog(const QString& title, int min_width, QWidget* parent) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(min_width);
    dialog->setModal(true);
    return dialog;
}

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Appends to the end of the layout, so it is called after the content has been added. As the
// default button it also answers Enter.
void add_close_button(QDialog* dialog, QVBoxLayout* layout, const QString& lang) {
    auto* close = caption_button(t(lang, QStringLiteral("about_close")), dialog);
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

} // namespace

std::unique_ptr<QDialog> make_about_dialog(const QString& lang, QWidget* parent) {
    auto dialog = modal_dialog(t(lang, QStringLiteral("menu_about")), 400, parent);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setSpacing(14);
    layout->setContentsMargins(32, 28, 32, 24);

    // QStringLiteral takes a literal, so the macro has to expand to a quoted string.
    const QString version = t(lang, QStringLiteral("about_version"),
                              {{QStringLiteral("version"), QStringLiteral(VELLUMARK_VERSION)}});
    QLabel* description = centred(new QLabel(t(lang, QStringLiteral("about_desc")), dialog.get()));
    description->setWordWrap(true);
    QLabel* licence = centred(new QLabel(t(lang, QStringLiteral("about_license")), dialog.get()));
    licence->setWordWrap(true);

    layout->addWidget(centred(
        named_label(QStringLiteral("AppTitle"), QStringLiteral("VELLUMARK"), dialog.get())));
    layout->addWidget(centred(named_label(QStringLiteral("AppSubtitle"), version, dialog.get())));
    layout->addWidget(horizontal_line(QStringLiteral("DialogSep"), dialog.get()));
    layout->addWidget(description);
    layout->addWidget(licence);
    add_close_button(dialog.get(), layout, lang);
    return dialog;
}

std::unique_ptr<QDialog> make_text_dialog(const QString& lang, const QString& title,
                                          const QString& content, QWidget* parent) {
    auto dialog = modal_dialog(title, 480, parent);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    auto* text = new QLabel(content, dialog.get());
    text->setWordWrap(true);
    layout->addWidget(text);
    add_close_button(dialog.get(), layout, lang);
    return dialog;
}

void show_about_dialog(const QString& lang, QWidget* parent) {
    const std::unique_ptr<QDialog> about = make_about_dialog(lang, parent);
    prompts::run_dialog(*about);
}

void show_help_text(const QString& lang, const char* topic, QWidget* parent) {
    // The topic is the stem of two translation keys: "usage" gives usage_title and usage_content.
    const QString name = QLatin1String(topic);
    const std::unique_ptr<QDialog> dialog =
        make_text_dialog(lang, t(lang, name + QStringLiteral("_title")),
                         t(lang, name + QStringLiteral("_content")), parent);
    prompts::run_dialog(*dialog);
}

} // namespace vellumark
