// The band at the top of the window: the application's name and subtitle, and the cards with
// the number of rows, successes and failures.
#pragma once

#include <QFrame>
#include <QString>

QT_BEGIN_NAMESPACE
class QLabel;
QT_END_NAMESPACE

namespace vellumark {

class StatCard;

class WindowHeader : public QFrame {
    Q_OBJECT

public:
    explicit WindowHeader(QWidget* parent = nullptr);

    void set_lang(const QString& lang);
    void set_total(int total);
    void set_outcomes(int success, int failed);

private:
    QLabel* _app_title = nullptr;
    QLabel* _app_subtitle = nullptr;
    StatCard* _stat_total = nullptr;
    StatCard* _stat_success = nullptr;
    StatCard* _stat_failed = nullptr;
};

} // namespace vellumark
