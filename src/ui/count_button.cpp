#include "count_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace vellumark {

namespace {

QString count_text(qsizetype count) {
    return QStringLiteral("  (%1)").arg(count);
}

} // namespace

CountButton::CountButton(QWidget* parent)
    : QPushButton(parent) {
    // Its caption's length never widens the panel: the button takes the width it is given.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CountButton::set_caption(const QString& caption, qsizetype count) {
    _caption = caption;
    _count = count;
    const QString whole = caption + count_text(count);
    setText(whole);
    setToolTip(whole);
    setAccessibleName(whole);
}

QString CountButton::shown_text() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    const QString count = count_text(_count);
    const int caption_room = std::max(0, room - fontMetrics().horizontalAdvance(count));
    return fontMetrics().elidedText(_caption, Qt::ElideRight, caption_room) + count;
}

// Drawn as the style draws a button, with the text that fits; changing the text itself while
// the layout sizes the button would make the layout start over.
void CountButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown_text();
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace vellumark
