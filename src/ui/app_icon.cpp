#include "app_icon.h"

namespace vellumark {

QIcon get_app_icon() { return QIcon(); }

} // namespace vellumark
