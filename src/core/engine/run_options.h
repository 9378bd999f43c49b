// What a batch run needs besides its input lines, read once from the settings (and the enabled
// plug-ins' sources) the same way by the window and the command line.
#pragma once

#include "config.h"
#include "engine/paper_downloader.h"
#include "net/endpoints.h"

#include <vellumark/source.h>

#include <QList>
#include <QString>

#include <atomic>
#include <memory>

namespace vellumark {

struct RunOptions {
    QString out_dir = QStringLiteral(".");
    QString email = QString::fromLatin1(config::PLACEHOLDER_EMAIL);
    int threads = 3;
    QString proxy{};
    QString cookies{};
    QString core_api_key{};
    QList<SourceEntry> plugin_sources{};
    // Service addresses; tests and private mirrors point them at their own servers.
    Endpoints endpoints{};
    // The wait after a source that had nothing; tests make it a no-op.
    PauseFunction source_pause = random_source_pause;
    // A DOI whose PDF is already in the output folder is not downloaded again.
    bool skip_existing = false;
    // A line whose DOI an earlier line already gave (letter case aside, also when one came as a
    // PMID) is left out, and the log says how many were. Off for retries, which send every
    // failed row's DOI, the same one for two rows.
    bool drop_duplicates = false;

    static RunOptions from_settings(const Settings& settings, QList<SourceEntry> plugin_sources);
};

// The downloader of a run with these options (threads aside), ending its transfers on stop when
// given; throws as PaperDownloader does.
std::unique_ptr<const PaperDownloader>
make_downloader(const RunOptions& options, std::shared_ptr<const std::atomic_bool> stop = {});

} // namespace vellumark
