#include "importers/reference_export.h"

#include "importers/bibutils_records.h"

#include "engine/exports.h"
#include "engine/resolver.h"

#include <QHash>
#include <QSet>
#include <QUrl>

namespace vellumark {

namespace {

const QString TAG_DOI = QStringLiteral("DOI");
const QString TAG_FILE = QStringLiteral("FILEATTACH");
const QString TAG_NOTES = QStringLiteral("NOTES");
const QString TAG_TYPE = QStringLiteral("INTERNAL_TYPE");
const QString NOTE_START = QStringLiteral("Vellumark: ");

// How each writer reads bibutils' file link: RIS prefixes "file:", BibTeX wraps ":...:PDF".
QString file_link(const QString& path, ExportFormat format) {
    if (format == ExportFormat::Bibtex)
        return path;
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).mid(5);
}

QString note_of(const DownloadResult& result) {
    if (!result.success)
        return NOTE_START + QStringLiteral("no PDF, ") + result.error;
    QString note = NOTE_START + QStringLiteral("PDF from ") + result.source;
    if (result.verification)
        note += QStringLiteral(", verification: ") + *result.verification;
    return note;
}

// The fields a writer needs to name a record's type, for records made from results or from
// tables, which carry none.
QList<EntryField> article_type() {
    return {{TAG_TYPE, QStringLiteral("ARTICLE"), 0},
            {QStringLiteral("RESOURCE"), QStringLiteral("text"), 0},
            {QStringLiteral("GENRE:BIBUTILS"), QStringLiteral("journal article"), 0},
            {QStringLiteral("ISSUANCE"), QStringLiteral("continuing"), 1},
            {QStringLiteral("GENRE:MARC"), QStringLiteral("periodical"), 1}};
}

bool has_tag(const QList<EntryField>& fields, const QString& tag) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const EntryField& f) { return f.tag == tag; });
}

void set_doi(QList<EntryField>& fields, const QString& doi) {
    if (doi.isEmpty())
        return;
    // bibutils' own DOI may be a wrong one (taken from an address while the record's DOI field
    // held one it did not recognise): the importer's is the record's.
    fields.removeIf([](const EntryField& f) { return f.tag == TAG_DOI && f.level == 0; });
    fields.append({TAG_DOI, doi, 0});
}

// bibutils' RIS writer writes a record's first note only, and its BibTeX writer repeats the
// field, which BibTeX readers drop: the note goes into the record's first note, after what it
// says, in place of the note of an earlier export.
void add_note(QList<EntryField>& fields, const QString& note) {
    const auto first = std::find_if(fields.begin(), fields.end(), [](const EntryField& f) {
        return f.tag == TAG_NOTES && f.level == 0;
    });
    if (first == fields.end()) {
        fields.append({TAG_NOTES, note, 0});
        return;
    }
    QString& text = first->value;
    const qsizetype earlier = text.indexOf(NOTE_START);
    if (earlier >= 0)
        text.truncate(earlier);
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(';')))
        text.chop(1);
    text = text.isEmpty() ? note : text + QStringLiteral("; ") + note;
}

void add_result(QList<EntryField>& fields, const DownloadResult& result, ExportFormat format) {
    if (result.success && !result.path.isEmpty()) {
        // A record exported before links this PDF already, in either writer's form.
        const QStringList forms{file_link(result.path, ExportFormat::Ris), result.path};
        fields.removeIf(
            [&](const EntryField& f) { return f.tag == TAG_FILE && forms.contains(f.value); });
        fields.append({TAG_FILE, file_link(result.path, format), 0});
    }
    add_note(fields, note_of(result));
}

QList<EntryField> record_of(const DownloadResult& result, ExportFormat format, int number) {
    QList<EntryField> fields{
        {QStringLiteral("REFNUM"), QStringLiteral("vellumark%1").arg(number), 0}};
    if (!result.title.isEmpty())
        fields.append({QStringLiteral("TITLE"), result.title, 0});
    fields += article_type();
    // A result whose line found no DOI carries that line in its doi.
    if (is_doi(result.doi))
        set_doi(fields, result.doi.trimmed());
    add_result(fields, result, format);
    return fields;
}

QList<EntryField> enriched(const ImportedEntry& entry, const DownloadResult* result,
                           ExportFormat format) {
    QList<EntryField> fields = entry.fields;
    if (!has_tag(fields, TAG_TYPE))
        fields += article_type();
    set_doi(fields, entry.doi.isEmpty() && result && is_doi(result->doi) ? result->doi.trimmed()
                                                                         : entry.doi);
    if (result)
        add_result(fields, *result, format);
    return fields;
}

QString line_of(const DownloadResult& result) {
    return clean_input_line(result.original.isEmpty() ? result.doi : result.original);
}

// The result each original came from.
class ResultIndex {
public:
    explicit ResultIndex(const QList<DownloadResult>& results)
        : _results(results) {
        for (qsizetype i = 0; i < results.size(); ++i) {
            _by_line.insert(line_of(results[i]), i);
            if (is_doi(results[i].doi))
                _by_doi.insert(results[i].doi.trimmed().toLower(), i);
        }
    }

    // The index of the entry's result, or -1.
    qsizetype find(const ImportedEntry& entry) const {
        if (!entry.doi.isEmpty())
            if (const auto it = _by_doi.find(entry.doi.toLower()); it != _by_doi.end())
                return *it;
        return _by_line.value(clean_input_line(entry.line()), -1);
    }

private:
    const QList<DownloadResult>& _results;
    QHash<QString, qsizetype> _by_line;
    QHash<QString, qsizetype> _by_doi;
};

} // namespace

std::optional<ExportFormat> export_format_named(const QString& name) {
    if (name.compare(QLatin1String("ris"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Ris;
    if (name.compare(QLatin1String("bibtex"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Bibtex;
    return std::nullopt;
}

QByteArray reference_export(const QList<DownloadResult>& results, ExportFormat format,
                            const QList<ImportedEntry>& originals) {
    BibutilsRecords records;
    const ResultIndex index(results);
    QSet<qsizetype> used;
    for (const ImportedEntry& entry : originals) {
        const qsizetype at = index.find(entry);
        if (at >= 0)
            used.insert(at);
        records.append(enriched(entry, at >= 0 ? &results[at] : nullptr, format));
    }
    for (qsizetype i = 0; i < results.size(); ++i)
        if (!used.contains(i))
            records.append(record_of(results[i], format, static_cast<int>(i + 1)));
    return write_bibutils_records(records, format == ExportFormat::Ris ? BibutilsOutput::Ris
                                                                       : BibutilsOutput::Bibtex);
}

QString write_reference_export(const QString& path, const QList<DownloadResult>& results,
                               ExportFormat format, const QList<ImportedEntry>& originals) {
    return write_whole_file(path, reference_export(results, format, originals));
}

} // namespace vellumark
