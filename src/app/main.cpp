// The desktop application: one main window over the core. It takes no command-line options;
// the arguments go to Qt alone.
#include "application.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vellumark::prepare_application();
    vellumark::MainWindow window;
    window.show();
    return QApplication::exec();
}
