// The contract every download source follows, built-in or from a plug-in.
#pragma once

#include <vellumark/http_session.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vellumark {

// A PDF and an empty reason, or no PDF and a few words on why. The PDF is either bytes held in
// memory or, better for large files, the body file that HttpSession::get_file wrote.
struct SourceResult {
    std::optional<QByteArray> content;
    QString reason;
    std::optional<BodyFile> file;

    static SourceResult found(QByteArray pdf) { return {std::move(pdf), {}, std::nullopt}; }
    static SourceResult found(BodyFile pdf) { return {std::nullopt, {}, std::move(pdf)}; }
    static SourceResult fail(QString why) { return {std::nullopt, std::move(why), std::nullopt}; }

    bool has_pdf() const { return content.has_value() || file.has_value(); }
};

// Called with the trimmed DOI and the session of the current download; may throw.
using SourceFunction = std::function<SourceResult(const QString& doi, HttpSession& session)>;

struct SourceEntry {
    QString name; // display name, shown in attempts, the status bar and the run log
    SourceFunction fetch;
};

} // namespace vellumark
