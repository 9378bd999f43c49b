// A push button whose caption ends in a count: in too little width the caption is cut with an
// ellipsis and the count stays whole; the whole text stays its text, tooltip and accessible
// name.
#pragma once

#include <QPushButton>
#include <QString>

namespace vellumark {

class CountButton : public QPushButton {
    Q_OBJECT

public:
    explicit CountButton(QWidget* parent = nullptr);

    void set_caption(const QString& caption, qsizetype count);
    // What the button shows in its width now.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _caption;
    qsizetype _count = 0;
};

} // namespace vellumark
