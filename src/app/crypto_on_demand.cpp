// The libcrypto functions the core calls (the SHA-256 of each saved PDF), each handing its call
// to libcrypto itself, which is opened on the first call (see on_demand_library.h).
#include "on_demand_library.h"

#include <openssl/evp.h>

namespace vellumark {
namespace {

const OnDemandLibrary& crypto_library() {
    static const OnDemandLibrary library("libcrypto.so.3");
    return library;
}

} // namespace
} // namespace vellumark

using vellumark::crypto_library;

EVP_MD_CTX* EVP_MD_CTX_new() {
    VELLUMARK_REAL_FUNCTION(crypto_library(), EVP_MD_CTX_new);
    return real();
}

void EVP_MD_CTX_free(EVP_MD_CTX* context) {
    VELLUMARK_REAL_FUNCTION(crypto_library(), EVP_MD_CTX_free);
    real(context);
}

const EVP_MD* EVP_sha256() {
    VELLUMARK_REAL_FUNCTION(crypto_library(), EVP_sha256);
    return real();
}

int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine) {
    VELLUMARK_REAL_FUNCTION(crypto_library(), EVP_DigestInit_ex);
    return real(context, type, engine);
}

int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t size) {
    VELLUMARK_REAL_FUNCTION(crypto_library(), EVP_DigestUpdate);
    return real(context, data, size);
}

int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size) {
    VELLUMARK_REAL_FUNCTION(crypto_library(), EVP_DigestFinal_ex);
    return real(context, digest, size);
}
