/*
 * Builds the detail pages' HTML by joining strings. For a reference list, each entry up to the
 * limit becomes a numbered item: its title, its year and journal, and its DOI link are made
 * separately, put in classed spans and wrapped in a div. Plain text is escaped where it enters the
 * markup, while arguments that already hold HTML go in as they are. The only state kept is the
 * style sheets, held from the first request on.
 */
#include "detail_html.h"

#include "literature/abstract_text.h"
#include "net/endpoints.h"
#include "text.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace vellumark {

namespace {

// A resource that cannot be opened gives an empty string, so the page merely lacks those rules.
QString read_css(const QString& resource) {
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The content is not escaped here: callers pass finished HTML.
QString span(const QString& css_class, const QString& content) {
    return QStringLiteral("<span class=\"%1\">%2</span>").arg(css_class, content);
}

QString ref_title_html(const ReferenceEntry& ref, qsizetype title_limit,
                       const QString& untitled_html) {
    // Cut before escaping, so the limit counts visible characters and cannot split an entity.
    if (!ref.title.isEmpty())
        return escape_html(cut(ref.title, title_limit));
    if (!ref.author.isEmpty())
        return escape_html(ref.author);
    return untitled_html;
}

// Year and journal, the non-empty ones joined by a spaced middle dot. A reference cut from a
// local PDF has no journal, so its line is the year alone.
QString ref_meta_html(const ReferenceEntry& ref) {
    QStringList parts{ref.year, ref.journal};
    parts.removeAll(QString());
    return escape_html(parts.join(QStringLiteral("  \u00B7  ")));
}

QString reference_item(int number, const ReferenceEntry& ref, const QString& resolver_base,
                       qsizetype title_limit, const QString& untitled_html) {
    QString item =
        span(QStringLiteral("ref-num"), QString::number(number) + QLatin1Char('.')) +
        QLatin1Char(' ') +
        span(QStringLiteral("ref-title"), ref_title_html(ref, title_limit, untitled_html)) +
        QStringLiteral("<br>") + span(QStringLiteral("ref-meta"), ref_meta_html(ref));
    if (!ref.doi.isEmpty())
        item += QStringLiteral("<br>") +
                span(QStringLiteral("ref-doi"), doi_link(resolver_base, ref.doi));
    return QStringLiteral("<div class=\"ref-item\">%1</div>").arg(item);
}

} // namespace

QString escape_html(const QString& text) {
    // The ampersand goes first: replaced later, it would escape the ampersands of the entities
    // just written.
    return QString(text)
        .replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

QString abstract_html(const QString& abstract) {
    const QStringList paragraphs = abstract_paragraphs(abstract);
    if (paragraphs.size() < 2)
        return escape_html(abstract);
    QString html;
    for (const QString& paragraph : paragraphs)
        html += QStringLiteral("<p>%1</p>").arg(escape_html(paragraph));
    return html;
}

// Ampersands stay, so entities already in the text keep their meaning.
QString escape_angles(const QString& text) {
    return QString(text)
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

QString detail_css(const QString& theme) {
    // Each sheet is read once, on the first call for either theme, and a failed read stays empty
    // for the rest of the run.
    static const QString layout = read_css(QStringLiteral(":/styles/detail_document.css"));
    static const QString dark = read_css(QStringLiteral(":/styles/detail_dark.css"));
    static const QString light = read_css(QStringLiteral(":/styles/detail_light.css"));
    return layout + (theme == QLatin1String("light") ? light : dark);
}

QString detail_document(const QString& theme, const QString& body) {
    return QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
        .arg(detail_css(theme), body);
}

QString vol_issue(const QString& volume, const QString& issue, const QString& pages) {
    QString text = volume;
    // What text holds so far decides the form: volume 12 with issue 3 gives 12(3), while issue 3
    // alone stays bare and pages 45-67 then make it 3:45-67.
    if (!issue.isEmpty())
        text += text.isEmpty() ? issue : QLatin1Char('(') + issue + QLatin1Char(')');
    if (!pages.isEmpty())
        text += text.isEmpty() ? pages : QLatin1Char(':') + pages;
    return text;
}

QString doi_link(const QString& resolver_base, const QString& doi) {
    // The DOI as one path of the address: "?", "#", quotes and the like stay part of it.
    const QString path = QString::fromLatin1(QUrl::toPercentEncoding(doi, "/"));
    // The address stands in double quotes, which escape_html leaves alone, so a quote from the
    // resolver base is replaced here.
    const QString href = escape_html(join_url(resolver_base, path))
                             .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    // One arg call fills both places: in chained calls, the %2B of an encoded plus sign would be
    // taken for the second marker.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href, escape_html(doi));
}

QString reference_items(const QList<ReferenceEntry>& refs, const QString& resolver_base,
                        qsizetype title_limit, const QString& untitled_html,
                        const QString& more_text) {
    QString items;
    const qsizetype shown = std::min(refs.size(), MAX_SHOWN_REFERENCES);
    for (qsizetype i = 0; i < shown; ++i)
        items += reference_item(int(i + 1), refs[i], resolver_base, title_limit, untitled_html);
    // With 2500 references, 2000 items and this paragraph are written; with exactly 2000, no
    // paragraph follows.
    if (shown < refs.size())
        items += QStringLiteral("<p class=\"ref-more\">%1</p>").arg(escape_html(more_text));
    return items;
}

// Counts over the whole list, including references past the display limit.
qsizetype count_with_doi(const QList<ReferenceEntry>& refs) {
    return std::count_if(refs.begin(), refs.end(),
                         [](const ReferenceEntry& ref) { return !ref.doi.isEmpty(); });
}

} // namespace vellumark
