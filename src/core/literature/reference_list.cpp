#include "literature/reference_list.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace vellumark {

namespace {

// Lines of an entry before the next marker of a numbered list; past them the list has ended.
constexpr int MAX_LINES_TO_NEXT_MARKER = 30;
// Lines the last entry of a numbered list may have even when the earlier ones were shorter.
constexpr qsizetype MIN_LAST_ENTRY_LINES = 8;
// Lines looked at after a heading for the first entry of a numbered list.
constexpr int MAX_LINES_BEFORE_FIRST_MARKER = 3;
// Lines that set the section's usual font size and line distance.
constexpr int SAMPLE_LINES = 12;
// Entries in a row without a year or an identifier after which an author-year list has ended.
constexpr int MAX_ENTRIES_WITHOUT_EVIDENCE = 2;
// Lines of an entry past which it is rather a paragraph of text.
constexpr qsizetype MAX_REFERENCE_LINES = 12;

QRegularExpression regex(const char* pattern, bool ignore_case = false) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (ignore_case)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(QString::fromUtf8(pattern), options);
}

// A heading may carry a section number ("7", "7.1", "VII.", "A").
#define SECTION_NUMBER R"((?:(?:\d{1,2}(?:\.\d{1,2})*|[IVXLC]{1,6}|[A-Z])[.)]?\s+)?)"

const QRegularExpression HEADING =
    regex("^" SECTION_NUMBER
          R"((?:references|bibliography|literature|works cited|literature cited|literatur|)"
          R"(literaturverzeichnis|bibliographie|références|referencias|список литературы)\s*:?$)",
          true);
const QRegularExpression LIST_NAME =
    regex(R"(references|bibliography|literatur|works cited|bibliographie|références|referencias|)"
          R"(список литературы)",
          true);
// Headings of what commonly follows a reference list.
const QRegularExpression NEXT_HEADING =
    regex("^" SECTION_NUMBER
          R"((?:appendix|appendices|anhang|annex|supplementary|supporting information|)"
          R"(acknowledge?ments?|danksagung|about the authors?|authors?|author information|)"
          R"(autor(?:inn)?en|anschrift|addresses|correspondence|notes|endnotes|anmerkungen|)"
          R"(biograph(?:y|ies)|index|bisher erschienen|in dieser reihe|previously published|)"
          R"(also (?:published|available) in this series|recent (?:discussion|working) papers)\b)"
          R"([^.]{0,60}$)",
          true);
const QRegularExpression CAPTION =
    regex(R"(^(?:fig(?:ure)?|tab(?:le)?|abb(?:ildung)?|tabelle)\.?\s*\d+[.:])", true);
// [12], 12. or 12) at the start of a line: the style is the capture that matched.
const QRegularExpression MARKER =
    regex(R"(^(?:\[(\d{1,3})\]|(\d{1,3})\.(?=\s)|(\d{1,3})\)(?=\s)))");
// A year, a forthcoming mark or an identifier: what tells a reference from other text.
const QRegularExpression EVIDENCE =
    regex(R"((?<!\d)(?:1[6-9]|20)\d{2}(?!\d)|\bin press\b|\bim druck\b|\bforthcoming\b|)"
          R"(\bn\.\s?d\.|\bo\.\s?j\.|\b10\.\d{4,9}/|arxiv|https?://)",
          true);
// "Name, I", "Name IJ," or "Name, Given": how an author-year entry begins.
const QRegularExpression AUTHOR_START =
    regex(R"(^(?:[\p{Lu}][\p{L}'’\-]+(?:\s+[\p{Lu}][\p{L}'’\-]+)*,\s*[\p{Lu}]|)"
          R"([\p{Lu}][\p{L}'’\-]+\s+[\p{Lu}]{1,3},|(?:van|von|de|der|den|du|da|di|le|la)\s+\p{Lu}|)"
          R"([\x{2014}\x{2013}_-]{2,}))");
// A line that can end an entry: a full stop, a closing bracket, digits or an address.
const QRegularExpression ENTRY_END = regex(R"([.)\]\d]$|\S+/\S*$)");

struct Marker {
    int number;
    int style;
};

std::optional<Marker> marker_of(const QString& text) {
    const QRegularExpressionMatch match = MARKER.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    for (int style = 1; style <= 3; ++style) {
        if (match.hasCaptured(style))
            return Marker{match.captured(style).toInt(), style};
    }
    return std::nullopt;
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool has_evidence(const QList<PrintedLine>& lines, const EntryLines& entry) {
    return std::any_of(entry.begin(), entry.end(),
                       [&](qsizetype i) { return EVIDENCE.match(lines[i].text).hasMatch(); });
}

int evidence_count(const QList<PrintedLine>& lines, const QList<EntryLines>& entries) {
    return int(std::count_if(entries.begin(), entries.end(), [&](const EntryLines& e) {
        return e.size() <= MAX_REFERENCE_LINES && has_evidence(lines, e);
    }));
}

} // namespace

