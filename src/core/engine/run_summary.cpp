#include "engine/run_summary.h"

#include "engine/paper_downloader.h"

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
        std::vector<std::pair<QString, int>> sorted = _counts;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList out;
        for (const auto& [key, count] : sorted)
            out << QStringLiteral("  %1 %2 × %3").arg(mark).arg(count).arg(key);
        return out;
    }

private:
    std::vector<std::pair<QString, int>> _counts;
};

QString failure_reason(const DownloadResult& result) {
    if (result.attempts.isEmpty())
        return result.error.section(QStringLiteral(": "), 0, 0);
    const qsizetype last = std::min(result.attempts.size(), PaperDownloader::BUILTIN_SOURCES) - 1;
    const SourceAttempt& attempt = result.attempts[last];
    return attempt.source + QStringLiteral(": ") + attempt.detail;
}

} // namespace

QStringList run_summary(const QList<DownloadResult>& results) {
    Tally sources;
    Tally reasons;
    int succeeded = 0;
    for (const DownloadResult& result : results) {
        if (result.success) {
            ++succeeded;
            sources.add(result.source);
        } else {
            reasons.add(failure_reason(result));
        }
    }
    return QStringList{QStringLiteral("Summary: %1 succeeded, %2 failed")
                           .arg(succeeded)
                           .arg(results.size() - succeeded)} +
           sources.lines(QStringLiteral("✓")) + reasons.lines(QStringLiteral("✗"));
}

} // namespace vellumark
