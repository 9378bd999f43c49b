// The libzip functions the core calls (to unpack plug-in packages), each handing its call to
// libzip itself, which is opened on the first call (see on_demand_library.h).
#include "on_demand_library.h"

#include <zip.h>

namespace vellumark {
namespace {

const OnDemandLibrary& zip_library() {
    static const OnDemandLibrary library("libzip.so.4");
    return library;
}

} // namespace
} // namespace vellumark

using vellumark::zip_library;

zip_t* zip_open(const char* path, int flags, int* error) {
    // The macro turns the name into the lookup string and takes the type from zip.h, so name and
    // signature must match the header. The address sits in a static: three opens cost one lookup.
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_open);
    return real(path, flags, error);
}

void zip_discard(zip_t* archive) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_discard);
    real(archive);
}

zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_get_num_entries);
    return real(archive, flags);
}

const char* zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_get_name);
    return real(archive, index, flags);
}

// A name that is not found comes back as libzip's negative result, which is why the return type is
// signed although indexes are not.
zip_int64_t zip_name_locate(zip_t* archive, const char* name, zip_flags_t flags) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_name_locate);
    return real(archive, name, flags);
}

int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_stat_index);
    return real(archive, index, flags, stat);
}

int zip_file_get_external_attributes(zip_t* archive, zip_uint64_t index, zip_flags_t flags,
                                     zip_uint8_t* opsys, zip_uint32_t* attributes) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_file_get_external_attributes);
    return real(archive, index, flags, opsys, attributes);
}

zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_fopen_index);
    return real(archive, index, flags);
}

// The count may be smaller than the size asked for, and a negative one means failure; both pass
// through unchanged.
zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t size) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_fread);
    return real(file, buffer, size);
}

int zip_fclose(zip_file_t* file) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_fclose);
    return real(file);
}

const char* zip_strerror(zip_t* archive) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_strerror);
    return real(archive);
}

const char* zip_file_strerror(zip_file_t* file) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_file_strerror);
    return real(file);
}

// Turns the plain code that zip_open leaves in its error argument into an object
// zip_error_strerror can describe. Each object set up here needs zip_error_fini afterwards.
void zip_error_init_with_code(zip_error_t* error, int code) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_error_init_with_code);
    real(error, code);
}

const char* zip_error_strerror(zip_error_t* error) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_error_strerror);
    return real(error);
}

// The text from zip_error_strerror belongs to the error object, so it must be used or copied
// before this call.
void zip_error_fini(zip_error_t* error) {
    VELLUMARK_REAL_FUNCTION(zip_library(), zip_error_fini);
    real(error);
}
