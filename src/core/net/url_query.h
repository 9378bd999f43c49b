// How text goes into request addresses, decided in one place: query values, the two forms of a
// DOI in a path, and secrets hidden again in addresses that a failure text names.
#pragma once

#include <vellumark/http_session.h>

#include <QByteArray>
#include <QString>

namespace vellumark {

// "k=v&k2=v2" with keys and values percent-encoded from UTF-8, except letters, digits, "-._~"
// and "/:@,|", which services read as they are (a DOI's "/" and ":", an e-mail's "@", comma
// lists of fields, "|" between alternatives). A space is "%20", a "+" is "%2B": never read as
// each other.
QByteArray encode_query(const QueryList& query);

// The address with the query appended after "?", or after "&" when it has a query already.
QString with_query(const QString& url, const QueryList& query);

// The text as one path segment: every byte of its UTF-8 form except letters, digits and "-._~"
// percent-encoded, the slash included (10.1000/xyz becomes 10.1000%2Fxyz).
QString encode_path_segment(const QString& text);

// The DOI in a path whose "/" stays a separator: only the characters that would end the path or
// start an escape ("%", "#", "?") are percent-encoded.
QString doi_for_path(const QString& doi);

// The address with the value of every query key that carries a secret (api_key), and a user
// name and password before the host, replaced by "***", for any text that names an address.
QString redact_address(const QString& url);

// Whether the address carries a secret in its query (api_key).
bool carries_secret(const QString& url);

// The address without the query items that carry a secret.
QString without_secrets(const QString& url);

// What a request for target sends as its Referer when it was found on the page at page_url: the
// page's address without query and fragment, which may hold keys or session tokens; nothing for
// another server (host, port or scheme) when the page's own address carried a key.
QString referer_for(const QString& page_url, const QString& target);

} // namespace vellumark
