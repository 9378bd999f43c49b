/*
 * Loads the two style sheets from the resources, reduces a theme setting to "dark" or "light", and
 * installs the matching sheet on the application. The installed sheet is itself the record of the
 * current theme.
 */
#include "style.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

namespace vellumark {

namespace {

constexpr int SYSTEM_LIGHTNESS_THRESHOLD = 128;

QString read_sheet(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Read at the first call and then kept for the life of the program.
const QString& STYLE_DARK() {
    static const QString sheet = read_sheet(QStringLiteral(":/styles/dark.qss"));
    return sheet;
}

const QString& STYLE_LIGHT() {
    static const QString sheet = read_sheet(QStringLiteral(":/styles/light.qss"));
    return sheet;
}

QString effective_theme(const QString& theme) {
    if (theme == QLatin1String("light"))
        return theme;
    if (theme == QLatin1String("system")) {
        // A window colour of lightness 127 gives "dark", 128 gives "light".
        const int lightness = QApplication::palette().color(QPalette::Window).lightness();
        return lightness < SYSTEM_LIGHTNESS_THRESHOLD ? QStringLiteral("dark")
                                                      : QStringLiteral("light");
    }
    // Unknown settings end up here too.
    return QStringLiteral("dark");
}

void install_theme_sheet(const QString& effective) {
    const QString& sheet = effective == QLatin1String("light") ? STYLE_LIGHT() : STYLE_DARK();
    // Setting the application's sheet restyles every widget, so a repeat is skipped.
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);
}

QString installed_theme() {
    return qApp->styleSheet() == STYLE_LIGHT() ? QStringLiteral("light") : QStringLiteral("dark");
}

} // namespace vellumark
