#include "style.h"

#include <QFile>

namespace vellumark {

namespace {

QString read_sheet(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

const QString& STYLE_DARK() {
    static const QString sheet = read_sheet(QStringLiteral(":/styles/dark.qss"));
    return sheet;
}

const QString& STYLE_LIGHT() {
    static const QString sheet = read_sheet(QStringLiteral(":/styles/light.qss"));
    return sheet;
}

} // namespace vellumark
