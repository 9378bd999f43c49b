/*
 * Builds a band of fixed height with the titles on one side and three statistic cards on the
 * other, and forwards texts and numbers to them. The title labels stay empty until set_lang is
 * called, which can be repeated to change the language without rebuilding anything. The totals and
 * the outcomes are set apart, so each can change without the other.
 */
#include "window_header.h"

#include "i18n.h"
#include "stat_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vellumark {

WindowHeader::WindowHeader(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("HeaderFrame"));
    setFixedHeight(84);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    _app_title = new QLabel(this);
    // The style sheets select on object names, so renaming one here means renaming it there.
    _app_title->setObjectName(QStringLiteral("AppTitle"));
    _app_subtitle = new QLabel(this);
    _app_subtitle->setObjectName(QStringLiteral("AppSubtitle"));
    titles->addWidget(_app_title);
    titles->addWidget(_app_subtitle);
    layout->addLayout(titles);
    layout->addStretch();
    // The stretch can shrink to nothing in a narrow window; this spacing still keeps the cards off
    // the titles.
    layout->addSpacing(16);

    _stat_total = new StatCard(QStringLiteral("TOTAL"), Ink::CardTotal, this);
    _stat_success = new StatCard(QStringLiteral("SUCCESS"), Ink::CardSucceeded, this);
    _stat_failed = new StatCard(QStringLiteral("FAILED"), Ink::CardFailed, this);
    // One width for all three keeps the cards equal whatever the length of their labels.
    for (StatCard* card : {_stat_total, _stat_success, _stat_failed}) {
        card->setFixedWidth(100);
        layout->addWidget(card);
    }
}

void WindowHeader::set_lang(const QString& lang) {
    const auto key = [&lang](const char* k) {
        return t(lang, QLatin1String(k));
    };
    _app_title->setText(key("app_title"));
    _app_subtitle->setText(key("app_subtitle"));
    _stat_total->_update_label(key("stat_total"));
    _stat_success->_update_label(key("stat_success"));
    _stat_failed->_update_label(key("stat_failed"));
}

void WindowHeader::set_total(int total) {
    _stat_total->set_value(total);
}

void WindowHeader::set_outcomes(int success, int failed) {
    _stat_success->set_value(success);
    _stat_failed->set_value(failed);
}

} // namespace vellumark
