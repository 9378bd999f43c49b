// A statistics card of the window's header: a big number above a caption.
#pragma once

#include "theme_colours.h"

#include <QFrame>
#include <QString>

QT_BEGIN_NAMESPACE
class QLabel;
QT_END_NAMESPACE

namespace vellumark {

class StatCard : public QFrame {
    Q_OBJECT

public:
    StatCard(const QString& caption, Ink colour, QWidget* parent = nullptr);

    void set_value(int v);
    void _update_label(const QString& text);

    QLabel* num_lbl = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    void _update_accessible_name();
    // The number's colour in the theme now installed.
    void _paint_number();
    Ink _colour;

    QLabel* _caption = nullptr;
};

} // namespace vellumark
