// The application and window icon, drawn from a small vector picture held in memory.
#pragma once

#include <QIcon>
#include <QImage>

namespace vellumark {

// A new icon with the picture rendered at 16, 24, 32, 48, 64, 128 and 256 pixels, drawn the
// first time one of them is needed.
QIcon get_app_icon();

// The picture scaled to a square of `size` pixels, transparent outside the tile.
QImage render_app_icon(int size);

} // namespace vellumark
