#include "engine/id_converter.h"

#include "net/url_query.h"

namespace vellumark {

namespace {

// The converter asks every tool for a contact; this is the program's own, not the user's.
constexpr const char* TOOL = "quillor";
constexpr const char* CONTACT = "idconv@vellumark.app";

} // namespace

QString id_converter_url(const Endpoints& endpoints, const QStringList& ids,
                         const QString& idtype) {
    QueryList query{{QStringLiteral("ids"), ids.join(QLatin1Char(','))},
                    {QStringLiteral("format"), QStringLiteral("json")},
                    {QStringLiteral("tool"), QString::fromLatin1(TOOL)},
                    {QStringLiteral("email"), QString::fromLatin1(CONTACT)}};
    if (!idtype.isEmpty())
        query.emplace_back(QStringLiteral("idtype"), idtype);
    return with_query(
        endpoints.url(QStringLiteral("ncbi"), QStringLiteral("pmc/utils/idconv/v1.0/")), query);
}

} // namespace vellumark
