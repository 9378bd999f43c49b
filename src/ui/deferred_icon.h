// Icons whose pictures are made the first time one is asked for. Building an icon of several
// pixmaps, by rendering them or by reading and decoding image files, is then paid by the icons
// that are drawn, not by every start.
#pragma once

#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <memory>

namespace vellumark {

// Answers as the icon that `make` returns, which it makes on the first request for a picture, a
// size or the sizes it has.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make);

    QIconEngine* clone() const override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;

private:
    const QIcon& _made();

    std::function<QIcon()> _make;
    std::unique_ptr<QIcon> _icon;
};

QIcon deferred_icon(std::function<QIcon()> make);

} // namespace vellumark
