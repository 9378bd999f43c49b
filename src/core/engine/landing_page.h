// The PDF addresses a publisher's landing page offers: citation_pdf_url meta elements and links
// that look like PDFs, read with a lenient HTML parser that never touches the network.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vellumark {

struct LandingPageLinks {
    // The content of every meta element named citation_pdf_url, in document order, resolved
    // against the page address (publishers often give a path only).
    QStringList meta_urls;
    // Every link whose address or text mentions PDF, resolved against the page address.
    QStringList link_urls;

    // The meta addresses first, then the links: the order in which they are worth trying.
    QStringList candidates() const { return meta_urls + link_urls; }
};

// charset: the one the answer declares (empty when none); it overrides any charset the page
// names itself. Malformed markup yields whatever could be recovered, never an error.
LandingPageLinks read_landing_page(const QByteArray& html, const QString& charset,
                                   const QString& page_url);

} // namespace vellumark
