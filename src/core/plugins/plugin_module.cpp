#include "plugins/plugin_module.h"

#include <stdexcept>

namespace vellumark {

QString PluginModule::file_name() {
#if defined(Q_OS_WIN)
    return QStringLiteral("plugin.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("plugin.dylib");
#else
    return QStringLiteral("plugin.so");
#endif
}

PluginModule::PluginModule(const QString& path)
    : _library(path) {
    // Every symbol is bound now, so a module missing one fails here with a message rather
    // than later inside a download thread.
    _library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
}

PluginModule::~PluginModule() {
    if (_library.isLoaded())
        _library.unload();
}

std::shared_ptr<PluginModule> PluginModule::load(const QString& path) {
    std::shared_ptr<PluginModule> module(new PluginModule(path));
    if (!module->_library.load())
        throw std::runtime_error(to_std(module->_library.errorString()));
    module->_factory =
        reinterpret_cast<PluginFactoryFunction>(module->_library.resolve(PLUGIN_FACTORY_SYMBOL));
    if (!module->_factory)
        return nullptr;
    module->_check_abi();
    return module;
}

void PluginModule::_check_abi() {
    auto abi_of = reinterpret_cast<PluginAbiFunction>(_library.resolve(PLUGIN_ABI_SYMBOL));
    const PluginAbi* abi = abi_of ? abi_of() : nullptr;
    if (!abi || abi->magic != PLUGIN_ABI_MAGIC)
        throw std::runtime_error("module was not built with the Vellumark plug-in SDK "
                                 "(it has no vellumark_plugin_abi record)");
    if (abi->sdk_version != PLUGIN_SDK_VERSION || abi->qt_major != QT_VERSION_MAJOR)
        throw std::runtime_error(
            to_std(QStringLiteral("module was built for plug-in SDK %1 and Qt %2, but this "
                                  "application provides plug-in SDK %3 and Qt %4")
                       .arg(abi->sdk_version)
                       .arg(abi->qt_major)
                       .arg(PLUGIN_SDK_VERSION)
                       .arg(QT_VERSION_MAJOR)));
}

std::shared_ptr<PluginBase> PluginModule::create() const {
    PluginBase* instance = _factory();
    if (!instance)
        throw std::runtime_error("the module's Plugin() gave no instance");
    auto keep_loaded = shared_from_this();
    return std::shared_ptr<PluginBase>(instance,
                                       [keep_loaded](PluginBase* plugin) { delete plugin; });
}

} // namespace vellumark
