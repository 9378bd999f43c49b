#include "importers/bibutils_reader.h"

#include "importers/bibutils_records.h"
#include "importers/identifier_collector.h"
#include "importers/record_chunks.h"

#include <QRegularExpression>
#include <QUrl>

namespace vellumark {

namespace {

// Tags compared without letter case: BibTeX's are lower case, the tagged formats' upper case.
bool is_one_of(const QString& tag, std::initializer_list<const char*> tags) {
    for (const char* t : tags)
        if (tag.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// What the format's own fields say, field by field, in the order the record gives them.
void collect_from_raw(const QList<EntryField>& raw, IdentifierCollector& ids) {
    bool arxiv_eprint = false;
    for (const EntryField& f : raw)
        if (is_one_of(f.tag, {"archiveprefix", "eprinttype"}) &&
            f.value.contains(QLatin1String("arxiv"), Qt::CaseInsensitive))
            arxiv_eprint = true;
    for (const EntryField& f : raw) {
        if (is_one_of(f.tag, {"DO", "DI", "DOI", "%R"})) {
            ids.doi_field(f.value);
        } else if (is_one_of(f.tag, {"LID", "AID"})) {
            // MEDLINE: "10.1002/cam4.747 [doi]", "S0140-6736(20)30183-5 [pii]".
            if (f.value.contains(QLatin1String("[doi]")))
                ids.doi_field(f.value);
            else if (f.value.contains(QLatin1String("[pmc]")))
                ids.pmcid(f.value);
        } else if (is_one_of(f.tag, {"UR", "L1", "L2", "L3", "L4", "LK", "URL", "%U", "LINK",
                                     "howpublished"})) {
            ids.address(f.value);
        } else if (is_one_of(f.tag, {"PMID", "PM"})) {
            ids.pmid(f.value);
        } else if (is_one_of(f.tag, {"PMC", "PMCID"})) {
            ids.pmcid(f.value);
        } else if (is_one_of(f.tag, {"eprint"}) && arxiv_eprint) {
            ids.arxiv(f.value);
        } else if (is_one_of(f.tag, {"M3"}) && f.value.trimmed().startsWith(QLatin1String("10."))) {
            // Older EndNote RIS exports put the DOI here when the field holds nothing else.
            ids.doi_field(f.value);
        }
    }
}

// What bibutils made of the record: its title, and what its own reading found.
void collect_from_converted(const QList<EntryField>& converted, IdentifierCollector& ids) {
    QString title;
    QString subtitle;
    for (const EntryField& f : converted) {
        if (f.level != 0)
            continue;
        if (f.tag == QLatin1String("TITLE") && title.isEmpty())
            title = f.value;
        else if (f.tag == QLatin1String("SUBTITLE") && subtitle.isEmpty())
            subtitle = f.value;
        else if (f.tag == QLatin1String("DOI"))
            ids.doi_field(f.value);
        else if (f.tag == QLatin1String("PMID"))
            ids.pmid(f.value);
        else if (f.tag == QLatin1String("PMC"))
            ids.pmcid(f.value);
        else if (f.tag == QLatin1String("ARXIV"))
            ids.arxiv(f.value);
        else if (f.tag == QLatin1String("URL"))
            ids.address(f.value);
    }
    // bibutils' BibLaTeX reading cuts a title at its first colon, question or exclamation mark.
    const bool ends_sentence = title.endsWith(QLatin1Char('?')) || title.endsWith(QLatin1Char('!'));
    const QString joint = ends_sentence ? QStringLiteral(" ") : QStringLiteral(": ");
    ids.title(subtitle.isEmpty() ? title : title + joint + subtitle);
}

// "///home/u/x.pdf", "file:///home/u/x.pdf" or "/home/u/x.pdf": the path.
QString attached_path(const QString& value) {
    QString link = value.trimmed();
    if (link.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(link).toLocalFile();
    // RIS's "file:///..." with its scheme taken off by bibutils: still a percent-encoded address.
    if (link.startsWith(QLatin1String("///")))
        return QUrl(QStringLiteral("file:") + link).toLocalFile();
    while (link.startsWith(QLatin1String("//")))
        link.remove(0, 1);
    return link;
}

QStringList attached_files(const QList<EntryField>& converted) {
    QStringList files;
    for (const EntryField& f : converted)
        if (f.tag == QLatin1String("FILEATTACH"))
            if (const QString path = attached_path(f.value); !path.isEmpty())
                files << path;
    return files;
}

// bibutils drops a BibTeX record whose citation key is empty ("@article{,"), as reference
// managers write them: each gets a key of its own first.
QString with_citation_keys(const QString& text) {
    static const QRegularExpression empty_key(QStringLiteral(R"((@\s*\w+\s*\{)\s*,)"));
    QString out;
    out.reserve(text.size() + 64);
    qsizetype last = 0;
    int n = 0;
    for (auto it = empty_key.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += m.captured(1) + QStringLiteral("entry%1,").arg(++n);
        last = m.capturedEnd(0);
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

// bibutils' BibLaTeX reading takes "@Comment{...}" (JabRef keeps its settings in one) for a
// record of an unknown type and then fails the whole file: comments are taken out first.
QString without_comments(const QString& text) {
    static const QRegularExpression comment(QStringLiteral(R"(@\s*comment\s*\{)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (qsizetype at = text.indexOf(comment); at >= 0; at = text.indexOf(comment, last)) {
        out += text.mid(last, at - last);
        qsizetype i = text.indexOf(QLatin1Char('{'), at);
        for (int depth = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('{'))
                ++depth;
            else if (text[i] == QLatin1Char('}') && --depth == 0)
                break;
        }
        last = std::min(i + 1, text.size());
    }
    if (last == 0)
        return text;
    out += text.mid(last);
    return out;
}

// The text is handed over as UTF-8, so an XML prolog must not claim another encoding.
QString declared_utf8(const QString& text) {
    static const QRegularExpression prolog(
        QStringLiteral(R"(^\s*<\?xml[^>]*encoding=["'][^"']*["'])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = prolog.match(text);
    if (!m.hasMatch())
        return text;
    QString declaration = m.captured(0);
    declaration.replace(QRegularExpression(QStringLiteral(R"(encoding=["'][^"']*["'])")),
                        QStringLiteral("encoding=\"UTF-8\""));
    return declaration + text.mid(m.capturedEnd(0));
}

// A PubMed record's reference list names the cited papers' PMIDs and DOIs, which bibutils would
// take for the record's own.
QString without_reference_lists(const QString& text) {
    static const QRegularExpression list(QStringLiteral("<ReferenceList>.*?</ReferenceList>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString out = text;
    out.remove(list);
    return out;
}

QString prepared_text(const QString& text, ReferenceFormat format) {
    switch (format) {
    case ReferenceFormat::Bibtex:
    case ReferenceFormat::Biblatex:
        return with_citation_keys(without_comments(text));
    case ReferenceFormat::EndnoteXml:
        return declared_utf8(text);
    case ReferenceFormat::PubmedXml:
        return declared_utf8(without_reference_lists(text));
    default:
        return text;
    }
}

} // namespace

QList<ImportedEntry> read_with_bibutils(const QString& text, ReferenceFormat format,
                                        const ImportProgress& progress) {
    const RecordChunks chunks = record_chunks(prepared_text(text, format), format);
    QList<ImportedEntry> entries;
    for (const QString& chunk : chunks.texts) {
        const QByteArray input = chunk.toUtf8();
        const BibutilsRecords raw =
            read_bibutils_records(input, format, BibutilsReading::AsWritten);
        // bibutils reads PubMed XML straight into its internal form: there is nothing to convert.
        const BibutilsRecords converted =
            format == ReferenceFormat::PubmedXml
                ? raw
                : read_bibutils_records(input, format, BibutilsReading::Converted);
        // Both readings come from the same records in the same order; should bibutils ever
        // disagree with itself, only the records both have are taken.
        const qsizetype n = std::min(raw.size(), converted.size());
        for (qsizetype i = 0; i < n; ++i) {
            IdentifierCollector ids;
            collect_from_raw(raw[i], ids);
            collect_from_converted(converted[i], ids);
            ImportedEntry entry;
            ids.fill(entry);
            entry.files = attached_files(converted[i]);
            entry.fields = converted[i];
            entries.append(std::move(entry));
        }
        if (progress && !progress(entries.size(), std::max(chunks.records, entries.size())))
            break;
    }
    return entries;
}

} // namespace vellumark
