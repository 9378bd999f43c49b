// What kind of copy a saved PDF is: the Unpaywall answer the chain already fetched says it for
// every open location it names; otherwise the delivering source says what it knows itself. The
// witness reads the answers as they pass through a download's session, so no request is added.
#pragma once

#include "engine/records.h"
#include "net/endpoints.h"

#include <vellumark/http_session.h>
#include <vellumark/json.h>

#include <QString>
#include <QStringList>

namespace vellumark {

class CopyWitness {
public:
    explicit CopyWitness(Endpoints endpoints);

    // Keeps what an answer of Unpaywall or of Semantic Scholar's paper lookup says about the
    // paper's open copies; any other answer is passed over.
    void observe(const QString& url, const HttpResponse& response);

    // The copy that source delivered, reached through these addresses (the one asked for, the
    // one finally answered, the page that named it). A location of the Unpaywall answer at one
    // of them gives all four facts; otherwise only what the source itself says, the rest unknown.
    CopyKind kind_of(const QString& source, const QStringList& addresses) const;

private:
    CopyKind _from_unpaywall(const Json& location) const;
    CopyKind _from_source(const QString& source, const QStringList& addresses) const;

    Endpoints _endpoints;
    Json _unpaywall;       // the answer, null until one arrived
    Json _open_access_pdf; // Semantic Scholar's openAccessPdf, null until one arrived
};

} // namespace vellumark
