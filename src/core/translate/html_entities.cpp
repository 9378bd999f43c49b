/*
 * Replaces character references in one pass over the text. A regular expression finds candidates,
 * referenced() sends each to the numeric or the named lookup, and a candidate without a valid code
 * point stays as written. Output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
 */
#include "translate/html_entities.h"

#include <libxml/HTMLparser.h>

#include <QRegularExpression>

#include <optional>

namespace vellumark {

namespace {

constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// The pattern's length limits keep the digits within a uint but not within Unicode: "9999999"
// parses and is then refused as above 1114111. Zero and lone surrogates are refused too.
std::optional<char32_t> numeric(const QString& digits, int base) {
    bool ok = false;
    const uint value = digits.toUInt(&ok, base);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (!ok || value == 0 || value > LAST_CODE_POINT || surrogate)
        return std::nullopt;
    return char32_t(value);
}

std::optional<char32_t> named(const QString& name) {
    const QByteArray latin = name.toLatin1();
    const htmlEntityDesc* entity =
        htmlEntityLookup(reinterpret_cast<const xmlChar*>(latin.constData()));
    if (!entity)
        return std::nullopt;
    return char32_t(entity->value);
}

std::optional<char32_t> referenced(const QString& body) {
    if (body.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
        return numeric(body.mid(2), 16);
    if (body.startsWith('#'))
        return numeric(body.mid(1), 10);
    return named(body);
}

} // namespace

QString decode_html_entities(const QString& text) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    if (!text.contains('&'))
        return text;
    QString out;
    qsizetype copied = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<char32_t> c = referenced(m.captured(1));
        // Leaving copied alone carries the invalid reference over with the next piece. In
        // "a&foo;b&#39;c" the match at 7 copies "a&foo;b" from 0, then adds the apostrophe.
        if (!c)
            continue;
        out += text.mid(copied, m.capturedStart() - copied);
        out += QString::fromUcs4(&*c, 1);
        copied = m.capturedEnd();
    }
    return out + text.mid(copied);
}

} // namespace vellumark
