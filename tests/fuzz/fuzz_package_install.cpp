// A plug-in package of any bytes installed into an empty plug-in directory: whatever happens,
// nothing is written outside the plug-in's own folder, and a refused package leaves nothing.
#include "fuzz_support.h"

#include "plugins/plugin_manager.h"

#include "support/files.h"
#include <QDir>

#include <QFile>
#include <QTemporaryDir>

using namespace vellumark;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QTemporaryDir root;
    FUZZ_CHECK(root.isValid());
    const QString package = root.filePath(QStringLiteral("package.vmp"));
    test::write_file(package, fuzz::bytes_of(data, size));
    const QString plugins = root.filePath(QStringLiteral("plugins"));
    Settings settings = config::DEFAULTS();
    PluginManager manager(plugins, settings, [](const QString&) {});
    const PluginActionResult result = manager.install_plugin(package);

    // Hidden and System make leftovers such as dot files and broken links count too. A folder that
    // was never created lists as empty, which suits a refused package.
    const QStringList installed = QDir(plugins).entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
    FUZZ_CHECK(result.success ? installed.size() == 1 : installed.isEmpty());
    for (const QString& entry : test::entries_below(root.path())) {
        // With an installed folder abc, plugins/abc and plugins/abc/main.js pass, while
        // plugins/abcd fails because the prefix ends in a slash. After a refusal only the package
        // and the bare plugins folder may remain; the isEmpty tests also keep first() from being
        // called on an empty list.
        const bool ours =
            entry == QLatin1String("package.vmp") || entry == QLatin1String("plugins") ||
            (!installed.isEmpty() &&
             entry.startsWith(QLatin1String("plugins/") + installed.first() + '/')) ||
            (!installed.isEmpty() && entry == QLatin1String("plugins/") + installed.first());
        FUZZ_CHECK(ours);
    }
    return 0;
}
