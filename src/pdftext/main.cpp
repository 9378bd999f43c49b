// vellumark-pdftext: prints the text of a PDF file page by page, so that a malformed file can
// crash or hang this small process instead of the application.
//
// Usage: vellumark-pdftext [--first-pages N] [--metadata] FILE.pdf
//   --first-pages N  only the first N pages (all when the document has fewer)
//   --metadata       also the document information and the XMP metadata packet
//
// Standard output, on success (exit 0):
//   vellumark-pdftext 1\n
//   meta LENGTH\n  followed by LENGTH bytes of UTF-8 text and \n   (only with --metadata)
//   page LENGTH\n  followed by LENGTH bytes of UTF-8 text and \n   (once per page, in order)
//   end COUNT\n                                                    (COUNT = pages printed)
// The metadata text is one "Key: value" line per entry of the document information, then the
// XMP packet as it is stored.
// On failure: one line "vellumark-pdftext: DESCRIPTION" on standard error and a non-zero exit:
// 1 the file cannot be read as a PDF (missing, damaged, encrypted), 2 bad usage, 3 out of memory.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <cerrno>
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
    bool metadata = false;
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
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        write_frame("page", page ? page_text(*page) : std::vector<char>{});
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
        } else if (option == "--first-pages" && at + 1 < argc - 1) {
            char* end = nullptr;
            const long n = std::strtol(argv[++at], &end, 10);
            if (*end != '\0' || n < 0 || n > 1'000'000)
                return false;
            request.first_pages = int(n);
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
        return fail("usage: vellumark-pdftext [--first-pages N] [--metadata] FILE.pdf", EXIT_USAGE);
    try {
        return print_text(request);
    } catch (const std::bad_alloc&) {
        return fail("out of memory", EXIT_OUT_OF_MEMORY);
    }
}
