// A shared library that the desktop application opens the first time it calls one of its
// functions instead of when it starts. The files curl_on_demand.cpp, zip_on_demand.cpp and
// crypto_on_demand.cpp define the libcurl, libzip and libcrypto functions the core calls; linked
// into a program, these stand-ins take the place of the libraries, which the linker then leaves
// out, since it keeps only the libraries a program needs. Opening libcurl brings in the TLS,
// Kerberos and LDAP libraries behind it, so a window that starts without it starts sooner and
// smaller.
#pragma once

namespace vellumark {

class OnDemandLibrary {
public:
    // Opens the library; when it cannot be opened the program ends with the loader's message,
    // as it would have at its start had it been linked.
    explicit OnDemandLibrary(const char* soname);

    // The library's function `name` of the type Function; a missing one ends the program too.
    template <typename Function> Function* function(const char* name) const {
        return reinterpret_cast<Function*>(_symbol(name));
    }

private:
    void* _symbol(const char* name) const;

    const char* _soname;
    void* _handle;
};

} // namespace vellumark

// Begins a stand-in's body: `real` is the library's own function of that name, looked up on the
// first call.
#define VELLUMARK_REAL_FUNCTION(library, name)                                                     \
    static const auto real = (library).function<decltype(::name)>(#name)
