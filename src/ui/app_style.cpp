/*
 * Defers the lookup of the two toolbar extension icons and passes other requests straight on.
 */
#include "app_style.h"

#include "deferred_icon.h"

#include <QPointer>
#include <QWidget>

namespace vellumark {

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                             const QWidget* widget) const {
    const bool extension =
        icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton;
    if (!extension || option)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The lambda can run after the style or the widget is destroyed: the guarded pointers then
    // read null, and a lost style gives an empty icon.
    const QPointer<QStyle> base(baseStyle());
    const QPointer<const QWidget> target(widget);
    return deferred_icon([base, icon, target] {
        return base ? base->standardIcon(icon, nullptr, target) : QIcon();
    });
}

} // namespace vellumark
