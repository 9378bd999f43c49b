#include "engine/failure_category.h"

#include "engine/paper_downloader.h"

#include <QRegularExpression>

#include <algorithm>

namespace vellumark {

namespace {

// How one attempt ended, as far as the category is concerned.
enum class Outcome { Saved, NothingKnown, CopyMissed, Trouble };

// What the built-in sources answer when their service knows no open copy (or says it is closed).
const QStringList& nothing_known_texts() {
    static const QStringList texts = {
        QStringLiteral("DOI not in Unpaywall"),
        QStringLiteral("not open access"),
        QStringLiteral("no PDF URL in OA locations"),
        QStringLiteral("not indexed"),
        QStringLiteral("no open-access PDF"),
        QStringLiteral("not in PubMed"),
        QStringLiteral("no PMC record"),
        QStringLiteral("no PDF in results"),
        QStringLiteral("no arXiv preprint found"),
        QStringLiteral("no URL in response"),
        QStringLiteral("DOI not found"),
        QStringLiteral("no PDF link in metadata"),
        QStringLiteral("not in DOAJ"),
        QStringLiteral("indexed but no PDF"),
        QStringLiteral("no PDF"),
    };
    return texts;
}

// The part of those answers in which the service does not know the paper at all, rather than
// knowing it and having no open copy.
const QStringList& not_found_texts() {
    static const QStringList texts = {
        QStringLiteral("DOI not in Unpaywall"), QStringLiteral("not indexed"),
        QStringLiteral("not in PubMed"),        QStringLiteral("no PMC record"),
        QStringLiteral("no PDF in results"),    QStringLiteral("no arXiv preprint found"),
        QStringLiteral("DOI not found"),        QStringLiteral("not in DOAJ"),
    };
    return texts;
}

// "HTTP 503" as the sources say it, "HTTP error 429 from ..." as an error status is described.
std::optional<int> status_in(const QString& detail) {
    static const QRegularExpression re(QStringLiteral(R"(\bHTTP (?:error )?([1-5][0-9]{2})\b)"));
    const QRegularExpressionMatch match = re.match(detail);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

bool is_refusal_or_server_error(int status) {
    return status == 401 || status == 403 || status == 429 || status >= 500;
}

// A built-in source says "not found" only in its own fixed texts; anything else it reports is the
// description of an error (a timeout, a refused connection, an answer that is no JSON). A
// plug-in's own texts are unknown, so only its errors and error statuses count as trouble.
Outcome outcome_of(const SourceAttempt& attempt, bool built_in) {
    if (attempt.status == QLatin1String("OK"))
        return Outcome::Saved;
    if (attempt.status == QLatin1String("ERROR"))
        return Outcome::Trouble;
    const QString& detail = attempt.detail;
    if (detail.contains(QLatin1String("unreachable"), Qt::CaseInsensitive))
        return Outcome::CopyMissed;
    if (const auto status = status_in(detail))
        return is_refusal_or_server_error(*status) ? Outcome::Trouble : Outcome::NothingKnown;
    if (detail == QLatin1String("API key required"))
        return Outcome::Trouble;
    if (nothing_known_texts().contains(detail))
        return Outcome::NothingKnown;
    return built_in ? Outcome::Trouble : Outcome::NothingKnown;
}

QList<Outcome> outcomes_of(const QList<SourceAttempt>& attempts) {
    QList<Outcome> outcomes;
    for (qsizetype i = 0; i < attempts.size(); ++i)
        outcomes << outcome_of(attempts[i], i < PaperDownloader::BUILTIN_SOURCES);
    return outcomes;
}

} // namespace

const QList<FailureCategory>& failure_categories() {
    static const QList<FailureCategory> all = {
        FailureCategory::NoOpenAccessCopy, FailureCategory::CopyNotRetrievable,
        FailureCategory::ServicesUnreachable, FailureCategory::TitleNotFound,
        FailureCategory::NotStarted};
    return all;
}

QString failure_text(FailureCategory category) {
    switch (category) {
    case FailureCategory::NoOpenAccessCopy:
        return QStringLiteral("no open-access copy known");
    case FailureCategory::CopyNotRetrievable:
        return QStringLiteral("open-access copy not retrievable");
    case FailureCategory::ServicesUnreachable:
        return QStringLiteral("services refused or unreachable");
    case FailureCategory::TitleNotFound:
        return QStringLiteral("title not found");
    case FailureCategory::NotStarted:
        return QStringLiteral("not started");
    }
    return {};
}

std::optional<FailureCategory> failure_from_text(const QString& text) {
    for (FailureCategory category : failure_categories())
        if (failure_text(category) == text)
            return category;
    return std::nullopt;
}

std::optional<FailureCategory> failure_category(const DownloadResult& result) {
    if (result.success)
        return std::nullopt;
    if (result.attempts.isEmpty())
        return result.error.isEmpty() ? FailureCategory::NotStarted
                                      : FailureCategory::TitleNotFound;
    const QList<Outcome> outcomes = outcomes_of(result.attempts);
    if (outcomes.contains(Outcome::CopyMissed))
        return FailureCategory::CopyNotRetrievable;
    if (outcomes.contains(Outcome::Trouble))
        return FailureCategory::ServicesUnreachable;
    return FailureCategory::NoOpenAccessCopy;
}

QList<SourceAttempt> deciding_attempts(const DownloadResult& result, qsizetype limit) {
    const auto category = failure_category(result);
    if (!category)
        return {};
    std::optional<Outcome> wanted;
    if (*category == FailureCategory::CopyNotRetrievable)
        wanted = Outcome::CopyMissed;
    else if (*category == FailureCategory::ServicesUnreachable)
        wanted = Outcome::Trouble;
    const QList<Outcome> outcomes = outcomes_of(result.attempts);
    QList<SourceAttempt> deciding;
    for (qsizetype i = 0; i < result.attempts.size(); ++i) {
        const SourceAttempt& attempt = result.attempts[i];
        // With no copy known anywhere, a service that did not know the paper says nothing.
        if (wanted ? outcomes[i] == *wanted : !not_found_texts().contains(attempt.detail))
            deciding << attempt;
    }
    return deciding.mid(std::max<qsizetype>(0, deciding.size() - limit));
}

QString failure_reason(const DownloadResult& result) {
    if (result.success || result.attempts.isEmpty())
        return result.error;
    const QList<SourceAttempt> deciding = deciding_attempts(result, 1);
    if (deciding.isEmpty())
        return QStringLiteral("no source had a copy");
    return deciding.first().source + QStringLiteral(": ") + deciding.first().detail;
}

} // namespace vellumark
