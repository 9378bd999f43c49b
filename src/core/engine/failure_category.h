// Why a paper was not retrieved, in one of five words a person can act on, worked out from its
// attempts: no index knew an open copy, a copy was named but could not be fetched, services
// refused or could not be reached, the title was never resolved, or the run stopped before it.
#pragma once

#include "engine/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumark {

enum class FailureCategory {
    NoOpenAccessCopy,    // every index said not found or closed
    CopyNotRetrievable,  // some source named an address; it answered a page, a refusal, nothing
    ServicesUnreachable, // rate limits, server errors or network failures decided the outcome
    TitleNotFound,       // the line never became a DOI
    NotStarted,          // the run stopped before the line was reached
};

// Every category, in the order reports list them.
const QList<FailureCategory>& failure_categories();

// "no open-access copy known", "open-access copy not retrievable", "services refused or
// unreachable", "title not found", "not started".
QString failure_text(FailureCategory category);
std::optional<FailureCategory> failure_from_text(const QString& text);

// Nothing for a success. A failure without attempts is a title not found when it carries an
// error (an unresolved line), and not started when it carries none (a row the run never reached).
// With attempts: a copy named but not fetched outweighs service trouble, which outweighs "not
// found": had the troubled services answered, they might have known a copy.
std::optional<FailureCategory> failure_category(const DownloadResult& result);

// The attempts that decided the category, in chain order: the failed fetches, the refusals, or,
// when nothing stood out, the last answers of services that knew the paper (none when no service
// knew it). At most `limit`.
QList<SourceAttempt> deciding_attempts(const DownloadResult& result, qsizetype limit = 3);

// Why a failure failed, in one line: "Source: detail" of the last deciding attempt, "no source had
// a copy" when every service answered that it did not know the paper, and the error itself for a
// line that never reached the sources.
QString failure_reason(const DownloadResult& result);

} // namespace vellumark
