// The records the download engine hands to its callers; they cross threads by value.
#pragma once

#include <vellumark/json.h>
#include <vellumark/source.h>

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace vellumark {

struct SourceAttempt {
    QString source;
    QString status; // "OK", "FAIL" or "ERROR"
    QString detail;

    bool operator==(const SourceAttempt&) const = default;
};

struct DownloadResult {
    QString doi;
    QString title;
    bool success = false;
    QString source;
    QString path;
    QString error;
    QList<SourceAttempt> attempts;
    QString original;
    std::optional<QString> title_translated;

    bool operator==(const DownloadResult&) const = default;
};

// The fields in their declared order; title_translated only when set.
Json to_json(const SourceAttempt& attempt);
Json to_json(const DownloadResult& result);

// Registers the records for queued signals; call once before the first worker starts.
void register_engine_metatypes();

} // namespace vellumark

Q_DECLARE_METATYPE(vellumark::DownloadResult)
Q_DECLARE_METATYPE(vellumark::SourceAttempt)
