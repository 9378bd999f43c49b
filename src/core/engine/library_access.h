// The way on through the user's own library for a paper that open access could not give: the
// library's OpenURL link resolver, or its login proxy in front of the DOI resolver. These are
// addresses for the person to open in a browser; nothing is ever downloaded through them, since
// libraries forbid automated bulk downloading through their proxies.
#pragma once

#include "config.h"
#include "net/endpoints.h"

#include <QString>

namespace vellumark {

struct LibraryAccess {
    QString link_resolver; // an OpenURL base address, as the library publishes it
    QString proxy_prefix;  // a login prefix ending where the target address goes ("...?url=")
    QString doi_resolver;  // the DOI resolver's base address, which the proxy is sent to

    // The settings link_resolver and proxy_prefix, and the endpoints' DOI resolver.
    static LibraryAccess from_settings(const Settings& settings);

    // Neither the link resolver nor the proxy prefix is set.
    bool empty() const { return link_resolver.isEmpty() && proxy_prefix.isEmpty(); }
};

// The translation key of what is wrong with a setting, or an empty text when it is empty or
// usable: the link resolver must be an http or https address; so must the proxy prefix, which
// must also end with "=", where its login address takes the target address.
QString link_resolver_problem(const QString& link_resolver);
QString proxy_prefix_problem(const QString& proxy_prefix);

// The OpenURL (Z39.88-2004) of the DOI on the resolver's base, which may hold a query already:
// url_ver, rft_id=info:doi/<DOI>, and with a title the journal format and rft.atitle, every value
// percent-encoded from UTF-8.
QString openurl_address(const QString& link_resolver, const QString& doi,
                        const QString& title = {});

// The prefix followed by the DOI resolver's address of the DOI. A prefix whose parameter is
// "qurl=" takes the target percent-encoded, as such login pages expect.
QString proxied_address(const QString& proxy_prefix, const QString& doi_resolver,
                        const QString& doi);

// The address to open for the DOI: the OpenURL when a usable link resolver is set, otherwise the
// proxy's when a usable prefix is set; empty when neither is, or when the text is no DOI.
QString library_address(const LibraryAccess& library, const QString& doi,
                        const QString& title = {});

} // namespace vellumark
