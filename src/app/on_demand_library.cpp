/*
 * Opens a shared library and looks up its functions, ending the program when either fails, so
 * callers never receive a null address.
 */
#include "on_demand_library.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace vellumark {

OnDemandLibrary::OnDemandLibrary(const char* soname)
    : _soname(soname)
    , _handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (!_handle)
        qFatal("%s cannot be opened: %s", soname, dlerror());
}

void* OnDemandLibrary::_symbol(const char* name) const {
    void* symbol = dlsym(_handle, name);
    if (!symbol)
        qFatal("%s has no function %s: %s", _soname, name, dlerror());
    return symbol;
}

} // namespace vellumark
