// The libcurl functions the core calls, each handing its call to libcurl itself, which is opened
// on the first call (see on_demand_library.h).
#include "on_demand_library.h"

#define CURL_DISABLE_TYPECHECK // the stand-ins are defined under libcurl's own names
#include <curl/curl.h>

#include <QtGlobal>

#include <atomic>
#include <cstdarg>

// The variadic stand-ins have libcurl's own signatures, whose last named parameter is an enum: C
// passes it as an int, and va_start after it is what libcurl itself does. Clang warns on that in
// C++.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

namespace vellumark {
namespace {

// The flags of the program's curl_global_init, applied when the library is opened.
std::atomic<long> global_init_flags{CURL_GLOBAL_DEFAULT};

const OnDemandLibrary& curl_library() {
    static const OnDemandLibrary library = [] {
        const OnDemandLibrary opened("libcurl.so.4");
        const CURLcode code = opened.function<decltype(::curl_global_init)>("curl_global_init")(
            global_init_flags.load());
        if (code != CURLE_OK)
            qFatal("libcurl could not be set up (code %d)", int(code));
        return opened;
    }();
    return library;
}

} // namespace
} // namespace vellumark

using vellumark::curl_library;

// Kept for the opening of the library, which sets libcurl up with these flags before any other
// call reaches it, whichever thread makes the first call: the opening runs once, under the
// guard of a function-local static. A failed set-up ends the program then.
CURLcode curl_global_init(long flags) {
    vellumark::global_init_flags = flags;
    return CURLE_OK;
}

CURL* curl_easy_init() {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_easy_init);
    return real();
}

void curl_easy_cleanup(CURL* handle) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_easy_cleanup);
    real(handle);
}

// The value's type follows from the option's number, as in libcurl, which reads it the same way:
// a long, a pointer, a function pointer, a curl_off_t or (a blob) a pointer.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_easy_setopt);
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = real(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = real(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = real(handle, option, va_arg(args, curl_off_t));
    else
        code = real(handle, option, va_arg(args, void*));
    va_end(args);
    return code;
}

CURLcode curl_easy_perform(CURL* handle) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_easy_perform);
    return real(handle);
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_easy_getinfo);
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return real(handle, info, out);
}

const char* curl_easy_strerror(CURLcode code) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_easy_strerror);
    return real(code);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_slist_append);
    return real(list, text);
}

void curl_slist_free_all(curl_slist* list) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_slist_free_all);
    real(list);
}

CURLSH* curl_share_init() {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_share_init);
    return real();
}

// The value's type per option, as libcurl reads it.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_share_setopt);
    va_list args;
    va_start(args, option);
    CURLSHcode code;
    switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
        code = real(share, option, va_arg(args, int));
        break;
    case CURLSHOPT_LOCKFUNC:
        code = real(share, option, va_arg(args, curl_lock_function));
        break;
    case CURLSHOPT_UNLOCKFUNC:
        code = real(share, option, va_arg(args, curl_unlock_function));
        break;
    case CURLSHOPT_USERDATA:
        code = real(share, option, va_arg(args, void*));
        break;
    default:
        code = CURLSHE_BAD_OPTION;
    }
    va_end(args);
    return code;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
    VELLUMARK_REAL_FUNCTION(curl_library(), curl_share_cleanup);
    return real(share);
}