// The lines of a section in reading order from its start: page numbers, running heads, figure
// captions and lines out of the column flow (a caption set beside the list) are passed over;
// the flow ends at a heading of what follows, at a larger font or at a wide gap.
class SectionFlow {
public:
    // Where the lines of one column of a page begin, and whether some of them are indented.
    struct Column {
        double base = 0;
        bool indented = false;
    };

    SectionFlow(const QList<PrintedLine>& lines, qsizetype start)
        : _lines(lines)
        , _start(start)
        , _at(start) {
        _sample();
    }

    // The next line of the section, or -1 where it has ended.
    qsizetype next() {
        while (!_ended && _at < _lines.size()) {
            const qsizetype i = _at++;
            if (!_in_flow(i))
                continue;
            if (_previous >= 0 && _ends_before(i)) {
                _ended = true;
                break;
            }
            _previous = i;
            return i;
        }
        _ended = true;
        return -1;
    }

    double size() const { return _size; }
    double pitch() const { return _pitch; }

    // The column of a placed line, from the section's lines on its page.
    Column column_of(qsizetype i) {
        const PrintedLine& line = _lines[i];
        const int key = line.page * 2 + line.column();
        if (const auto known = _columns.constFind(key); known != _columns.cend())
            return *known;
        qsizetype first = i;
        while (first > _start && _lines[first - 1].page == line.page)
            --first;
        QList<const PrintedLine*> same;
        // Up to where the section visibly ends: an appendix's paragraphs have indents too.
        for (qsizetype j = first; j < _lines.size() && _lines[j].page == line.page; ++j) {
            if (j > i && _is_next_section(_lines[j]))
                break;
            if (!_lines[j].margin && _lines[j].column() == line.column())
                same << &_lines[j];
        }
        Column column{line.left, false};
        for (const PrintedLine* other : same)
            column.base = std::min(column.base, other->left);
        for (const PrintedLine* other : same) {
            const double indent = other->left - column.base;
            column.indented |= indent > 0.5 * other->size && indent < 8 * other->size;
        }
        return _columns[key] = column;
    }

private:
    const QList<PrintedLine>& _lines;
    const qsizetype _start;
    qsizetype _at;
    QHash<int, Column> _columns;
    qsizetype _previous = -1;
    int _page = -1;
    int _column = 0;
    bool _ended = false;
    double _size = 0;
    double _pitch = 0;

    bool _in_flow(qsizetype i) {
        const PrintedLine& line = _lines[i];
        if (line.margin || CAPTION.match(line.text).hasMatch())
            return false;
        if (!line.placed())
            return true;
        if (line.page != _page) {
            _page = line.page;
            _column = line.column();
        } else if (line.column() < _column) {
            return false;
        }
        _column = line.column();
        return true;
    }

    // A heading, or a line in a larger font than the section's.
    bool _is_next_section(const PrintedLine& line) const {
        if (NEXT_HEADING.match(line.text).hasMatch() || HEADING.match(line.text).hasMatch())
            return true;
        return line.placed() && _size > 0 && line.size > _size + 0.8;
    }

    bool _ends_before(qsizetype i) const {
        const PrintedLine& line = _lines[i];
        if (_is_next_section(line))
            return true;
        if (!line.placed() || _size <= 0)
            return false;
        const PrintedLine& previous = _lines[_previous];
        return previous.page == line.page && previous.column() == line.column() && _pitch > 0 &&
               line.top - previous.top > 2.5 * _pitch;
    }

    // The usual font size and line distance of the section's first lines.
    void _sample() {
        QList<double> sizes;
        QList<double> steps;
        const PrintedLine* previous = nullptr;
        const qsizetype end = std::min(_lines.size(), _at + 4 * SAMPLE_LINES);
        for (qsizetype i = _at; i < end && sizes.size() < SAMPLE_LINES; ++i) {
            const PrintedLine& line = _lines[i];
            if (!line.placed() || line.margin)
                continue;
            sizes << line.size;
            if (previous && previous->page == line.page && previous->column() == line.column() &&
                line.top > previous->top)
                steps << line.top - previous->top;
            previous = &line;
        }
        _size = median(sizes);
        _pitch = median(steps);
    }
};

ReferenceList::ReferenceList(const QList<PrintedLine>& lines)
    : _lines(lines) {}

QList<EntryLines> ReferenceList::entries() const {
    QList<EntryLines> best;
    int best_score = -1;
    bool best_heading = false;
    // The most entries that look like references win; a heading and then the later place break
    // ties (a reference list comes late in a paper).
    for (const Candidate& candidate : _candidates()) {
        QList<EntryLines> entries = _read(candidate);
        const int score = evidence_count(_lines, entries) * 2 + (candidate.heading ? 1 : 0);
        if (!entries.isEmpty() && score >= best_score &&
            (score > best_score || candidate.heading || !best_heading)) {
            best = std::move(entries);
            best_score = score;
            best_heading = candidate.heading;
        }
    }
    return best;
}

