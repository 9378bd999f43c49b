/*
 * Fills in application-wide Qt settings in one pass; the style sheet is set through qApp, so the
 * application object must already exist.
 */
#include "application.h"

#include "app_icon.h"
#include "app_style.h"
#include "style.h"

#include <QApplication>
#include <QFont>

namespace vellumark {

void prepare_application() {
    QApplication::setApplicationName(QStringLiteral("Vellumark"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Vellumark"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VELLUMARK_APP_ID));
    // QApplication takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new AppStyle);
    qApp->setStyleSheet(STYLE_DARK());
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QApplication::setWindowIcon(get_app_icon());
}

} // namespace vellumark
