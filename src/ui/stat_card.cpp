#include "stat_card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vellumark {

StatCard::StatCard(const QString& caption, const QString& colour, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("StatCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    num_lbl = new QLabel(QStringLiteral("0"), this);
    num_lbl->setObjectName(QStringLiteral("StatNum"));
    num_lbl->setAlignment(Qt::AlignCenter);
    num_lbl->setStyleSheet(QStringLiteral("color: ") + colour + QLatin1Char(';'));
    _caption = new QLabel(caption, this);
    _caption->setObjectName(QStringLiteral("StatLabel"));
    _caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(num_lbl);
    layout->addWidget(_caption);
    // A screen reader reads the card as one item: "TOTAL: 12".
    setFocusPolicy(Qt::TabFocus);
    _update_accessible_name();
}

void StatCard::set_value(int v) {
    num_lbl->setText(QString::number(v));
    _update_accessible_name();
}

void StatCard::_update_label(const QString& text) {
    _caption->setText(text);
    _update_accessible_name();
}

void StatCard::_update_accessible_name() {
    setAccessibleName(_caption->text() + QStringLiteral(": ") + num_lbl->text());
}

} // namespace vellumark
