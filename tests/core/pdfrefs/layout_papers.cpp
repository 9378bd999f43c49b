#include "layout_papers.h"

#include <functional>

namespace vellumark::test {

namespace {

constexpr double BODY_SIZE = 10;
constexpr double REF_SIZE = 9;
constexpr double PAGE_TOP = 70;
constexpr double PAGE_BOTTOM = 780;
// Helvetica's letters are about half as wide as its size.
constexpr double LETTER_WIDTH = 0.5;

// A small deterministic generator, so that every run lays out the same papers.
class Dice {
public:
    explicit Dice(int seed)
        : _state(std::uint32_t(seed) * 2654435761u + 1u) {}
    int below(int n) {
        _state = _state * 1103515245u + 12345u;
        return int((_state >> 16) % std::uint32_t(n));
    }
    template <typename T> const T& pick(const QList<T>& from) {
        return from[below(int(from.size()))];
    }

private:
    std::uint32_t _state;
};

const QStringList SURNAMES = {"Smith",    "Jones",    "Miller", "Garcia", "Nakamura",  "Okafor",
                              "Schulz",   "Lefebvre", "Rossi",  "Novak",  "Johansson", "Kowalski",
                              "Chen",     "Haddad",   "Petrov", "Moreau", "Fischer",   "Brennan",
                              "McDonald", "O'Neill",  "Weber",  "Silva",  "Kim",       "Larsen"};
const QStringList WORDS = {"effects",  "of",   "early",     "reading", "on",           "cognitive",
                           "growth",   "in",   "children",  "a",       "longitudinal", "study",
                           "measured", "with", "new",       "methods", "for",          "social",
                           "networks", "and",  "fertility", "under",   "pressure",     "model",
                           "evidence", "from", "panel",     "data"};
const QStringList JOURNALS = {"Journal of Results",
                              "Child Development",
                              "Phys. Rev. Lett.",
                              "Social Forces",
                              "Nature",
                              "Zeitschrift fuer Soziologie",
                              "Annual Review of Psychology",
                              "Cell"};

QString title_of(Dice& dice) {
    QStringList words;
    const int n = 5 + dice.below(10);
    for (int i = 0; i < n; ++i)
        words << dice.pick(WORDS);
    words[0][0] = words[0][0].toUpper();
    return words.join(' ');
}

QString doi_of(Dice& dice, int n) {
    static const QStringList registrants = {"1000", "1037", "18429", "1103", "1016"};
    return QStringLiteral("10.%1/ref-%2.%3")
        .arg(dice.pick(registrants))
        .arg(n)
        .arg(dice.below(900) + 100);
}

// "Surname, I., Surname, I. & Surname, I. (YEAR). Title. Journal, 12, 3-45."
QString author_year_text(Dice& dice, int n, QString& doi) {
    QStringList authors;
    const int count = 1 + dice.below(4);
    for (int i = 0; i < count; ++i)
        authors
            << QStringLiteral("%1, %2.").arg(dice.pick(SURNAMES)).arg(QChar('A' + dice.below(26)));
    // One draw after the other, so that every compiler makes the same papers.
    const QString pages = QStringLiteral(", %1, %2-%3.")
                              .arg(dice.below(90) + 1)
                              .arg(dice.below(300) + 1)
                              .arg(dice.below(300) + 301);
    const QString journal = dice.pick(JOURNALS);
    const QString title = title_of(dice);
    const QString year = QStringLiteral(" (%1). ").arg(1950 + dice.below(70));
    QString text = authors.join(", ") + year + title + ". " + journal + pages;
    doi = dice.below(3) == 0 ? doi_of(dice, n) : QString();
    if (!doi.isEmpty())
        text += " doi:" + doi;
    return text;
}

// "I. Surname, I. Surname, Title, Journal 12 (YEAR) 345."
QString numbered_text(Dice& dice, int n, QString& doi) {
    QStringList authors;
    const int count = 1 + dice.below(3);
    for (int i = 0; i < count; ++i)
        authors
            << QStringLiteral("%1. %2").arg(QChar('A' + dice.below(26))).arg(dice.pick(SURNAMES));
    const QString issue = QStringLiteral(" %1 (%2) %3.")
                              .arg(dice.below(90) + 1)
                              .arg(1950 + dice.below(70))
                              .arg(dice.below(900) + 1);
    const QString journal = dice.pick(JOURNALS);
    const QString title = title_of(dice);
    QString text = authors.join(", ") + ", " + title + ", " + journal + issue;
    doi = dice.below(2) == 0 ? doi_of(dice, n) : QString();
    if (!doi.isEmpty())
        text += " https://doi.org/" + doi;
    return text;
}

// The longest start of a long word (a DOI, an address) that fits in `room` characters and ends
// after a hyphen, a slash or a full stop, where typesetting breaks such words; 0 when none.
qsizetype break_in_word(const QString& word, qsizetype room) {
    if (word.size() < 16)
        return 0;
    for (qsizetype at = std::min(room, word.size() - 1) - 1; at >= 3; --at) {
        if (word[at] == '-' || word[at] == '/' || word[at] == '.')
            return at + 1;
    }
    return 0;
}

// Breaks a text into lines of at most `width` characters at spaces, or inside a long word.
QStringList wrap(const QString& text, int width) {
    QStringList lines;
    QString line;
    for (QString word : text.split(' ')) {
        while (line.size() + 1 + word.size() > width) {
            const qsizetype room = width - line.size() - (line.isEmpty() ? 0 : 1);
            const qsizetype head = break_in_word(word, room);
            if (head > 0) {
                lines << line + (line.isEmpty() ? "" : " ") + word.left(head);
                word = word.mid(head);
            } else if (!line.isEmpty()) {
                lines << line;
            } else {
                lines << word.left(width);
                word = word.mid(width);
            }
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Sets lines down one column of the pages, starting a new page (and its margins) when the
// column is full.
class Typesetter {
public:
    struct Column {
        double left;
        double width;
    };

    Typesetter(QList<Column> columns, QString running_head)
        : _columns(std::move(columns))
        , _running_head(std::move(running_head)) {
        _new_page();
    }

    void line(const QString& text, double size, double indent = 0, double space_before = 0) {
        if (_y + space_before + size * 1.2 > PAGE_BOTTOM)
            _next_column();
        else
            _y += space_before;
        _y += size * 1.2;
        _pages.last().placed.append({_columns[_column].left + indent, _y, size, text});
    }

    // An entry: its first line at the column's edge (or indented), the others the other way.
    void entry(const QString& text, double size, double hanging, double space_before = 0,
               const QString& marker = {}) {
        const double marker_width = marker.isEmpty() ? 0 : hanging;
        const int width =
            int((_columns[_column].width - std::abs(hanging)) / (size * LETTER_WIDTH));
        const QStringList rows = wrap(marker.isEmpty() ? text : marker + ' ' + text, width);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const double indent =
                i == 0 ? std::max(-hanging, 0.0) : std::max(hanging, marker_width);
            line(rows[i], size, indent, i == 0 ? space_before : 0);
        }
    }

    void paragraph(const QString& text, double size) {
        const int width = int(_columns[_column].width / (size * LETTER_WIDTH));
        const QStringList rows = wrap(text, width);
        for (qsizetype i = 0; i < rows.size(); ++i)
            line(rows[i], size, i == 0 ? 12 : 0);
    }

    // Text set outside the flow at a place of its own, such as a caption beside the list.
    void place(double x, double y, double size, const QString& text) {
        _pages.last().placed.append({x, y, size, text});
    }

    void next_column() { _next_column(); }
    int column_index() const { return _column; }
    double y() const { return _y; }
    QList<PdfPage> pages() const { return _pages; }

private:
    QList<Column> _columns;
    QString _running_head;
    QList<PdfPage> _pages;
    int _column = 0;
    double _y = PAGE_TOP;

    void _new_page() {
        _pages.append(PdfPage{});
        const int number = int(_pages.size());
        _pages.last().placed.append({_columns[0].left, 40, 8, _running_head});
        _pages.last().placed.append({520, 40, 8, QString::number(number + 100)});
        _pages.last().placed.append({290, 815, 8, QString::number(number + 100)});
        _column = 0;
        _y = PAGE_TOP;
    }

    void _next_column() {
        if (++_column >= _columns.size())
            _new_page();
        _y = PAGE_TOP;
    }
};

void body(Typesetter& set, Dice& dice, int paragraphs) {
    for (int p = 0; p < paragraphs; ++p) {
        QStringList sentence;
        const int n = 40 + dice.below(40);
        for (int i = 0; i < n; ++i)
            sentence << dice.pick(WORDS);
        set.paragraph("We report " + sentence.join(' ') + " as shown in earlier work [" +
                          QString::number(p + 1) + "].",
                      BODY_SIZE);
    }
}

QList<TrueReference> reference_texts(Dice& dice, int count,
                                     const std::function<QString(Dice&, int, QString&)>& make) {
    QList<TrueReference> refs;
    for (int n = 1; n <= count; ++n) {
        TrueReference ref;
        ref.text = make(dice, n, ref.doi);
        refs << ref;
    }
    return refs;
}

} // namespace

LayoutPaper hanging_author_year_paper(int seed) {
    Dice dice(seed);
    Typesetter set({{72, 450}}, "Zeitschrift fuer Familienforschung, Heft 2, S. 148-159");
    set.line("Resilience in early childhood", 14);
    body(set, dice, 8 + dice.below(6));
    set.line("Literatur", 11, 0, 14);
    LayoutPaper paper{QStringLiteral("hanging-author-year-%1").arg(seed), {}, {}};
    paper.references = reference_texts(dice, 25 + dice.below(30), author_year_text);
    for (const TrueReference& ref : paper.references)
        set.entry(ref.text, REF_SIZE, 14);
    set.line("Addresses of the authors:", 10.5, 0, 16);
    set.line("Dr. Jane Doe, University of Somewhere, 44780 Bochum", 10.5);
    paper.pages = set.pages();
    return paper;
}

LayoutPaper two_column_numbered_paper(int seed) {
    Dice dice(seed);
    Typesetter set({{50, 240}, {310, 240}}, "Proceedings of the Conference on Things");
    body(set, dice, 10 + dice.below(8));
    if (set.column_index() == 1) {
        set.next_column();
        body(set, dice, 1);
    }
    // A caption under the body in the left column, beside the list in the right one.
    set.place(55, set.y() + 40, 10, "Figure 6: Detuning by external sources.");
    set.next_column();
    set.line("REFERENCES", 12, 80, 10);
    LayoutPaper paper{QStringLiteral("two-column-numbered-%1").arg(seed), {}, {}};
    paper.references = reference_texts(dice, 30 + dice.below(40), numbered_text);
    for (qsizetype i = 0; i < paper.references.size(); ++i) {
        const QString marker = QStringLiteral("[%1]").arg(i + 1);
        paper.references[i].text = marker + ' ' + paper.references[i].text;
        set.entry(paper.references[i].text.mid(marker.size() + 1), REF_SIZE, 16, 0, marker);
    }
    paper.pages = set.pages();
    return paper;
}

LayoutPaper flush_author_year_paper(int seed) {
    Dice dice(seed);
    Typesetter set({{72, 450}}, "Working Paper Series");
    body(set, dice, 6 + dice.below(6));
    set.line("Bibliography", 12, 0, 14);
    LayoutPaper paper{QStringLiteral("flush-author-year-%1").arg(seed), {}, {}};
    paper.references = reference_texts(dice, 20 + dice.below(30), author_year_text);
    for (const TrueReference& ref : paper.references)
        set.entry(ref.text, REF_SIZE, 0, 5);
    set.line("Appendix A", 12, 0, 16);
    set.paragraph("Table A1 lists the panel waves of 1999 and 2003 and the questions asked.",
                  BODY_SIZE);
    paper.pages = set.pages();
    return paper;
}

LayoutPaper numbered_with_author_list_paper(int seed) {
    Dice dice(seed);
    Typesetter set({{72, 450}}, "Physics Letters");
    body(set, dice, 6 + dice.below(6));
    set.line("5 References", 12, 0, 14);
    LayoutPaper paper{QStringLiteral("numbered-author-list-%1").arg(seed), {}, {}};
    paper.references = reference_texts(dice, 15 + dice.below(30), numbered_text);
    for (qsizetype i = 0; i < paper.references.size(); ++i) {
        const QString marker = QStringLiteral("%1.").arg(i + 1);
        paper.references[i].text = marker + ' ' + paper.references[i].text;
        set.entry(paper.references[i].text.mid(marker.size() + 1), REF_SIZE, 16, 0, marker);
    }
    // The collaboration's author list, with a heading of its own that names references.
    set.line("The Collaboration", 12, 0, 16);
    set.line("References", 10, 0, 4);
    for (int i = 0; i < 20; ++i) {
        const QString place = dice.pick(SURNAMES);
        const QString name = dice.pick(SURNAMES);
        set.line(QStringLiteral("%1. %2, University of %3").arg(i + 1).arg(name, place), REF_SIZE);
    }
    paper.pages = set.pages();
    return paper;
}

QList<LayoutPaper> layout_papers(int seeds) {
    QList<LayoutPaper> papers;
    for (int seed = 1; seed <= seeds; ++seed)
        papers << hanging_author_year_paper(seed) << two_column_numbered_paper(seed)
               << flush_author_year_paper(seed) << numbered_with_author_list_paper(seed);
    return papers;
}

} // namespace vellumark::test
