// Renders the application's own drawing as the PNG icons of the hicolor theme:
//   render_icons DIR NAME SIZE...  writes DIR/<SIZE>x<SIZE>/apps/NAME.png for every SIZE.
#include "app_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Both %1 marks take the same size, so 48 gives DIR/48x48/apps. An existing folder counts as
// success for mkpath, and a folder that cannot be made skips the drawing.
bool write_icon(const QString& theme_dir, const QString& name, int size) {
    const QString folder = QDir(theme_dir).filePath(QStringLiteral("%1x%1/apps").arg(size));
    return QDir().mkpath(folder) &&
           vellumark::render_app_icon(size).save(QDir(folder).filePath(name + ".png"), "PNG");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Qt has already taken its own options out of this list, so the positions below hold.
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: render_icons DIR NAME SIZE...\n", stderr);
        return 2;
    }
    // Sizes are checked as they are reached: "48 x" writes the 48 px icon, then ends with 2.
    for (const QString& text : args.mid(3)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "render_icons: not a size: %s\n", qPrintable(text));
            return 2;
        }
        if (!write_icon(args[1], args[2], size)) {
            std::fprintf(stderr, "render_icons: cannot write the %d px icon\n", size);
            return 1;
        }
    }
    return 0;
}
