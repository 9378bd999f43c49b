// The short summary that ends a run's log in the window and on the CLI: successes per source,
// and failures grouped by the reason of their last built-in attempt, so that closed access and
// network trouble can be told apart at a glance.
#pragma once

#include "engine/records.h"

#include <QList>
#include <QStringList>

namespace vellumark {

// "Summary: N succeeded, M failed", then "  ✓ n × SOURCE" per source and "  ✗ n × REASON" per
// reason, each most frequent first (ties in order of first appearance). The reason is the last
// built-in attempt's source and detail ("DOAJ: no PDF"); a line that was never downloaded is
// grouped by its error up to the first ": ".
QStringList run_summary(const QList<DownloadResult>& results);

} // namespace vellumark
