// The run report as one HTML page that opens offline: inline style, inline SVG, no script, and a
// policy that forbids loading anything. Every text that came from outside (DOIs, titles,
// publishers, reasons) is escaped: an answer can hold markup.
#include "engine/run_report.h"

#include <QUrl>

#include <algorithm>

namespace vellumark {

namespace {

// The class names here are the ones the functions below write into their markup, so the two change
// together. The text is read as Latin-1 when the page is put together, so it has to stay within
// that character set.
const char* const STYLE = R"(
body{font-family:system-ui,"DejaVu Sans",sans-serif;margin:2em auto;max-width:1100px;color:#1f2933;
background:#fff;padding:0 1.5em;line-height:1.4}
h1{font-size:1.6em;margin-bottom:.2em}h2{font-size:1.2em;margin-top:1.8em;border-bottom:1px solid #d8dde3}
p.meta{color:#52606d;margin-top:0}
table{border-collapse:collapse;margin:.6em 0}th,td{padding:.25em .7em;text-align:left;
vertical-align:top;border-bottom:1px solid #e4e7eb}th{background:#f3f5f7}
td.n{text-align:right;font-variant-numeric:tabular-nums}tr.sub td:first-child{padding-left:2em;color:#52606d}
.side{display:flex;gap:2.5em;flex-wrap:wrap;align-items:flex-start}.charts{display:flex;
flex-direction:column;gap:1.2em}ul.reasons li{overflow-wrap:anywhere}
.cat{white-space:nowrap}ul.reasons{margin:0;padding-left:1.1em}
td.unknown{color:#66707c}small{color:#52606d}
)";

// toHtmlEscaped covers the angle brackets, the ampersand and the double quote; the apostrophe is
// added so that the text also fits an attribute in single quotes. It is replaced last, since the
// ampersand of its own entity would otherwise be escaped again.
QString esc(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString number(int n) {
    return QString::number(n);
}

// A dash stands for a share of nothing, which also avoids dividing by zero. 100.0 keeps the
// division in floating point: 2 of 3 gives "67 %".
QString percent(int part, int whole) {
    return whole == 0 ? QStringLiteral("–")
                      : QStringLiteral("%1 %").arg(100.0 * part / whole, 0, 'f', 0);
}

// Only a real DOI becomes a link; an unresolved title is shown as plain text.
QString doi_link(const ReportPaper& paper) {
    if (!paper.has_doi())
        return esc(paper.doi);
    // The slash stays as it is, while characters that would change the address are encoded:
    // 10.1234/a<b ends in 10.1234/a%3Cb. Only the address is trimmed, not the text shown.
    const QString href = QStringLiteral("https://doi.org/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(paper.doi.trimmed(), "/"));
    // Both values go in through one arg() call, which does not search inserted text for place
    // markers. The percent signs of the encoded address would be open to that in a second, chained
    // call.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(esc(href), esc(paper.doi));
}

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// a category is added. Without a case of its own it would get an empty colour.
QString colour_of(FailureCategory category) {
    switch (category) {
    case FailureCategory::NoOpenAccessCopy:
        return QStringLiteral("#8a8f98");
    case FailureCategory::CopyNotRetrievable:
        return QStringLiteral("#d9822b");
    case FailureCategory::ServicesUnreachable:
        return QStringLiteral("#c23b3b");
    case FailureCategory::TitleNotFound:
        return QStringLiteral("#7a5cc2");
    case FailureCategory::NotStarted:
        return QStringLiteral("#b8bec6");
    }
    return {};
}

// The category's colour as text on the white page: the bar's colour where it reads at 4.5:1 or
// more, else a darker shade of its hue.
QString text_colour_of(FailureCategory category) {
    // Goes with colour_of: a change of a bar's colour there calls for a look at its text shade
    // here.
    switch (category) {
    case FailureCategory::NoOpenAccessCopy:
        return QStringLiteral("#5f6670");
    case FailureCategory::CopyNotRetrievable:
        return QStringLiteral("#a35a12");
    case FailureCategory::NotStarted:
        return QStringLiteral("#66707c");
    // These two bar colours reach about 5.3:1 and 5.1:1 on white and can serve as text. The orange
    // #d9822b, at about 2.9:1, cannot, which is why it has a darker shade above.
    case FailureCategory::ServicesUnreachable:
    case FailureCategory::TitleNotFound:
        return colour_of(category);
    }
    return {};
}

// data-count names the number independently of the label shown. The key goes into the attribute
// unescaped, so it must be fixed text of the program without quotes or markup.
QString count_row(const char* key, const QString& label, int count, bool sub = false) {
    return QStringLiteral("<tr%1><td>%2</td><td class=\"n\" data-count=\"%3\">%4</td></tr>\n")
        .arg(sub ? QStringLiteral(" class=\"sub\"") : QString(), esc(label),
             QString::fromLatin1(key), number(count));
}

QString counts_table(const RunReport& r) {
    // Without recorded lines the number is that of the records, and the label has to say so.
    const QString given = r.lines_recorded ? QStringLiteral("Lines given")
                                           : QStringLiteral("Lines given (records in the file)");
    QString html = QStringLiteral("<table class=\"counts\">\n");
    html += count_row("lines_given", given, r.lines_given);
    html += count_row("duplicates", QStringLiteral("Duplicates removed"), r.duplicates);
    html += count_row("unresolved", QStringLiteral("Unresolved titles"), r.unresolved);
    html += count_row("sought", QStringLiteral("Reports sought"), r.sought);
    html += count_row("retrieved", QStringLiteral("Retrieved"), r.retrieved);
    html += count_row("not_retrieved", QStringLiteral("Not retrieved"), r.not_retrieved());
    // Unresolved titles have their own row above and are not part of "Not retrieved". With them
    // left out, the indented rows add up to that number.
    for (FailureCategory category : failure_categories())
        if (category != FailureCategory::TitleNotFound)
            html += count_row(to_std(failure_text(category)).c_str(), failure_text(category),
                              r.failed(category), true);
    html += count_row("verified", QStringLiteral("Verified (the PDF names its DOI)"), r.verified);
    html += count_row("title_match", QStringLiteral("Title match (only the title found)"),
                      r.title_match);
    html += count_row("unverified", QStringLiteral("Unverified"), r.unverified);
    html += count_row("unchecked", QStringLiteral("Not checked"), r.unchecked);
    return html + QStringLiteral("</table>\n");
}

// The label is escaped when it is drawn, but the colour is inserted as it is, so it must come from
// the program's own constants.
struct Bar {
    QString label;
    int count;
    QString colour;
};

// Horizontal bars with their labels and counts, the longest as wide as the chart allows.
QString bar_chart(const QString& title, const QList<Bar>& bars) {
    // Labels end 8 units before x = 240, where the bars start. The longest bar ends at 520 and its
    // count starts at 526, which leaves 44 of the chart's 570 units for the digits.
    constexpr int LABEL_W = 240, BAR_W = 280, ROW_H = 24, TOP = 28;
    // Starts at 1 so that a chart of zeros does not divide by zero below.
    int most = 1;
    for (const Bar& bar : bars)
        most = std::max(most, bar.count);
    // An empty chart still keeps one row, for the word "none". Three bars give 28 + 72 + 8 = 108.
    const int height = TOP + ROW_H * std::max<int>(1, bars.size()) + 8;
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                 "height=\"%2\" role=\"img\" aria-label=\"%3\" "
                                 "font-family=\"system-ui,DejaVu Sans,sans-serif\" "
                                 "font-size=\"13\">\n")
                      .arg(LABEL_W + BAR_W + 50)
                      .arg(height)
                      .arg(esc(title));
    svg +=
        QStringLiteral("<text x=\"0\" y=\"16\" font-weight=\"bold\">%1</text>\n").arg(esc(title));
    if (bars.isEmpty())
        svg +=
            QStringLiteral("<text x=\"0\" y=\"%1\" fill=\"#52606d\">none</text>\n").arg(TOP + 16);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        const int y = TOP + static_cast<int>(i) * ROW_H;
        // Multiplying first matters in integer arithmetic: count / most alone would be 0 for every
        // bar shorter than the longest. A small count stays visible: 1 of 200 works out at 280 /
        // 200 = 1 and is raised to 2, while 0 draws no bar.
        const int width = bar.count == 0 ? 0 : std::max(2, BAR_W * bar.count / most);
        // %2 is used twice, so the label and the count share one baseline, 12 units below the top
        // of the 16-unit bar.
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>"
                              "<rect x=\"%4\" y=\"%5\" width=\"%6\" height=\"16\" fill=\"%7\"/>"
                              "<text x=\"%8\" y=\"%2\">%9</text>\n")
                   .arg(LABEL_W - 8)
                   .arg(y + 13)
                   .arg(esc(bar.label))
                   .arg(LABEL_W)
                   .arg(y + 1)
                   .arg(width)
                   .arg(bar.colour)
                   .arg(LABEL_W + width + 6)
                   .arg(bar.count);
    }
    return svg + QStringLiteral("</svg>\n");
}

QString charts(const RunReport& r) {
    QList<Bar> sources;
    for (const auto& [source, count] : r.pdfs_per_source)
        sources.append({source, count, QStringLiteral("#2f6fb0")});
    QList<Bar> failures;
    // Each category gets a bar, also at zero, while the sources chart holds only sources that gave
    // a PDF. Unresolved titles are included here, so these bars add up to "Not retrieved" plus
    // "Unresolved titles".
    for (FailureCategory category : failure_categories())
        failures.append({failure_text(category), r.failed(category), colour_of(category)});
    return QStringLiteral("<div class=\"charts\">\n") +
           bar_chart(QStringLiteral("PDFs per source"), sources) +
           bar_chart(QStringLiteral("Failures per category"), failures) +
           QStringLiteral("</div>\n");
}

// The headers must match the cells written below: five with the label column, four without it.
QString group_table(const QStringList& headers, const QList<ReportGroup>& groups, bool with_label) {
    QString html = QStringLiteral("<table><tr>");
    for (const QString& header : headers)
        html += QStringLiteral("<th>%1</th>").arg(esc(header));
    html += QStringLiteral("</tr>\n");
    for (const ReportGroup& g : groups) {
        html += QStringLiteral("<tr><td>%1</td>").arg(esc(g.key));
        if (with_label)
            html += g.label.isEmpty() ? QStringLiteral("<td class=\"unknown\">unknown</td>")
                                      : QStringLiteral("<td>%1</td>").arg(esc(g.label));
        html += QStringLiteral("<td class=\"n\">%1</td><td class=\"n\">%2</td>"
                               "<td class=\"n\">%3</td></tr>\n")
                    .arg(g.sought)
                    .arg(g.retrieved)
                    .arg(percent(g.retrieved, g.sought));
    }
    return html + QStringLiteral("</table>\n");
}

// Lists each paper that has a failure, which takes in unresolved titles and lines not started as
// well as failed downloads.
QString failures_table(const RunReport& r) {
    QString html = QStringLiteral("<table class=\"failures\"><tr><th>DOI or line</th><th>Title</th>"
                                  "<th>Category</th><th>Last reasons</th></tr>\n");
    // Papers without a failure are skipped, so only the number of rows written tells whether the
    // "none" row is needed.
    int rows = 0;
    for (const ReportPaper& p : r.papers) {
        if (!p.failure)
            continue;
        ++rows;
        QString reasons;
        // Each reason is escaped here, inside its own list item. The joined markup must then go
        // into the row unescaped, or the items would show as text.
        for (const QString& reason : p.reasons)
            reasons += QStringLiteral("<li>%1</li>").arg(esc(reason));
        html += QStringLiteral("<tr data-failure=\"%1\"><td>%2</td><td>%3</td>"
                               "<td class=\"cat\" style=\"color:%4\">%5</td>"
                               "<td><ul class=\"reasons\">%6</ul></td></tr>\n")
                    .arg(esc(failure_text(*p.failure)), doi_link(p), esc(p.title),
                         text_colour_of(*p.failure), esc(failure_text(*p.failure)), reasons);
    }
    if (rows == 0)
        html += QStringLiteral("<tr><td colspan=\"4\">none</td></tr>\n");
    return html + QStringLiteral("</table>\n");
}

// The origin is shown beside the value because the facts of one copy can come from different
// services.
QString fact_cell(const CopyFact& fact) {
    if (fact.value.isEmpty())
        return QStringLiteral("<td class=\"unknown\">unknown</td>");
    return QStringLiteral("<td>%1 <small>(%2)</small></td>").arg(esc(fact.value), esc(fact.from));
}

// The header has nine columns, and each row must fill them: five cells common to all papers, then
// four about the copy.
QString papers_table(const RunReport& r) {
    QString html = QStringLiteral(
        "<table class=\"papers\"><tr><th>DOI or line</th><th>Title</th><th>Year</th>"
        "<th>Result</th><th>Check</th><th>OA status</th><th>Version</th><th>License</th>"
        "<th>Host</th></tr>\n");
    for (const ReportPaper& p : r.papers) {
        // One column serves both outcomes: the source that gave the PDF, or the category of the
        // failure. It is escaped here and inserted as it is. value_or keeps a failed paper without
        // a category from reading an empty optional.
        const QString result =
            p.success ? esc(p.source)
                      : esc(failure_text(p.failure.value_or(FailureCategory::NoOpenAccessCopy)));
        html +=
            QStringLiteral("<tr data-retrieved=\"%1\"><td>%2</td><td>%3</td><td>%4</td>"
                           "<td>%5</td><td>%6</td>")
                .arg(p.success ? QStringLiteral("true") : QStringLiteral("false"), doi_link(p),
                     esc(p.title), p.year > 0 ? number(p.year) : QStringLiteral("unknown"), result,
                     p.success ? esc(p.verification.isEmpty() ? QStringLiteral("not checked")
                                                              : p.verification)
                               : QString());
        // A failed paper has no copy to describe, so its four cells stay empty. "unknown" is kept
        // for a retrieved copy whose fact was not learned.
        if (p.success)
            html += fact_cell(p.copy.oa_status) + fact_cell(p.copy.version) +
                    fact_cell(p.copy.license) + fact_cell(p.copy.host_type);
        else
            html += QStringLiteral("<td></td><td></td><td></td><td></td>");
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

} // namespace

QByteArray run_report_html(const RunReport& r, const QString& csv_name) {
    // The policy has to allow inline style, both for the style block and for the colour that
    // failures_table sets on its category cells. The charts work under it because they are part of
    // the page; an image, font or script added by address would be refused.
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    html += QStringLiteral("<title>Run report: %1</title>\n<style>%2</style>\n</head>\n<body>\n")
                .arg(esc(r.provenance_name), QString::fromLatin1(STYLE));
    html += QStringLiteral("<h1>Run report</h1>\n<p class=\"meta\">%1%2 · made by Vellumark %3 "
                           "from the provenance file alone</p>\n")
                .arg(esc(r.provenance_name),
                     r.started.isEmpty() ? QString()
                                         : QStringLiteral(" · run started %1").arg(esc(r.started)),
                     QStringLiteral(VELLUMARK_VERSION));
    // Tells the reader that the numbers below can be too low, as a damaged line may have held a
    // result.
    if (r.unreadable_lines > 0)
        html += QStringLiteral("<p><strong>%1 line(s) of the file could not be read and are not "
                               "counted.</strong></p>\n")
                    .arg(r.unreadable_lines);
    html += QStringLiteral("<h2>Counts</h2>\n<div class=\"side\">\n") + counts_table(r) +
            charts(r) + QStringLiteral("</div>\n");
    // The five headers go with the label column that the last argument turns on; the year table
    // below has four and turns it off.
    html += QStringLiteral("<h2>Success by publisher</h2>\n") +
            group_table({QStringLiteral("DOI prefix"), QStringLiteral("Publisher (Crossref)"),
                         QStringLiteral("Sought"), QStringLiteral("Retrieved"),
                         QStringLiteral("Share")},
                        r.by_publisher, true);
    html += QStringLiteral("<h2>Success by year</h2>\n") +
            group_table({QStringLiteral("Year"), QStringLiteral("Sought"),
                         QStringLiteral("Retrieved"), QStringLiteral("Share")},
                        r.by_year, false);
    html += QStringLiteral("<h2>Failures</h2>\n") + failures_table(r);
    // The link is the bare file name, so the page and its CSV can be moved together. Encoding
    // keeps special characters part of the name: "a b#1.csv" becomes "a%20b%231.csv", where a
    // plain # would start a fragment.
    html += QStringLiteral("<h2>Papers</h2>\n<p>The same table as CSV: <a href=\"%1\">%2</a></p>\n")
                .arg(esc(QString::fromLatin1(QUrl::toPercentEncoding(csv_name))), esc(csv_name)) +
            papers_table(r);
    html += QStringLiteral("</body>\n</html>\n");
    // Must agree with the charset named in the page's head.
    return html.toUtf8();
}

} // namespace vellumark
