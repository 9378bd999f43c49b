// The colours the code itself draws text in (the sheets hold the rest), named by what they mean,
// with a value for each theme. Each keeps its hue in both themes and is readable on the surface
// it is drawn on.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace vellumark {

enum class Ink {
    Pending,
    Downloading,
    Succeeded,
    Failed,
    Source,
    Title,
    RetryAll,
    RetryOne,
    LogInfo,
    LogDim,
    LogSuccess,
    LogError,
    LogWarn,
    CardTotal,
    CardSucceeded,
    CardFailed,
    DetailAuthors,
    DetailJournal,
    DetailYear,
    DetailPlain,
    DetailHint,
    DetailError,
    DetailCount,
    DetailUntitled,
    DetailLocalNote,
    PluginEnabled,
    PluginDisabled,
    PluginHint,
    DialogError,
};

// What a colour is drawn on: the window, the results table (either row colour), the log, a
// statistic card or the detail page.
enum class Surface { Window, Table, Log, Card, Page };

struct InkValue {
    Ink ink;
    Surface surface;
    const char* dark;
    const char* light;
    // Bold text of 14 pt and more, which needs less contrast.
    bool large = false;
};

const QList<InkValue>& INK_VALUES();

// The colour in the given effective theme ("light", or anything else for dark).
QColor ink(Ink which, const QString& theme);
// The colour in the theme whose sheet is installed.
QColor ink(Ink which);

} // namespace vellumark
