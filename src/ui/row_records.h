// What names a results row to the parts that work on it: the row's identity, given once, never
// to another row and never 0, and the lines and titles sent out for a row.
#pragma once

#include <QString>
#include <QtGlobal>

namespace vellumark {

using RowId = quint64;

// A line sent again, and the row it is shown in.
struct RetryLine {
    QString text;
    RowId row = 0;
};

// How a run ended, counted as its summary counts: a stopped run says how many of its lines it
// never started.
struct RunEnd {
    int succeeded = 0;
    int failed = 0;
    int not_started = 0;
    bool stopped = false;
};

// A title to translate and the row it belongs to.
struct TitleToTranslate {
    RowId row = 0;
    QString title;
};

} // namespace vellumark
