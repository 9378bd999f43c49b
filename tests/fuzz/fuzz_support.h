// What every fuzz target shares: the input as text, a check that stops the run with its reason,
// and a private folder per input.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points; the regression runner calls the same ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace vellumark::fuzz {

inline QByteArray bytes_of(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken promise of the code under test: a finding, reported as a crash so both libFuzzer and
// the regression run stop on it.
[[noreturn]] inline void finding(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz finding at %s:%d: %s\n", file, line, what);
    std::abort();
}

} // namespace vellumark::fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::vellumark::fuzz::finding(#condition, __FILE__, __LINE__);                            \
    } while (false)
