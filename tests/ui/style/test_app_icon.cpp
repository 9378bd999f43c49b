// The drawn application icon: its sizes, its transparent corners and a picture at every size.
#include "app_icon.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>

namespace vellumark {
namespace {

TEST(AppIcon, HoldsSevenSizesFromSixteenToTwoHundredFiftySix) {
    const QList<QSize> expected{{16, 16}, {24, 24},   {32, 32},  {48, 48},
                                {64, 64}, {128, 128}, {256, 256}};
    EXPECT_EQ(get_app_icon().availableSizes(), expected);
}

TEST(AppIcon, IconPixmapsAreTheRenderedDrawing) {
    const QImage from_icon = get_app_icon().pixmap(QSize(48, 48)).toImage();
    EXPECT_EQ(from_icon.convertToFormat(QImage::Format_ARGB32_Premultiplied), render_app_icon(48));
}

// The icon draws its renderings only when one is first asked for; it answers every request as
// an icon made of the seven rendered pixmaps does, sizes between and beyond them included.
TEST(AppIcon, AnswersAsTheIconOfTheSevenRenderedPixmaps) {
    QIcon eager;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        eager.addPixmap(QPixmap::fromImage(render_app_icon(size)));
    const QIcon lazy = get_app_icon();
    for (const QSize size : {QSize(16, 16), QSize(20, 20), QSize(22, 22), QSize(40, 30),
                             QSize(100, 100), QSize(256, 256), QSize(300, 300), QSize(512, 64)}) {
        EXPECT_EQ(lazy.actualSize(size), eager.actualSize(size)) << size.width();
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
            EXPECT_EQ(lazy.pixmap(size, mode).toImage(), eager.pixmap(size, mode).toImage())
                << size.width() << "x" << size.height() << " mode " << mode;
    }
    EXPECT_TRUE(lazy.availableSizes(QIcon::Disabled).isEmpty());
}

TEST(AppIcon, CornersAreTransparentAndTheTileIsOpaque) {
    const QImage image = render_app_icon(64);
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(63, 63)), 0);
    EXPECT_EQ(qAlpha(image.pixel(32, 32)), 255);
    // Left edge of the tile, clear of the sheets; and the arrow shaft inside the badge.
    EXPECT_EQ(image.pixelColor(4, 32).name().toStdString(), "#0d1626");
    EXPECT_EQ(image.pixelColor(46, 44).name().toStdString(), "#58a6ff");
}

TEST(AppIcon, SixteenPixelsStillShowTheWholePicture) {
    // The drawing scaled by a quarter: the tile and the sheets stay dark blue, only the accent
    // strokes are bright.
    const QImage image = render_app_icon(16);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(8, 8)), 255);
    EXPECT_GT(image.pixelColor(11, 11).blue(), 0xa0); // the arrow shaft in the badge
    EXPECT_GT(image.pixelColor(6, 6).blue(), image.pixelColor(6, 10).blue() + 0x20); // text line
}

} // namespace
} // namespace vellumark
