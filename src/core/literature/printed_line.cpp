#include "literature/printed_line.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vellumark {

namespace {

// A head or foot stands apart from the text below or above it by more than this many times the
// page's usual distance between lines.
constexpr double MARGIN_GAP = 1.6;
// ... and lies within this share of the page height from its edge.
constexpr double MARGIN_BAND = 0.16;

const QRegularExpression
    PAGE_NUMBER(QStringLiteral(R"(^(?:page\s*|seite\s*|s\.\s*)?[-–]?\s*\d{1,4}\s*[-–]?$)"),
                QRegularExpression::CaseInsensitiveOption);

const QRegularExpression LINE_BREAK(QStringLiteral(R"(\r\n|[\n\r\f\v\x{85}\x{2028}\x{2029}])"));

// "LEFT TOP RIGHT BOTTOM SIZE FONT\tTEXT"
bool parse_record(const QString& record, PrintedLine& line) {
    const qsizetype tab = record.indexOf('\t');
    if (tab < 0)
        return false;
    const QStringList fields = record.left(tab).split(' ', Qt::SkipEmptyParts);
    if (fields.size() < 5)
        return false;
    double values[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        values[i] = fields[i].toDouble(&ok);
        if (!ok || !std::isfinite(values[i]))
            return false;
    }
    line.left = values[0];
    line.top = values[1];
    line.right = values[2];
    line.bottom = values[3];
    line.size = std::max(values[4], 0.1);
    line.text = record.mid(tab + 1).trimmed();
    return !line.text.isEmpty();
}

// The usual distance from one line's top to the next one's on a page: the lower quartile, as
// on a page of few lines the gaps around a head or a heading are a good share of them.
double line_pitch(const QList<const PrintedLine*>& by_top) {
    QList<double> steps;
    // Within a column: the lines of two columns need not share their baselines.
    for (int column = 0; column < 2; ++column) {
        const PrintedLine* above = nullptr;
        for (const PrintedLine* line : by_top) {
            if (line->column() != column)
                continue;
            if (above && line->top - above->top > line->size * 0.3)
                steps << line->top - above->top;
            above = line;
        }
    }
    if (steps.isEmpty())
        return 0;
    std::sort(steps.begin(), steps.end());
    return steps[steps.size() / 4];
}

// Marks the lines at the top and the bottom edge that stand apart from the rest of the page,
// and page numbers there.
void mark_heads_and_feet(QList<PrintedLine*> page) {
    if (page.size() < 3)
        return;
    QList<const PrintedLine*> by_top(page.begin(), page.end());
    std::sort(by_top.begin(), by_top.end(),
              [](const PrintedLine* a, const PrintedLine* b) { return a->top < b->top; });
    const double pitch = line_pitch(by_top);
    const double height = page.first()->page_height;
    if (pitch <= 0 || height <= 0)
        return;
    const double first_top = by_top.first()->top;
    const double last_bottom = (*std::max_element(page.begin(), page.end(),
                                                  [](const PrintedLine* a, const PrintedLine* b) {
                                                      return a->bottom < b->bottom;
                                                  }))
                                   ->bottom;
    const auto below_head = std::find_if(
        by_top.begin(), by_top.end(), [&](const PrintedLine* l) { return l->top > first_top + 2; });
    const bool head =
        below_head != by_top.end() && (*below_head)->top - first_top > MARGIN_GAP * pitch;
    double above_foot = 0;
    for (const PrintedLine* l : page) {
        if (l->bottom < last_bottom - 2)
            above_foot = std::max(above_foot, l->bottom);
    }
    const bool foot = last_bottom - above_foot > MARGIN_GAP * pitch;
    for (PrintedLine* l : page) {
        const bool at_top = l->top <= first_top + 2 && first_top < height * MARGIN_BAND;
        const bool at_bottom =
            l->bottom >= last_bottom - 2 && last_bottom > height * (1 - MARGIN_BAND);
        const bool page_number = PAGE_NUMBER.match(l->text).hasMatch();
        if ((head && at_top) || (foot && at_bottom) || (page_number && (at_top || at_bottom)))
            l->margin = true;
    }
}

} // namespace

QList<PrintedLine> plain_lines(const QString& text) {
    QList<PrintedLine> lines;
    for (const QString& row : text.split(LINE_BREAK))
        lines.append({row.trimmed()});
    return lines;
}

QList<PrintedLine> placed_lines(const QStringList& pages) {
    QList<PrintedLine> lines;
    for (int number = 0; number < pages.size(); ++number) {
        const QStringList records = pages[number].split('\n', Qt::SkipEmptyParts);
        if (records.isEmpty())
            continue;
        const QStringList size = records.first().split(' ');
        if (size.size() != 3 || size[0] != QLatin1String("size"))
            continue;
        const double width = size[1].toDouble();
        const double height = size[2].toDouble();
        const qsizetype first = lines.size();
        for (qsizetype r = 1; r < records.size(); ++r) {
            PrintedLine line;
            line.page = number;
            line.page_width = width;
            line.page_height = height;
            if (parse_record(records[r], line))
                lines << line;
        }
        QList<PrintedLine*> page;
        for (qsizetype i = first; i < lines.size(); ++i)
            page << &lines[i];
        mark_heads_and_feet(page);
    }
    return lines;
}

} // namespace vellumark
