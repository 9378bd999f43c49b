// The settings file as a user may have edited it: loading never fails, the typed reads stay in
// range, and what is saved loads back the same.
#include "fuzz_support.h"

#include "config.h"
#include "support/files.h"

#include <QTemporaryDir>

using namespace vellumark;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.json"));
    test::write_file(path, fuzz::bytes_of(data, size));
    const Settings settings = config::load(path);
    FUZZ_CHECK(settings.is_object());
    const SettingsView view(settings);
    FUZZ_CHECK(view.threads() >= 1 && view.threads() <= 10);
    FUZZ_CHECK(view.plugin_configs().is_object() && view.endpoints().is_object());
    (void)view.lang(), (void)view.email(), (void)view.out_dir(), (void)view.enabled_plugins();

    const QString copy = dir.filePath(QStringLiteral("copy.json"));
    config::save(settings, copy);
    FUZZ_CHECK(config::load(copy) == settings);
    return 0;
}
