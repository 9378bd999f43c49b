#include "deferred_icon.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

namespace vellumark {

DeferredIconEngine::DeferredIconEngine(std::function<QIcon()> make)
    : _make(std::move(make)) {}

QIconEngine* DeferredIconEngine::clone() const {
    return new DeferredIconEngine(_make);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return _made().availableSizes(mode, state);
}

// The picture for `size` is fitted into it, so its size is the icon's actual size there.
QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return pixmap(size, mode, state).size();
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return _made().pixmap(size, 1.0, mode, state);
}

// In device pixels, as the engines of icons are asked: the made icon takes the size in its own
// units at that scale.
QPixmap DeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                         qreal scale) {
    return scale > 1.0 ? _made().pixmap(size / scale, scale, mode, state)
                       : pixmap(size, mode, state);
}

// As an icon of pixmaps paints: the picture for the rectangle in device pixels, drawn into it.
void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                               QIcon::State state) {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

const QIcon& DeferredIconEngine::_made() {
    if (!_icon)
        _icon = std::make_unique<QIcon>(_make());
    return *_icon;
}

QIcon deferred_icon(std::function<QIcon()> make) {
    return QIcon(new DeferredIconEngine(std::move(make)));
}

} // namespace vellumark
