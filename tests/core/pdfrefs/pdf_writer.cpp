/*
 * Builds a whole PDF in memory as numbered objects: each page turns into a compressed content
 * stream and a page object that points to it, and the object table then writes every body, the
 * cross-reference table and the trailer. Numbers follow the order of adding, and the catalog and
 * page tree must come first, because the texts "1 0 R" and "2 0 R" are written out literally.
 */
#include "pdf_writer.h"

namespace vellumark::test {

namespace {

// Parentheses delimit a PDF string and the backslash escapes, so these three get a backslash:
// `a(b` is written as `(a\(b)`.
QByteArray pdf_string(const QString& text) {
    QByteArray out = "(";
    for (const char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

constexpr double PAGE_HEIGHT = 842;

// Listed lines share one text object: the first baseline is at 780, 62 points below the top, and
// T* steps down 13 points, so the second is at 75. Each placed piece opens its own BT, since Td
// adds up within a text object. PDF counts y from the bottom, so a piece with y 200 lands at 642.
QByteArray text_content(const PdfPage& page) {
    QByteArray content;
    if (!page.lines.isEmpty()) {
        content = "BT /F1 10 Tf 13 TL 56 780 Td\n";
        for (const QString& line : page.lines)
            content += pdf_string(line) + " Tj T*\n";
        content += "ET\n";
    }
    for (const PlacedText& piece : page.placed)
        content += "BT /F1 " + QByteArray::number(piece.size) + " Tf " +
                   QByteArray::number(piece.x) + " " + QByteArray::number(PAGE_HEIGHT - piece.y) +
                   " Td " + pdf_string(piece.text) + " Tj ET\n";
    return content;
}

// A 2 x 2 grey picture, the whole content of a page without a text layer.
QByteArray image_content() {
    // Four samples of one byte each fill the 2 x 2 picture; cm stretches it to 200 x 200 points.
    return QByteArray("q 200 0 0 200 100 400 cm BI /W 2 /H 2 /CS /G /BPC 8 ID ") +
           QByteArray("\x20\x80\xc0\xff", 4) + " EI Q\n";
}

QByteArray flate_stream(const QByteArray& data) {
    // qCompress puts a four-byte length before the zlib stream that /FlateDecode expects.
    const QByteArray packed = qCompress(data).mid(4);
    // /Length counts the packed bytes only, without the line break before endstream.
    return "<< /Length " + QByteArray::number(packed.size()) +
           " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream";
}

// An object's number is its index plus one, so `set` takes only numbers that `add` has returned.
class ObjectTable {
public:
    int add(const QByteArray& body) {
        _bodies << body;
        return int(_bodies.size());
    }
    void set(int number, const QByteArray& body) { _bodies[number - 1] = body; }

    QByteArray file(const QByteArray& trailer_extra) const {
        QByteArray out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < _bodies.size(); ++i) {
            // The offset is taken before the object is written, as the table must point at its "N
            // 0 obj"; the first is 15, right after the header.
            offsets << out.size();
            out += QByteArray::number(i + 1) + " 0 obj\n" + _bodies[i] + "\nendobj\n";
        }
        const qsizetype xref_at = out.size();
        // The count includes the free entry 0. Each entry must be exactly 20 bytes, hence the
        // ten-digit padding and the space before the line break.
        out += "xref\n0 " + QByteArray::number(_bodies.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(_bodies.size() + 1) + " /Root 1 0 R " +
               trailer_extra + ">>\nstartxref\n" + QByteArray::number(xref_at) + "\n%%EOF\n";
        return out;
    }

private:
    QList<QByteArray> _bodies;
};

} // namespace

QByteArray make_pdf(const QList<PdfPage>& pages, const PdfOptions& options) {
    ObjectTable objects;
    objects.add("<< /Type /Catalog /Pages 2 0 R >>");
    // Reserves number 2 with an empty body, since the pages name their parent before the list of
    // kids is known; `set` fills it after the loop. With the font as 3, the first page takes 4 for
    // its content and 5 for itself, the second 6 and 7.
    const int pages_object = objects.add({});
    const int font = objects.add(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    QByteArray kids;
    for (const PdfPage& page : pages) {
        const int content = objects.add(flate_stream(
            page.lines.isEmpty() && page.placed.isEmpty() ? image_content() : text_content(page)));
        const int page_object = objects.add(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " +
            QByteArray::number(font) + " 0 R >> >> /Contents " + QByteArray::number(content) +
            " 0 R >>");
        kids += QByteArray::number(page_object) + " 0 R ";
    }
    objects.set(pages_object, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                  QByteArray::number(pages.size()) + " >>");
    QByteArray trailer;
    if (!options.info.isEmpty()) {
        QByteArray entries;
        for (const auto& [key, value] : options.info)
            entries += "/" + key.toLatin1() + " " + pdf_string(value) + " ";
        // The object has to be added before `file` runs, which fixes /Size and the offsets.
        trailer = "/Info " + QByteArray::number(objects.add("<< " + entries + ">>")) + " 0 R ";
    }
    if (!options.password_protected)
        return objects.file(trailer);
    // Owner and user keys that no empty password produces: opening needs the password.
    const QByteArray key(32, '\x5a');
    const int encrypt = objects.add("<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + key.toHex() +
                                    "> /U <" + key.toHex() + "> >>");
    return objects.file(trailer + "/Encrypt " + QByteArray::number(encrypt) + " 0 R /ID [<" +
                        QByteArray(16, '\x11').toHex() + "> <" + QByteArray(16, '\x11').toHex() +
                        ">] ");
}

} // namespace vellumark::test
