// The identity of a results row: given once, never to another row, never 0.
#pragma once

#include <QtGlobal>

namespace vellumark {

using RowId = quint64;

} // namespace vellumark
