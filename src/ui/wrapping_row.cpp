/*
 * Lays items out in rows that break when the width is used up, each row set against the trailing
 * edge. One routine does both the measuring and the placing, so the height reported for a width
 * matches the rows later placed in it. Empty items, such as hidden widgets, take neither room nor
 * spacing.
 */
#include "wrapping_row.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace vellumark {

WrappingRow::WrappingRow(int spacing) {
    setSpacing(spacing);
    // The arrangement uses the whole rectangle and does not subtract margins, so they have to stay
    // zero.
    setContentsMargins(0, 0, 0, 0);
}

WrappingRow::~WrappingRow() {
    // Deletes the items still held; one handed out by takeAt belongs to its caller.
    qDeleteAll(_items);
}

void WrappingRow::addItem(QLayoutItem* item) {
    _items.append(item);
}

QLayoutItem* WrappingRow::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int WrappingRow::heightForWidth(int width) const {
    // A dry run: only the width matters, and no item is moved.
    return _arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRow::sizeHint() const {
    QSize size;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        size.rwidth() += (size.width() > 0 ? spacing() : 0) + hint.width();
        size.setHeight(std::max(size.height(), hint.height()));
    }
    return size;
}

QSize WrappingRow::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    return size;
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int WrappingRow::_arrange(const QRect& rect, bool place) const {
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    int top = rect.top();
    qsizetype first = 0; // of the row being filled
    while (first < _items.size()) {
        // As many items as the width holds, one at the least.
        int width = 0;
        int height = 0;
        qsizetype end = first;
        for (; end < _items.size(); ++end) {
            if (_items[end]->isEmpty())
                continue;
            const QSize hint = _items[end]->sizeHint();
            const int wider = width + (width > 0 ? spacing() : 0) + hint.width();
            // An item wider than the whole row is still accepted as the first one, so every pass
            // moves forward and the outer loop ends.
            if (width > 0 && wider > rect.width())
                break;
            width = wider;
            height = std::max(height, hint.height());
        }
        if (place) {
            // right() is the last column inside, hence the + 1. In a rectangle from 0 of width
            // 300, items of 100 and 80 with spacing 10 take 190, so the first starts at 110 and
            // the second at 220.
            int x = rect.right() + 1 - std::min(width, rect.width());
            for (qsizetype i = first; i < end; ++i) {
                if (_items[i]->isEmpty())
                    continue;
                const QSize hint = _items[i]->sizeHint();
                const QRect logical(x, top, std::min(hint.width(), rect.width()), height);
                // Positions are worked out left to right and mirrored within rect for a
                // right-to-left language.
                _items[i]->setGeometry(QStyle::visualRect(direction, rect, logical));
                x += hint.width() + spacing();
            }
        }
        // A pass that met only empty items has no height and must not add a gap.
        if (height > 0)
            top += height + spacing();
        first = end;
    }
    // Takes off the spacing added after the last row; with no visible row that would go below
    // zero, hence the bound.
    return std::max(0, top - rect.top() - spacing());
}

} // namespace vellumark
