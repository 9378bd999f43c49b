// The application's style: the desktop's own, except that the icon of a menu bar too narrow for
// its menus (the extension button) is read from its image files only when it is first drawn.
// Every menu bar asks for that icon when it is made, and reading it at once has Qt ask each image
// format plug-in whether it reads the file, which loads every plug-in at every start.
#pragma once

#include <QProxyStyle>

namespace vellumark {

class AppStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace vellumark
