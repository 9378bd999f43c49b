// vellumark-pdftext: prints the text of a PDF file page by page, so that a malformed file can
// crash or hang this small process instead of the application.
//
// Standard output, on success (exit 0):
//   vellumark-pdftext 1\n
//   page LENGTH\n  followed by LENGTH bytes of UTF-8 text and \n   (once per page, in order)
//   end COUNT\n                                                    (COUNT = number of pages)
// On failure: one line "vellumark-pdftext: DESCRIPTION" on standard error and a non-zero exit:
// 1 the file cannot be read as a PDF (missing, damaged, encrypted), 2 bad usage, 3 out of memory.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <cerrno>
#include <cstdio>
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

void write_page(const std::vector<char>& utf8) {
    std::fprintf(stdout, "page %zu\n", utf8.size());
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

int print_text(const std::string& path) {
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
    const int count = doc->pages();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        write_page(page ? page_text(*page) : std::vector<char>{});
    }
    std::fprintf(stdout, "end %d\n", count);
    if (std::fflush(stdout) != 0)
        return fail("cannot write the text to standard output", EXIT_UNREADABLE);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return fail("usage: vellumark-pdftext FILE.pdf", EXIT_USAGE);
    try {
        return print_text(argv[1]);
    } catch (const std::bad_alloc&) {
        return fail("out of memory", EXIT_OUT_OF_MEMORY);
    }
}
