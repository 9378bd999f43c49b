/*
 * Shows a number above its caption and keeps two things derived from them up to date. The
 * accessible name is put together from the texts of both labels, so each method that changes one
 * of them renews it. The number's colour is looked up again when the style changes.
 */
#include "stat_card.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace vellumark {

StatCard::StatCard(const QString& caption, Ink colour, QWidget* parent)
    : QFrame(parent)
    , _colour(colour) {
    setObjectName(QStringLiteral("StatCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    num_lbl = new QLabel(QStringLiteral("0"), this);
    num_lbl->setObjectName(QStringLiteral("StatNum"));
    num_lbl->setAlignment(Qt::AlignCenter);
    _paint_number();
    _caption = new QLabel(caption, this);
    _caption->setObjectName(QStringLiteral("StatLabel"));
    _caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(num_lbl);
    layout->addWidget(_caption);
    // A screen reader reads the card as one item: "TOTAL: 12".
    setFocusPolicy(Qt::TabFocus);
    // Reads both labels, so it can run only once they exist.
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

// The label's own sheet holds a fixed colour, which a new application sheet would not replace.
void StatCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        _paint_number();
}

void StatCard::_paint_number() {
    const QString sheet = QStringLiteral("color: %1;").arg(ink(_colour).name());
    // Setting a sheet makes Qt restyle the label, so an unchanged colour is left alone.
    if (num_lbl->styleSheet() != sheet)
        num_lbl->setStyleSheet(sheet);
}

void StatCard::_update_accessible_name() {
    setAccessibleName(_caption->text() + QStringLiteral(": ") + num_lbl->text());
}

} // namespace vellumark
