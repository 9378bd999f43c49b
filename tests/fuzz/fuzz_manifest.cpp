// A plug-in manifest of any bytes: a clear error or an object, and only ids that name one folder.
#include "fuzz_support.h"

#include "plugins/plugin_manifest.h"

#include <stdexcept>

using namespace vellumark;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json manifest;
    try {
        manifest = parse_manifest(fuzz::bytes_of(data, size));
    } catch (const std::runtime_error&) { // ManifestSyntaxError among them
        return 0;
    }
    FUZZ_CHECK(manifest.is_object());
    try {
        const QString id = plugin_id_of(manifest, QStringLiteral("folder"));
        FUZZ_CHECK(is_valid_plugin_id(id));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
