// vellumark-pdftext: prints the text of a PDF file page by page, so that a malformed file can
// crash or hang this small process instead of the application.
//
// Usage: vellumark-pdftext [--first-pages N] [--skip-pages N] [--metadata] [--lines] FILE.pdf
//   --first-pages N  only the first N pages (all when the document has fewer)
//   --skip-pages N   the first N pages printed without text, as if they had none
//   --metadata       also the document information and the XMP metadata packet
//   --lines          each page as its printed lines with their positions and fonts
//
// Standard output, on success (exit 0):
//   vellumark-pdftext 1\n
//   meta LENGTH\n  followed by LENGTH bytes of UTF-8 text and \n   (only with --metadata)
//   page LENGTH\n  followed by LENGTH bytes of UTF-8 text and \n   (once per page, in order)
//   end COUNT\n                                                    (COUNT = pages printed)
// The metadata text is one "Key: value" line per entry of the document information, then the
// XMP packet as it is stored. With --lines a page's text is "size WIDTH HEIGHT\n", then one
// "LEFT TOP RIGHT BOTTOM FONT_SIZE FONT\tTEXT\n" per printed line in reading order (points from
// the page's top left corner; FONT is the first word's font, "-" when it has no name).
// On failure: one line "vellumark-pdftext: DESCRIPTION" on standard error and a non-zero exit:
// 1 the file cannot be read as a PDF (missing, damaged, encrypted), 2 bad usage, 3 out of memory.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_UNREADABLE = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_OUT_OF_MEMORY = 3;

// Poppler reports why a file failed only through its debug channel; keep the messages for the
// description instead of letting them reach standard error one by one.
void collect_message(const std::string& message, void* closure) {
    auto* messages = static_cast<std::vector<std::string>*>(closure);
    const std::string prefix = "error: ";
    if (messages->size() < 20)
        messages->push_back(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size())
                                                          : message);
}

int fail(const std::string& description, int code) {
    std::fprintf(stderr, "vellumark-pdftext: %s\n", description.c_str());
    return code;
}

// The last message usually names the final reason ("Couldn't read xref table"); the first one
// names the file problem ("Couldn't open file ..."), so both are worth showing when they differ.
std::string describe_load_failure(const std::vector<std::string>& messages) {
    std::string text = "damaged or not a PDF";
    if (messages.empty())
        return text;
    text += " (" + messages.front();
    if (messages.size() > 1 && messages.back() != messages.front())
        text += "; " + messages.back();
    return text + ")";
}

// Poppler's own message for an unreadable file is terse; the system's reason is clearer.
std::string open_problem(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "cannot open '" + path + "': " + std::strerror(errno);
    const bool readable = std::fgetc(file) != EOF || !std::ferror(file);
    const int read_error = errno;
    std::fclose(file);
    if (!readable)
        return "cannot read '" + path + "': " + std::strerror(read_error);
    return {};
}

std::vector<char> page_text(const poppler::page& page) {
    // Reading order, as a person reads the page: the columns of a two-column layout stay
    // apart, which matters for cutting a reference list.
    std::vector<char> utf8 =
        page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    // Poppler ends every page with a form feed; a page without text then comes out empty.
    if (!utf8.empty() && utf8.back() == '\f')
        utf8.pop_back();
    return utf8;
}

// A font name as plain ASCII without the subset prefix ("ABCDEF+Times-Bold" is "Times-Bold"):
// producers write names in any encoding, and the prefix differs between subsets of one font.
std::string plain_font_name(const std::string& name) {
    std::string out;
    const std::size_t plus = name.find('+');
    for (std::size_t i = plus == 6 ? 7 : 0; i < name.size() && out.size() < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c > ' ' && c < 0x7f)
            out.push_back(char(c));
    }
    return out.empty() ? "-" : out;
}

// One printed line gathered from poppler's words, which come in reading order.
struct Line {
    poppler::rectf box;
    double size = 0;
    std::string font;
    std::string text;
};

