#include "app_icon.h"

#include "deferred_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <iterator>

namespace vellumark {

namespace {

// Three stacked sheets with text lines and a download badge on a dark rounded tile.
constexpr char ICON_SVG[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <rect x="0" y="0" width="64" height="64" rx="14" ry="14" fill="#0d1626"/>
  <rect x="20" y="12" width="26" height="34" rx="3" ry="3" fill="#162240" stroke="#1a3a6e" stroke-width="1"/>
  <rect x="17" y="15" width="26" height="34" rx="3" ry="3" fill="#0f1e38" stroke="#1e3d6e" stroke-width="1"/>
  <rect x="14" y="18" width="26" height="34" rx="3" ry="3" fill="#0a1428" stroke="#2a5a9a" stroke-width="1"/>
  <line x1="19" y1="27" x2="35" y2="27" stroke="#58a6ff" stroke-width="1.6" stroke-linecap="round"/>
  <line x1="19" y1="32" x2="35" y2="32" stroke="#3d6e99" stroke-width="1.4" stroke-linecap="round"/>
  <line x1="19" y1="37" x2="29" y2="37" stroke="#3d6e99" stroke-width="1.4" stroke-linecap="round"/>
  <circle cx="46" cy="44" r="11" fill="#0d1a2e" stroke="#58a6ff" stroke-width="1.4"/>
  <polyline points="42,41 46,48 50,41" fill="none" stroke="#58a6ff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
  <line x1="46" y1="40" x2="46" y2="47" stroke="#58a6ff" stroke-width="2" stroke-linecap="round"/>
</svg>)";

constexpr int ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

QIcon rendered_icon() {
    QIcon icon;
    for (const int size : ICON_SIZES)
        icon.addPixmap(QPixmap::fromImage(render_app_icon(size)), QIcon::Normal, QIcon::Off);
    return icon;
}

// The seven renderings are drawn when a picture is first asked for: a window shown offscreen, or
// one whose desktop takes no icon, never pays for them. The sizes, and the size a picture would
// have, are known without drawing.
class AppIconEngine final : public DeferredIconEngine {
public:
    AppIconEngine()
        : DeferredIconEngine(rendered_icon) {}

    QIconEngine* clone() const override { return new AppIconEngine; }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const int size : ICON_SIZES)
                sizes.append(QSize(size, size));
        return sizes;
    }

    // The rendering a picture of `size` comes from, the smallest that covers its area, fitted
    // into it.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const qint64 wanted = qint64(size.width()) * size.height();
        int side = ICON_SIZES[std::size(ICON_SIZES) - 1];
        for (const int candidate : ICON_SIZES) {
            if (qint64(candidate) * candidate >= wanted) {
                side = candidate;
                break;
            }
        }
        QSize actual(side, side);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
};

} // namespace

QImage render_app_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QByteArray::fromRawData(ICON_SVG, sizeof(ICON_SVG) - 1));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

QIcon get_app_icon() {
    return QIcon(new AppIconEngine);
}

} // namespace vellumark
