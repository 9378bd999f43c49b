#pragma once

#include <QMainWindow>

namespace vellumark {

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace vellumark
