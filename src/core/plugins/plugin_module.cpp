#include "plugins/plugin_module.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <map>
#include <mutex>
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

namespace {

#if defined(Q_OS_WIN)
void* open_library(const QString& path) {
    return LoadLibraryW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()));
}
QString load_error(const QString& path) {
    return QStringLiteral("cannot load %1: error %2").arg(path).arg(GetLastError());
}
void* find_symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void close_library(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
// Every symbol is bound at once, so a module missing one fails here with a message rather than
// later inside a download thread; its symbols stay out of the global namespace.
void* open_library(const QString& path) {
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}
QString load_error(const QString&) {
    return QString::fromLocal8Bit(dlerror());
}
void* find_symbol(void* handle, const char* name) {
    return dlsym(handle, name);
}
void close_library(void* handle) {
    dlclose(handle);
}
#endif

QByteArray content_hash(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw std::runtime_error(to_std(QStringLiteral("cannot read %1").arg(path)));
    return hash.result().toHex();
}

// The system hands out the code it loaded first under a path for as long as that code is in
// memory (and it may stay there for good), even after a new module was installed there. So a
// path first loaded with other content is loaded through a copy of its own, beside it.
QString path_for_fresh_code(const QString& path) {
    static std::mutex mutex;
    static std::map<QString, QByteArray> first_content;
    const QByteArray hash = content_hash(path);
    std::lock_guard lock(mutex);
    if (first_content.try_emplace(path, hash).first->second == hash)
        return path;
    const QString copy = QFileInfo(path).dir().filePath(QStringLiteral(".plugin-") +
                                                        QString::fromLatin1(hash.left(16)) + '-' +
                                                        PluginModule::file_name());
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        throw std::runtime_error(to_std(QStringLiteral("cannot copy %1").arg(path)));
    return copy;
}

} // namespace

PluginModule::~PluginModule() {
    if (_handle)
        close_library(_handle);
}

std::shared_ptr<PluginModule> PluginModule::load(const QString& path) {
    std::shared_ptr<PluginModule> module(new PluginModule());
    const QString load_path = path_for_fresh_code(path);
    module->_handle = open_library(load_path);
    const QString error = module->_handle ? QString() : load_error(path);
    if (load_path != path)
        QFile::remove(load_path); // the loaded code stays in memory where the system allows
    if (!module->_handle)
        throw std::runtime_error(to_std(error));
    module->_factory =
        reinterpret_cast<PluginFactoryFunction>(module->_symbol(PLUGIN_FACTORY_SYMBOL));
    if (!module->_factory)
        return nullptr;
    module->_check_abi();
    return module;
}

void* PluginModule::_symbol(const char* name) const {
    return find_symbol(_handle, name);
}

void PluginModule::_check_abi() const {
    auto abi_of = reinterpret_cast<PluginAbiFunction>(_symbol(PLUGIN_ABI_SYMBOL));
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
