// Stands in for vellumark-pdftext and misbehaves in the way its argument names, so that the
// reader's handling of a broken helper can be shown without a broken PDF.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace {

void print(const char* text) {
    std::fwrite(text, 1, std::strlen(text), stdout);
}

void print_one_page() {
    print("vellumark-pdftext 1\npage 2\nok\nend 1\n");
}

int allocate_a_lot() {
    constexpr std::size_t size = std::size_t(512) << 20;
    try {
        char* block = new char[size];
        std::memset(block, 1, size);
        print_one_page();
        const bool touched = block[size - 1] == 1;
        delete[] block;
        return touched ? 0 : 1;
    } catch (const std::bad_alloc&) {
        std::fputs("vellumark-pdftext: out of memory\n", stderr);
        return 3;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "crash")
        std::raise(SIGSEGV);
    if (mode == "hang")
        sleep(600);
    if (mode == "late-silent-page") { // silent past a 1 s limit, done well before twice that
        usleep(1'400'000);
        print_one_page();
    }
    if (mode == "endless-output") {
        print("vellumark-pdftext 1\n");
        for (;;)
            print("page 5\nwords\n");
    }
    if (mode == "garbage")
        print("%PDF-1.4 this is not the framed text\n");
    if (mode == "overlong-page")
        print("vellumark-pdftext 1\npage 99\nshort\nend 1\n");
    if (mode == "wrong-count")
        print("vellumark-pdftext 1\npage 2\nok\nend 2\n");
    if (mode == "bad-utf8")
        print("vellumark-pdftext 1\npage 2\n\xff\xfe\nend 1\n");
    if (mode == "described-failure") {
        std::fputs("vellumark-pdftext: cannot open 'x.pdf': Permission denied\n", stderr);
        return 1;
    }
    if (mode == "silent-failure")
        return 7;
    if (mode == "big-allocation")
        return allocate_a_lot();
    if (mode == "one-page")
        print_one_page();
    return 0;
}
