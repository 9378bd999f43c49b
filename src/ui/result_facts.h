// What the window says about one result beyond its status word: why a failed paper was not
// retrieved (its failure category and the reasons that decided it) and what kind of copy a saved
// PDF is (each fact with the service that said it). The results table shows them as tooltips,
// the detail panel as rows of its page.
#pragma once

#include "engine/records.h"

#include <QList>
#include <QPair>
#include <QString>

namespace vellumark {

// The category in the interface's language; empty for a success.
QString failure_label(const DownloadResult& result, const QString& lang);

// "Why it failed: CATEGORY", then "Last reasons:" and one "Source: detail" line per deciding
// attempt; empty for a success.
QString failure_tooltip(const DownloadResult& result, const QString& lang);

// One "LABEL: VALUE (from SOURCE)" line per fact (open-access status, version, licence, host
// type), "unknown" for a fact nothing said.
QString copy_tooltip(const CopyKind& copy, const QString& lang);

// The same as label and text pairs for a page: the category and its reasons for a failure, the
// four facts of the copy for a success.
QList<QPair<QString, QString>> result_facts(const DownloadResult& result, const QString& lang);

} // namespace vellumark
