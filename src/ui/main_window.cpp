#include "main_window.h"

namespace vellumark {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {}

} // namespace vellumark