bool ReferenceList::may_open_list(const QString& text) {
    if (LIST_NAME.match(text).hasMatch())
        return true;
    const auto marker = marker_of(text.trimmed());
    return marker && marker->number == 1;
}

QList<ReferenceList::Candidate> ReferenceList::_candidates() const {
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < _lines.size(); ++i) {
        const QString& text = _lines[i].text;
        if (HEADING.match(text).hasMatch()) {
            candidates.append({i + 1, true});
        } else if (const auto marker = marker_of(text); marker && marker->number == 1) {
            candidates.append({i, false});
        }
    }
    return candidates;
}

QList<EntryLines> ReferenceList::_read(const Candidate& candidate) const {
    SectionFlow flow(_lines, candidate.start);
    const qsizetype first = flow.next();
    if (first < 0)
        return {};
    if (const auto marker = marker_of(_lines[first].text); marker && marker->number == 1)
        return _numbered(flow, first, marker->style);
    if (candidate.heading) {
        // A line of explanation may stand between the heading and a numbered list.
        SectionFlow ahead(_lines, candidate.start);
        for (int n = 0; n <= MAX_LINES_BEFORE_FIRST_MARKER; ++n) {
            const qsizetype i = ahead.next();
            if (i < 0)
                break;
            if (const auto marker = marker_of(_lines[i].text); marker && marker->number == 1)
                return _numbered(ahead, i, marker->style);
        }
        return _author_year(flow, first);
    }
    return {};
}

QList<EntryLines> ReferenceList::_numbered(SectionFlow& flow, qsizetype first, int style) const {
    QList<EntryLines> entries{{first}};
    int expected = 2;
    int since_marker = 0;
    qsizetype longest = 1;
    for (qsizetype i = flow.next(); i >= 0; i = flow.next()) {
        const auto marker = marker_of(_lines[i].text);
        if (marker && marker->style == style && marker->number == expected) {
            longest = std::max(longest, entries.last().size());
            entries.append(EntryLines{i});
            ++expected;
            since_marker = 0;
        } else if (++since_marker > MAX_LINES_TO_NEXT_MARKER) {
            break;
        } else {
            entries.last() << i;
        }
    }
    // Past the last marker only as many lines as the longest entry had can still belong to it.
    const qsizetype keep = std::max<qsizetype>(longest + 1, MIN_LAST_ENTRY_LINES);
    if (entries.last().size() > keep)
        entries.last().resize(keep);
    return entries;
}

QList<EntryLines> ReferenceList::_author_year(SectionFlow& flow, qsizetype first) const {
    QList<EntryLines> entries{{first}};
    // An indented first line makes an indented line the start of an entry; otherwise the
    // entries hang from the column's edge.
    const PrintedLine& opening = _lines[first];
    const bool hanging =
        !opening.placed() || opening.left < flow.column_of(first).base + 0.5 * opening.size;
    int without_evidence = 0;
    qsizetype previous = first;
    const auto looks_like_reference = [&](const EntryLines& entry) {
        return entry.size() <= MAX_REFERENCE_LINES && has_evidence(_lines, entry);
    };
    const auto close_entry = [&] {
        without_evidence = looks_like_reference(entries.last()) ? 0 : without_evidence + 1;
        return without_evidence < MAX_ENTRIES_WITHOUT_EVIDENCE;
    };
    for (qsizetype i = flow.next(); i >= 0; i = flow.next()) {
        if (_lines[i].text.isEmpty() && !_lines[i].placed()) {
            previous = i;
            continue;
        }
        if (_starts_entry(i, previous, hanging, flow)) {
            if (!close_entry())
                break;
            entries.append(EntryLines{i});
        } else {
            entries.last() << i;
        }
        previous = i;
    }
    close_entry();
    // The entries after the last one that looks like a reference are what follows the list.
    while (!entries.isEmpty() && !looks_like_reference(entries.last()))
        entries.removeLast();
    return entries;
}

bool ReferenceList::_starts_entry(qsizetype i, qsizetype previous, bool hanging,
                                  SectionFlow& flow) const {
    const PrintedLine& line = _lines[i];
    const PrintedLine& before = _lines[previous];
    const bool after_entry_end =
        AUTHOR_START.match(line.text).hasMatch() && ENTRY_END.match(before.text).hasMatch();
    if (!line.placed())
        return before.text.isEmpty() || after_entry_end;
    const SectionFlow::Column column = flow.column_of(i);
    if (column.indented) {
        const bool at_edge = line.left < column.base + 0.5 * line.size;
        return hanging == at_edge;
    }
    // Entries flush with the column: told apart by a wider gap, else by how a line begins.
    const bool same_column =
        before.placed() && before.page == line.page && before.column() == line.column();
    if (same_column && flow.pitch() > 0 && line.top - before.top > 1.3 * flow.pitch())
        return true;
    return after_entry_end;
}

} // namespace vellumark