bool continues_line(const Line& line, const poppler::text_box& word) {
    const poppler::rectf box = word.bbox();
    const double height = std::min(line.box.height(), box.height());
    const double middle = box.y() + box.height() / 2;
    const double line_middle = line.box.y() + line.box.height() / 2;
    return std::abs(middle - line_middle) < height / 2 && box.x() >= line.box.right() - 1 &&
           box.x() - line.box.right() < 3 * std::max(line.size, 1.0);
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xc0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(char(0xe0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(char(0x80 | (c & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(char(0x80 | (c & 0x3f)));
    }
}

// A word's UTF-16 text as UTF-8 on one line. Converted here rather than by ustring::to_utf8,
// which opens a converter for every call, once for every word of the document.
std::string one_line_text(const poppler::ustring& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c < 0xe000) {
            c = 0xfffd; // half of a pair
        }
        append_utf8(out, c == '\n' || c == '\t' || c == '\r' ? char32_t(' ') : c);
    }
    return out;
}

std::vector<Line> page_lines(const poppler::page& page) {
    std::vector<Line> lines;
    bool space_before = false;
    for (const poppler::text_box& word : page.text_list(poppler::page::text_list_include_font)) {
        const std::string text = one_line_text(word.text());
        if (text.empty())
            continue;
        const poppler::rectf box = word.bbox();
        if (lines.empty() || !continues_line(lines.back(), word)) {
            lines.push_back({box, word.get_font_size(), plain_font_name(word.get_font_name()), {}});
        } else {
            Line& line = lines.back();
            const double gap = box.x() - line.box.right();
            if (space_before || gap > line.size * 0.15)
                line.text.push_back(' ');
            const double right = std::max(line.box.right(), box.right());
            const double bottom = std::max(line.box.bottom(), box.bottom());
            line.box.set_left(std::min(line.box.left(), box.left()));
            line.box.set_top(std::min(line.box.top(), box.top()));
            line.box.set_right(right);
            line.box.set_bottom(bottom);
            line.size = std::max(line.size, word.get_font_size());
        }
        lines.back().text += text;
        space_before = word.has_space_after();
    }
    return lines;
}

void append_text(std::vector<char>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// "size WIDTH HEIGHT", then one "LEFT TOP RIGHT BOTTOM FONT_SIZE FONT\tTEXT" line per printed
// line, in points from the page's top left corner.
std::vector<char> page_layout(const poppler::page& page) {
    std::vector<char> out;
    char number[160];
    const poppler::rectf media = page.page_rect();
    std::snprintf(number, sizeof number, "size %.1f %.1f\n", media.width(), media.height());
    append_text(out, number);
    for (const Line& line : page_lines(page)) {
        std::snprintf(number, sizeof number, "%.1f %.1f %.1f %.1f %.1f ", line.box.left(),
                      line.box.top(), line.box.right(), line.box.bottom(), line.size);
        append_text(out, number);
        append_text(out, line.font);
        out.push_back('\t');
        append_text(out, line.text);
        out.push_back('\n');
    }
    return out;
}

void write_frame(const char* word, const std::vector<char>& utf8) {
    std::fprintf(stdout, "%s %zu\n", word, utf8.size());
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

void append(std::vector<char>& out, const std::vector<char>& utf8) {
    out.insert(out.end(), utf8.begin(), utf8.end());
}

std::vector<char> metadata_text(const poppler::document& doc) {
    std::vector<char> text;
    for (const std::string& key : doc.info_keys()) {
        text.insert(text.end(), key.begin(), key.end());
        text.push_back(':');
        text.push_back(' ');
        append(text, doc.info_key(key).to_utf8());
        text.push_back('\n');
    }
    append(text, doc.metadata().to_utf8());
    return text;
}

struct Request {
    std::string path;
    int first_pages = -1; // all
    int skip_pages = 0;
    bool metadata = false;
    bool lines = false;
};

int print_text(const Request& request) {
    const std::string& path = request.path;
    if (const std::string problem = open_problem(path); !problem.empty())
        return fail(problem, EXIT_UNREADABLE);
    std::vector<std::string> messages;
    poppler::set_debug_error_function(&collect_message, &messages);

    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
    if (!doc)
        return fail(describe_load_failure(messages), EXIT_UNREADABLE);
    if (doc->is_locked())
        return fail("the PDF is encrypted and cannot be opened without its password",
                    EXIT_UNREADABLE);

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::fputs("vellumark-pdftext 1\n", stdout);
    if (request.metadata)
        write_frame("meta", metadata_text(*doc));
    const int count =
        request.first_pages < 0 ? doc->pages() : std::min(doc->pages(), request.first_pages);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<poppler::page> page(i < request.skip_pages ? nullptr : doc->create_page(i));
        if (!page)
            write_frame("page", {});
        else
            write_frame("page", request.lines ? page_layout(*page) : page_text(*page));
    }
    std::fprintf(stdout, "end %d\n", count);
    if (std::fflush(stdout) != 0)
        return fail("cannot write the text to standard output", EXIT_UNREADABLE);
    return 0;
}

// The options before the file; false on anything else.
bool parse_request(int argc, char** argv, Request& request) {
    int at = 1;
    for (; at < argc - 1; ++at) {
        const std::string option = argv[at];
        if (option == "--metadata") {
            request.metadata = true;
        } else if (option == "--lines") {
            request.lines = true;
        } else if ((option == "--first-pages" || option == "--skip-pages") && at + 1 < argc - 1) {
            char* end = nullptr;
            const long n = std::strtol(argv[++at], &end, 10);
            if (*end != '\0' || n < 0 || n > 1'000'000)
                return false;
            (option == "--first-pages" ? request.first_pages : request.skip_pages) = int(n);
        } else {
            return false;
        }
    }
    if (at != argc - 1)
        return false;
    request.path = argv[at];
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Request request;
    if (!parse_request(argc, argv, request))
        return fail(
            "usage: vellumark-pdftext [--first-pages N] [--skip-pages N] [--metadata] [--lines] "
            "FILE.pdf",
            EXIT_USAGE);
    try {
        return print_text(request);
    } catch (const std::bad_alloc&) {
        return fail("out of memory", EXIT_OUT_OF_MEMORY);
    }
}
