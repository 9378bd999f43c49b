// Icons made on first use: nothing is made before a picture, a size or the list of sizes is
// asked for, the icon is made once, and every answer is the made icon's own. The application
// style defers the menu bar's extension icon that way and nothing else.
#include "app_style.h"
#include "deferred_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>

#include <memory>

namespace vellumark {
namespace {

QIcon two_sizes() {
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(size == 16 ? Qt::red : Qt::blue);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QImage painted(const QIcon& icon, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), size));
    return image;
}

TEST(DeferredIcon, MadeOnceOnTheFirstRequestAndAnswersAsTheMadeIcon) {
    int made = 0;
    const QIcon deferred = deferred_icon([&made] {
        ++made;
        return two_sizes();
    });
    const QIcon eager = two_sizes();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(deferred.availableSizes(), eager.availableSizes());
    EXPECT_EQ(made, 1);
    for (const QSize size : {QSize(16, 16), QSize(20, 20), QSize(32, 32), QSize(64, 48)}) {
        EXPECT_EQ(deferred.actualSize(size), eager.actualSize(size)) << size.width();
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
            EXPECT_EQ(deferred.pixmap(size, mode).toImage(), eager.pixmap(size, mode).toImage())
                << size.width() << " mode " << mode;
        EXPECT_EQ(painted(deferred, size), painted(eager, size)) << size.width();
    }
    EXPECT_EQ(made, 1);
}

TEST(AppStyle, TheExtensionIconIsTheBaseStylesAndOtherIconsAreUntouched) {
    AppStyle style;
    const std::unique_ptr<QStyle> base(QStyleFactory::create(style.baseStyle()->name()));
    ASSERT_TRUE(base);
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_MessageBoxWarning, QStyle::SP_ArrowUp}) {
        const QIcon own = style.standardIcon(which);
        const QIcon expected = base->standardIcon(which);
        ASSERT_FALSE(expected.pixmap(QSize(16, 16)).isNull()) << which;
        EXPECT_EQ(own.availableSizes(), expected.availableSizes()) << which;
        for (const QSize size : {QSize(8, 8), QSize(16, 16), QSize(32, 32)})
            EXPECT_EQ(own.pixmap(size).toImage(), expected.pixmap(size).toImage()) << which;
    }
}

} // namespace
} // namespace vellumark
