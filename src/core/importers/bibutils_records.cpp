#include "importers/bibutils_records.h"

#include <bibutils/bibutils.h>
// This header of the library lacks the C linkage its main header declares.
extern "C" {
#include <bibutils/bibformats.h>
}

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vellumark {

namespace {

const char* const PROGRAM = "vellumark";

// The library's parameters for one reading or writing, freed on every way out.
class Params {
public:
    Params() = default;
    ~Params() {
        if (_ready)
            bibl_freeparams(&_p);
    }
    Params(const Params&) = delete;
    Params& operator=(const Params&) = delete;

    // False when the library refuses the format.
    bool init(int (*initparams)(param*, const char*)) {
        _ready = initparams(&_p, PROGRAM) == BIBL_OK;
        return _ready;
    }
    param* get() { return &_p; }

private:
    param _p{};
    bool _ready = false;
};

class Bibl {
public:
    Bibl() { bibl_init(&_b); }
    ~Bibl() { bibl_free(&_b); }
    Bibl(const Bibl&) = delete;
    Bibl& operator=(const Bibl&) = delete;
    bibl* get() { return &_b; }

private:
    bibl _b{};
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

using InitParams = int (*)(param*, const char*);

// Each format's own entry point: the library's general one leaves out Web of Science.
InitParams reader_of(ReferenceFormat format) {
    switch (format) {
    case ReferenceFormat::Ris:
        return risin_initparams;
    case ReferenceFormat::Bibtex:
        return bibtexin_initparams;
    case ReferenceFormat::Biblatex:
        return biblatexin_initparams;
    case ReferenceFormat::EndnoteXml:
        return endxmlin_initparams;
    case ReferenceFormat::EndnoteRefer:
        return endin_initparams;
    case ReferenceFormat::WosPlain:
        return isiin_initparams;
    case ReferenceFormat::Medline:
        return nbibin_initparams;
    case ReferenceFormat::PubmedXml:
        return medin_initparams;
    default:
        return nullptr;
    }
}

QString text_of(const str& s) {
    return s.data ? QString::fromUtf8(s.data, static_cast<qsizetype>(s.len)) : QString();
}

QList<EntryField> fields_of(fields* record) {
    QList<EntryField> out;
    out.reserve(record->n);
    for (int i = 0; i < record->n; ++i) {
        const fields_entry* e = record->entries[i];
        out.append({text_of(e->tag), text_of(e->value), e->level});
    }
    return out;
}

void set_unicode_io(param* p) {
    p->charsetin = BIBL_CHARSET_UNICODE;
    p->charsetin_src = BIBL_SRC_USER;
    p->utf8in = 1;
    p->charsetout = BIBL_CHARSET_UNICODE;
    p->charsetout_src = BIBL_SRC_USER;
    p->utf8out = 1;
    p->utf8bom = 0;
    p->latexout = 0;
    p->xmlout = BIBL_XMLOUT_FALSE;
    p->verbose = 0;
}

} // namespace

BibutilsRecords read_bibutils_records(const QByteArray& utf8, ReferenceFormat format,
                                      BibutilsReading reading) {
    const InitParams init = reader_of(format);
    Params params;
    if (!init || utf8.isEmpty() || !params.init(init))
        return {};
    param* p = params.get();
    set_unicode_io(p);
    p->writeformat = BIBL_MODSOUT;
    // Titles whole: cut at a colon or question mark and joined again, "A? B" and "A?: B" are one.
    // The BibLaTeX reading fails whole files with it (a memory error), so there they are cut.
    p->nosplittitle = format == ReferenceFormat::Biblatex ? 0 : 1;
    p->output_raw = reading == BibutilsReading::AsWritten ? BIBL_RAW_WITHCHARCONVERT : 0;
    // The library reads from a stream; the bytes stay alive until it is closed.
    QByteArray bytes = utf8;
    File stream(fmemopen(bytes.data(), static_cast<size_t>(bytes.size()), "r"));
    if (!stream)
        return {};
    Bibl records;
    char name[] = "input";
    if (bibl_read(records.get(), stream.get(), name, p) != BIBL_OK)
        return {};
    BibutilsRecords out;
    out.reserve(records.get()->n);
    for (long i = 0; i < records.get()->n; ++i)
        out.append(fields_of(records.get()->ref[i]));
    return out;
}

QByteArray write_bibutils_records(const BibutilsRecords& records, BibutilsOutput output) {
    Params params;
    if (!params.init(output == BibutilsOutput::Ris ? risout_initparams : bibtexout_initparams))
        return {};
    param* p = params.get();
    set_unicode_io(p);
    Bibl list;
    for (const QList<EntryField>& record : records) {
        fields* f = fields_new();
        if (!f)
            return {};
        for (const EntryField& field : record)
            fields_add_can_dup(f, field.tag.toUtf8().constData(), field.value.toUtf8().constData(),
                               field.level);
        if (bibl_addref(list.get(), f) != BIBL_OK) {
            fields_delete(f);
            return {};
        }
    }
    char* buffer = nullptr;
    size_t size = 0;
    {
        File stream(open_memstream(&buffer, &size));
        if (!stream)
            return {};
        bibl_write(list.get(), stream.get(), p);
    }
    QByteArray out(buffer, static_cast<qsizetype>(size));
    std::free(buffer);
    return out;
}

} // namespace vellumark
