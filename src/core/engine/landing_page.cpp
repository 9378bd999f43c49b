#include "engine/landing_page.h"

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QUrl>

#include <limits>
#include <memory>
#include <optional>

namespace vellumark {

namespace {

struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

QString utf8_text(const xmlChar* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// A declared charset libxml2 has no decoder for is dropped, so the parser falls back to its
// own detection instead of refusing the page.
QByteArray decodable_charset(const QString& charset) {
    if (charset.isEmpty())
        return {};
    const QByteArray name = charset.toLatin1();
    xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(name.constData());
    if (!handler)
        return {};
    xmlCharEncCloseFunc(handler);
    return name;
}

// libxml2 reports failed character conversions straight to its generic error handler, which
// prints to standard error whatever the parse options say. The handler is per thread, so it is
// silenced here for the parse alone.
class QuietLibxml {
public:
    QuietLibxml()
        : _handler(xmlGenericError)
        , _context(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &ignore);
    }
    ~QuietLibxml() { xmlSetGenericErrorFunc(_context, _handler); }
    QuietLibxml(const QuietLibxml&) = delete;
    QuietLibxml& operator=(const QuietLibxml&) = delete;

private:
    static void ignore(void*, const char*, ...) {}
    xmlGenericErrorFunc _handler;
    void* _context;
};

Document parse_html(const QByteArray& html, const QString& charset) {
    static const bool initialised = (xmlInitParser(), true); // once, before threads race on it
    Q_UNUSED(initialised);
    if (html.isEmpty() || html.size() > std::numeric_limits<int>::max())
        return nullptr;
    const int options =
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    const QuietLibxml quiet;
    // A charset given here beats any the page names itself; without one the page's own applies.
    const QByteArray encoding = decodable_charset(charset);
    return Document(htmlReadMemory(html.constData(), int(html.size()), nullptr,
                                   encoding.isEmpty() ? nullptr : encoding.constData(), options));
}

// The node after `node` in document order within `scope`, or null at the end. Iterative, so
// that a deeply nested page cannot exhaust the stack.
xmlNode* next_in_order(xmlNode* node, const xmlNode* scope) {
    if (node->type == XML_ELEMENT_NODE && node->children)
        return node->children;
    for (; node && node != scope; node = node->parent)
        if (node->next)
            return node->next;
    return nullptr;
}

template <typename Visit> void for_each_below(xmlNode* scope, Visit&& visit) {
    for (xmlNode* node = scope->children; node; node = next_in_order(node, scope))
        visit(node);
}

bool is_element(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

std::optional<QString> attribute(xmlNode* element, const char* name) {
    xmlChar* value = xmlGetProp(element, BAD_CAST name);
    if (!value)
        return std::nullopt;
    QString text = utf8_text(value);
    xmlFree(value);
    return text;
}

// The texts of the element and its descendants joined with single spaces.
QString joined_text(xmlNode* element) {
    QStringList pieces;
    for_each_below(element, [&](xmlNode* node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            pieces << utf8_text(node->content);
    });
    return pieces.join(' ');
}

// The address text resolved against the page (relative addresses become absolute).
std::optional<QString> resolved(const QString& address, const QUrl& page) {
    const QUrl target = page.resolved(QUrl(address.trimmed()));
    if (!target.isValid() || target.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(target.toEncoded());
}

// The PDF address of a citation_pdf_url meta element, if it is one and names an address.
std::optional<QString> meta_pdf_url(xmlNode* meta, const QUrl& page) {
    QString name = attribute(meta, "name").value_or(QString());
    if (name.isEmpty())
        name = attribute(meta, "property").value_or(QString());
    if (!name.toLower().contains(QLatin1String("citation_pdf_url")))
        return std::nullopt;
    const QString content = attribute(meta, "content").value_or(QString());
    return content.trimmed().isEmpty() ? std::nullopt : resolved(content, page);
}

// The absolute address of a link that looks like a PDF by its address or its text.
std::optional<QString> link_pdf_url(xmlNode* anchor, const QUrl& page) {
    const std::optional<QString> href = attribute(anchor, "href");
    if (!href)
        return std::nullopt;
    if (!href->toLower().contains(QLatin1String(".pdf")) &&
        !joined_text(anchor).toLower().contains(QLatin1String("pdf")))
        return std::nullopt;
    return resolved(*href, page);
}

} // namespace

LandingPageLinks read_landing_page(const QByteArray& html, const QString& charset,
                                   const QString& page_url) {
    LandingPageLinks links;
    const Document doc = parse_html(html, charset);
    if (!doc)
        return links;
    const QUrl page(page_url);
    for_each_below(reinterpret_cast<xmlNode*>(doc.get()), [&](xmlNode* node) {
        std::optional<QString> url;
        if (is_element(node, "meta") && (url = meta_pdf_url(node, page)))
            links.meta_urls << *url;
        else if (is_element(node, "a") && (url = link_pdf_url(node, page)))
            links.link_urls << *url;
    });
    return links;
}

} // namespace vellumark
