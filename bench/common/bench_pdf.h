// The PDFs the benchmarks' fake worlds serve: real PDFs that a reader opens by their
// cross-reference table, padded to any size.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vellumark::bench {

// A number left-aligned in a field of fixed width: the parts of the PDF around it keep their
// length whatever the number.
inline std::string fixed_width(size_t number) {
    char field[24];
    std::snprintf(field, sizeof field, "%-20zu", number);
    return field;
}

// A PDF that a reader opens by its cross-reference table, as it would a real paper: a catalog,
// one page with a line of text, and an unused stream object padding the file to `size` bytes
// (never less than the smallest such PDF).
inline std::string pdf_body(size_t size) {
    const std::string text = "BT /F1 12 Tf 72 720 Td (A paper served by the fake world) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R"
        " /Resources << /Font << /F1 4 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::string xref = "0000000000 65535 f\r\n";
    const auto add_object = [&](size_t number, const std::string& object) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", pdf.size());
        xref += entry;
        pdf += std::to_string(number) + " 0 obj\n" + object;
    };
    for (size_t i = 0; i < objects.size(); ++i)
        add_object(i + 1, objects[i] + "\nendobj\n");
    const size_t id = objects.size() + 1;
    const std::string header = std::to_string(id) + " 0 obj\n";
    const auto stream_start = [](size_t length) {
        return "<< /Length " + fixed_width(length) + " >>\nstream\n";
    };
    const std::string stream_end = "\nendstream\nendobj\n";
    const std::string table_start = "xref\n0 " + std::to_string(id + 1) + "\n";
    const auto trailer = [&](size_t table) {
        return "trailer\n<< /Size " + std::to_string(id + 1) + " /Root 1 0 R >>\nstartxref\n" +
               fixed_width(table) + "\n%%EOF\n";
    };
    const size_t entry_bytes = 20;
    const size_t fixed = pdf.size() + header.size() + stream_start(0).size() + stream_end.size() +
                         table_start.size() + xref.size() + entry_bytes + trailer(0).size();
    const size_t padding = size > fixed ? size - fixed : 0;
    add_object(id, stream_start(padding));
    pdf.append(padding, 'x');
    pdf += stream_end;
    const size_t table = pdf.size();
    pdf += table_start + xref + trailer(table);
    return pdf;
}

} // namespace vellumark::bench
