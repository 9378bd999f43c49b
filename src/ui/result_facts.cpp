/*
 * Turns a download result into translated text for display. A failed result gives its category and
 * the attempts behind it, a saved one gives four facts about its copy. The tooltips join these
 * into one string of lines, while result_facts returns them as label and text pairs; both draw on
 * reasons_of and copy_facts, so the two views agree. Nothing is kept between calls, and the
 * language is passed in each time.
 */
#include "result_facts.h"

#include "engine/failure_category.h"
#include "i18n.h"

#include <QStringList>

namespace vellumark {

namespace {

QString key_of(FailureCategory category) {
    // There is no default case, so a compiler that checks enum switches can point out a category
    // without a key.
    switch (category) {
    case FailureCategory::NoOpenAccessCopy:
        return QStringLiteral("failure_no_oa_copy");
    case FailureCategory::CopyNotRetrievable:
        return QStringLiteral("failure_not_retrievable");
    case FailureCategory::ServicesUnreachable:
        return QStringLiteral("failure_unreachable");
    case FailureCategory::TitleNotFound:
        return QStringLiteral("failure_title_not_found");
    case FailureCategory::NotStarted:
        return QStringLiteral("failure_not_started");
    }
    return {};
}

QStringList reasons_of(const DownloadResult& result) {
    QStringList reasons;
    for (const SourceAttempt& attempt : deciding_attempts(result))
        reasons << attempt.source + QStringLiteral(": ") + attempt.detail;
    return reasons;
}

QString fact_text(const CopyFact& fact, const QString& lang) {
    // An empty value reads as unknown even when a source is named; a value without a source stands
    // alone.
    if (fact.value.isEmpty())
        return t(lang, QStringLiteral("copy_unknown"));
    if (fact.from.isEmpty())
        return fact.value;
    return t(lang, QStringLiteral("copy_fact_from"),
             {{QStringLiteral("value"), fact.value}, {QStringLiteral("from"), fact.from}});
}

QList<QPair<QString, QString>> copy_facts(const CopyKind& copy, const QString& lang) {
    return {
        {t(lang, QStringLiteral("copy_oa_status")), fact_text(copy.oa_status, lang)},
        {t(lang, QStringLiteral("copy_version")), fact_text(copy.version, lang)},
        {t(lang, QStringLiteral("copy_license")), fact_text(copy.license, lang)},
        {t(lang, QStringLiteral("copy_host_type")), fact_text(copy.host_type, lang)},
    };
}

} // namespace

QString failure_label(const DownloadResult& result, const QString& lang) {
    const auto category = failure_category(result);
    // The category is read only after the test that it is there; the empty string otherwise tells
    // failure_tooltip to show nothing.
    return category ? t(lang, key_of(*category)) : QString();
}

QString failure_tooltip(const DownloadResult& result, const QString& lang) {
    const QString label = failure_label(result, lang);
    if (label.isEmpty())
        return {};
    QStringList lines = {t(lang, QStringLiteral("failure_category_label")) + QStringLiteral(": ") +
                         label};
    const QStringList reasons = reasons_of(result);
    // Two reasons make a tooltip of four lines: the category, the heading and one line for each
    // reason.
    if (!reasons.isEmpty())
        lines << t(lang, QStringLiteral("failure_last_reasons")) + QStringLiteral(":\n") +
                     reasons.join(QLatin1Char('\n'));
    return lines.join(QLatin1Char('\n'));
}

QString copy_tooltip(const CopyKind& copy, const QString& lang) {
    QStringList lines;
    for (const auto& [label, text] : copy_facts(copy, lang))
        lines << label + QStringLiteral(": ") + text;
    return lines.join(QLatin1Char('\n'));
}

QList<QPair<QString, QString>> result_facts(const DownloadResult& result, const QString& lang) {
    if (result.success)
        return copy_facts(result.copy, lang);
    QList<QPair<QString, QString>> facts = {
        {t(lang, QStringLiteral("failure_category_label")), failure_label(result, lang)}};
    const QStringList reasons = reasons_of(result);
    // The reasons share one row, separated by line breaks, and that row is left out when there are
    // none.
    if (!reasons.isEmpty())
        facts.append(
            {t(lang, QStringLiteral("failure_last_reasons")), reasons.join(QLatin1Char('\n'))});
    return facts;
}

} // namespace vellumark
