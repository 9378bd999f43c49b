// A statistics card of the window's header: a big number above a caption.
#pragma once

#include <QFrame>
#include <QString>

QT_BEGIN_NAMESPACE
class QLabel;
QT_END_NAMESPACE

namespace vellumark {

class StatCard : public QFrame {
    Q_OBJECT

public:
    StatCard(const QString& caption, const QString& colour, QWidget* parent = nullptr);

    void set_value(int v);
    void _update_label(const QString& text);

    QLabel* num_lbl = nullptr;

private:
    void _update_accessible_name();

    QLabel* _caption = nullptr;
};

} // namespace vellumark
