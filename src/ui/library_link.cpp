/*
 * Hands a paper's library address to the desktop; an empty address and a failed opening both end
 * in the same message naming the DOI.
 */
#include "library_link.h"

#include "i18n.h"
#include "prompts.h"

#include <QUrl>

namespace vellumark {

QString open_through_library(const LibraryAccess& library, const QString& doi, const QString& title,
                             const QString& lang) {
    const QString address = library_address(library, doi, title);
    if (!address.isEmpty() && prompts::open_url(QUrl(address)))
        return {};
    return t(lang, QStringLiteral("status_library_not_opened"), {{QStringLiteral("doi"), doi}});
}

} // namespace vellumark
