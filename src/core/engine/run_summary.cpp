/*
 * Turns a run's results into the lines that close its log. One pass puts each result into one of
 * two tallies, successes by source and failures by category text; the head line with the totals
 * then goes before the lines of both. A tally counts in arrival order and sorts only when its
 * lines are asked for.
 */
#include "engine/run_summary.h"

#include "engine/failure_category.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vellumark {

namespace {

// Counts in order of first appearance.
class Tally {
public:
    void add(const QString& key) {
        const auto it = std::find_if(_counts.begin(), _counts.end(),
                                     [&](const auto& entry) { return entry.first == key; });
        if (it == _counts.end())
            _counts.emplace_back(key, 1);
        else
            ++it->second;
    }

    // "  MARK n × KEY", most frequent first.
    QStringList lines(const QString& mark) const {
        // Sorting a copy leaves _counts in first-appearance order, which the stable sort keeps
        // among ties: A 1, B 3, C 1 come out as B, A, C.
        std::vector<std::pair<QString, int>> sorted = _counts;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList out;
        // The key is filled in last, so a %1 inside it is not taken for a placeholder.
        for (const auto& [key, count] : sorted)
            out << QStringLiteral("  %1 %2 × %3").arg(mark).arg(count).arg(key);
        return out;
    }

private:
    std::vector<std::pair<QString, int>> _counts;
};

} // namespace

QStringList run_summary(const QList<DownloadResult>& results, std::optional<int> not_started) {
    Tally sources;
    Tally failures;
    int succeeded = 0;
    for (const DownloadResult& result : results) {
        if (result.success) {
            ++succeeded;
            sources.add(result.source);
        } else {
            failures.add(failure_text(*failure_category(result)));
        }
    }
    const qsizetype failed = results.size() - succeeded;
    // The presence of not_started decides, not its value: 0 still gives the Stopped line.
    const QString head =
        not_started ? QStringLiteral("Stopped: %1 succeeded, %2 failed, %3 not started")
                          .arg(succeeded)
                          .arg(failed)
                          .arg(*not_started)
                    : QStringLiteral("Summary: %1 succeeded, %2 failed").arg(succeeded).arg(failed);
    return QStringList{head} + sources.lines(QStringLiteral("✓")) +
           failures.lines(QStringLiteral("✗"));
}

} // namespace vellumark
