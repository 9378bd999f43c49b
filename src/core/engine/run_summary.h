// The short summary that ends a run's log in the window and on the CLI: successes per source,
// and failures per category (engine/failure_category.h), so that closed access, copies that could
// not be fetched and network trouble can be told apart at a glance.
#pragma once

#include "engine/records.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace vellumark {

// "Summary: N succeeded, M failed", then "  ✓ n × SOURCE" per source and "  ✗ n × CATEGORY" per
// failure category ("no open-access copy known"), each most frequent first (ties in order of
// first appearance). A stopped run with lines never started begins "Stopped: N succeeded, M
// failed, K not started" instead.
QStringList run_summary(const QList<DownloadResult>& results,
                        std::optional<int> not_started = std::nullopt);

} // namespace vellumark
