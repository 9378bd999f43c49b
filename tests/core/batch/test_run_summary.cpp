// The summary that ends a run: successes per source, failures per category, most frequent first.
#include "engine/paper_downloader.h"
#include "engine/run_summary.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace vellumark;

namespace {

DownloadResult success(const char* source) {
    DownloadResult r;
    r.success = true;
    r.source = QString::fromLatin1(source);
    return r;
}

// A failure whose built-in chain ended with `last_detail` from DOAJ; plug-in attempts follow.
DownloadResult failure(const char* last_detail, QStringList plugin_details = {}) {
    DownloadResult r;
    r.error = QStringLiteral("All sources exhausted");
    for (qsizetype i = 0; i < PaperDownloader::BUILTIN_SOURCES - 1; ++i)
        r.attempts << SourceAttempt{QStringLiteral("Source %1").arg(i), QStringLiteral("FAIL"),
                                    QStringLiteral("not open access")};
    r.attempts << SourceAttempt{QStringLiteral("DOAJ"), QStringLiteral("FAIL"),
                                QString::fromLatin1(last_detail)};
    for (const QString& detail : plugin_details)
        r.attempts << SourceAttempt{QStringLiteral("Plug-in"), QStringLiteral("ERROR"), detail};
    return r;
}

DownloadResult unresolved(const char* line) {
    DownloadResult r;
    r.doi = QString::fromLatin1(line);
    r.error = QStringLiteral("Title not found in CrossRef: ") + r.doi;
    return r;
}

TEST(RunSummary, CountsSuccessesPerSourceAndFailuresPerCategory) {
    const QList<DownloadResult> results = {
        success("arXiv"),
        failure("no PDF"),
        success("Unpaywall"),
        failure("Couldn't connect to server"),
        success("Existing file"),
        unresolved("Some title"),
        success("Unpaywall"),
        failure("PDF link unreachable", {"plug-in broke"}),
        unresolved("Another title"),
        failure("no PDF"),
        failure("indexed but no PDF"),
        failure("no PDF", {"plug-in broke", "again"}),
    };
    EXPECT_EQ(run_summary(results),
              QStringList({"Summary: 4 succeeded, 8 failed", "  ✓ 2 × Unpaywall", "  ✓ 1 × arXiv",
                           "  ✓ 1 × Existing file", "  ✗ 3 × no open-access copy known",
                           "  ✗ 2 × services refused or unreachable", "  ✗ 2 × title not found",
                           "  ✗ 1 × open-access copy not retrievable"}));
}

TEST(RunSummary, AStoppedRunNamesTheLinesNeverStarted) {
    EXPECT_EQ(run_summary({success("arXiv"), failure("no PDF")}, 3),
              QStringList({"Stopped: 1 succeeded, 1 failed, 3 not started", "  ✓ 1 × arXiv",
                           "  ✗ 1 × no open-access copy known"}));
}

TEST(RunSummary, AnEmptyRunSaysSo) {
    EXPECT_EQ(run_summary({}), QStringList({"Summary: 0 succeeded, 0 failed"}));
}

TEST(RunSummary, TheBuiltInSourcesAreTheFirstOfTheChain) {
    const SourceEntry plugin{QStringLiteral("Plug-in"), {}};
    const QList<SourceEntry> chain =
        PaperDownloader(QDir::tempPath(), {}, {}, {}, {}, {plugin}).chain();
    ASSERT_EQ(chain.size(), PaperDownloader::BUILTIN_SOURCES + 1);
    EXPECT_EQ(chain[PaperDownloader::BUILTIN_SOURCES - 1].name, QStringLiteral("DOAJ"));
}

} // namespace
