// The desktop application: one main window over the core. It takes no command-line options;
// the arguments go to Qt alone.
#include "app_icon.h"
#include "main_window.h"
#include "net/session.h"
#include "style.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    vellumark::init_http();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumark"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Vellumark"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VELLUMARK_APP_ID));
    app.setStyleSheet(vellumark::STYLE_DARK());
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QApplication::setWindowIcon(vellumark::get_app_icon());
    vellumark::MainWindow window;
    window.show();
    return QApplication::exec();
}
