// The contract every download source follows, built-in or from a plug-in.
#pragma once

#include <vellumark/http_session.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vellumark {

// PDF bytes and an empty reason, or no content and a few words on why.
struct SourceResult {
    std::optional<QByteArray> content;
    QString reason;

    static SourceResult found(QByteArray pdf) { return {std::move(pdf), {}}; }
    static SourceResult fail(QString why) { return {std::nullopt, std::move(why)}; }
};

// Called with the trimmed DOI and the session of the current download; may throw.
using SourceFunction = std::function<SourceResult(const QString& doi, HttpSession& session)>;

struct SourceEntry {
    QString name; // display name, shown in attempts, the status bar and the run log
    SourceFunction fetch;
};

} // namespace vellumark
