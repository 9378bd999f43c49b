// A combo box that a screen reader names by its caption. Qt's own interface names a combo box
// by its current value on this desktop ("English", "Dark"), whatever its accessible name.
#pragma once

#include <QComboBox>

namespace vellumark {

class NamedComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit NamedComboBox(QWidget* parent = nullptr);
};

} // namespace vellumark
