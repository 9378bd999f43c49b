// A plug-in's code module: loaded once per load of the plug-in directory and kept in memory for
// as long as anything made from it (an instance, a source function, a widget) is alive.
#pragma once

#include <vellumark/plugin.h>

#include <QString>

#include <memory>

namespace vellumark {

class PluginModule : public std::enable_shared_from_this<PluginModule> {
public:
    // "plugin" with this platform's extension for shared libraries.
    static QString file_name();

    // Loads the module at path. Returns nullptr for a module that exports no factory `Plugin`
    // (it is not a plug-in). Throws std::runtime_error when the module cannot be loaded or was
    // built for another plug-in SDK or Qt major version; then no code of it has been called
    // beyond its own initialisation.
    static std::shared_ptr<PluginModule> load(const QString& path);

    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // A new instance from the factory. The instance keeps this module loaded; it is deleted by
    // the module's own code. Errors raised by the plug-in's constructor pass through.
    std::shared_ptr<PluginBase> create() const;

private:
    PluginModule() = default;
    void* _symbol(const char* name) const;
    void _check_abi() const;

    // The system's handle; every load counts, and the code goes only with the last close.
    void* _handle = nullptr;
    PluginFactoryFunction _factory = nullptr;
};

} // namespace vellumark
