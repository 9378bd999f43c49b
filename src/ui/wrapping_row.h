// A row of widgets set against its trailing edge (the right, or the left in a right-to-left
// language) that goes on to further rows when the width cannot hold them all: a row of buttons
// whose texts are long in some languages then keeps every text whole.
#pragma once

#include <QLayout>
#include <QList>

namespace vellumark {

class WrappingRow : public QLayout {
public:
    explicit WrappingRow(int spacing);
    ~WrappingRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One row of every item at its preferred size.
    QSize sizeHint() const override;
    // The widest item: anything wider goes on to another row.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in rect (placing them when asked to) and returns the height they take.
    int _arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> _items;
};

} // namespace vellumark
