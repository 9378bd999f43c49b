// The interface every Vellumark plug-in implements, and the exports its code module must carry.
//
// A plug-in is a shared library named "plugin" (plugin.so, plugin.dll, plugin.dylib) built
// against this header alone: it links Qt, never the application. Write one class derived from
// PluginBase and export it with VELLUMARK_PLUGIN(YourClass) in exactly one source file:
//
//     class MyPlugin : public vellumark::PluginBase {
//     public:
//         QString name() const override { return QStringLiteral("My source"); }
//         QList<vellumark::SourceEntry> get_sources() override;
//     };
//     VELLUMARK_PLUGIN(MyPlugin)
//
// Threads: download functions run on several download threads at once; every other operation
// is called on the GUI thread. An instance may be destroyed on a download thread, when a
// running batch held the last reference to it.
#pragma once

#include <vellumark/json.h>
#include <vellumark/source.h>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace vellumark {

// Raised whenever this header changes in a way that breaks modules built against an older one.
inline constexpr std::uint32_t PLUGIN_SDK_VERSION = 2;
inline constexpr std::uint32_t PLUGIN_ABI_MAGIC = 0x564d504c; // "VMPL"

// What a module was built against. The application reads it before it creates anything of the
// module, so a module for another SDK or another Qt major version is refused instead of
// crashing on a mismatched object layout.
struct PluginAbi {
    std::uint32_t magic;
    std::uint32_t sdk_version;
    std::uint32_t qt_major;
};

// The configuration a plug-in runs with. The map is never changed in place: configure() builds
// a new one and swaps the pointer, so a holder always sees one whole, consistent map.
using PluginConfig = std::shared_ptr<const Json>;

class PluginBase {
public:
    PluginBase() = default;
    virtual ~PluginBase() = default;
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    // Class-level metadata shown by the application; override the ones you need.
    virtual QString name() const { return {}; }
    virtual QString version() const { return QStringLiteral("1.0.0"); }
    virtual QString description() const { return {}; }
    virtual QString author() const { return {}; }

    // The download sources this plug-in adds after the built-in ones; asked for at the start of
    // every run. Each function follows the source contract of <vellumark/source.h>.
    virtual QList<SourceEntry> get_sources() = 0;

    // The configuration keys with their defaults (a JSON object).
    virtual Json get_default_config() const { return Json::object(); }

    // Makes the defaults overlaid with every member of config the live configuration, whole,
    // then calls on_configured(). Members that are not in the defaults are kept.
    virtual void configure(const Json& config) {
        Json merged = get_default_config();
        if (!merged.is_object())
            merged = Json::object();
        if (config.is_object())
            for (const auto& [key, value] : config.items())
                merged[key] = value;
        _replace_config(std::make_shared<const Json>(std::move(merged)), false);
        on_configured();
    }

    virtual void on_configured() {}

    // The live configuration itself, not a copy: the very map the plug-in runs with. It is
    // immutable, so it stays whole in the caller's hands while configure() installs a new one;
    // read it again to see later changes. A plug-in that was never configured gets its defaults.
    virtual PluginConfig get_config() const {
        {
            std::lock_guard lock(_config_mutex);
            if (!_config->empty())
                return _config;
        }
        Json defaults = get_default_config();
        return _replace_config(std::make_shared<const Json>(std::move(defaults)), true);
    }

    // A widget for the plug-in manager's settings page, created with parent, or nullptr. The
    // dialog owns it. To hand back new values, the widget sets its dynamic properties
    // "config_saved" (true) and "pending_config" (a QVariantMap holding the complete new
    // configuration); the dialog sets "plugin_id" on it.
    virtual QWidget* get_settings_widget(QWidget* parent) {
        Q_UNUSED(parent);
        return nullptr;
    }

    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual Json get_ui_components() { return Json::object(); }
    virtual Json get_config_schema() { return Json::object(); }

    // Whether the sources take part in new runs; set by the plug-in manager.
    bool enabled() const { return _enabled; }
    void set_enabled(bool on) { _enabled = on; }

private:
    // Installs next unless only_if_empty is set and a non-empty map is live already; returns
    // the map that is live afterwards.
    PluginConfig _replace_config(PluginConfig next, bool only_if_empty) const {
        std::lock_guard lock(_config_mutex);
        if (!only_if_empty || _config->empty())
            _config = std::move(next);
        return _config;
    }

    bool _enabled = true;
    mutable std::mutex _config_mutex;
    mutable PluginConfig _config = std::make_shared<const Json>(Json::object());
};

// The two C entry points of a code module, looked up by name.
using PluginAbiFunction = const PluginAbi* (*)();
using PluginFactoryFunction = PluginBase* (*)();
inline constexpr const char* PLUGIN_ABI_SYMBOL = "vellumark_plugin_abi";
inline constexpr const char* PLUGIN_FACTORY_SYMBOL = "Plugin";

} // namespace vellumark

// Exports the ABI record and the factory `Plugin` of a plug-in class. Use once per module.
#define VELLUMARK_PLUGIN(PluginClass)                                                              \
    extern "C" Q_DECL_EXPORT const ::vellumark::PluginAbi* vellumark_plugin_abi() {                \
        static constexpr ::vellumark::PluginAbi abi{                                               \
            ::vellumark::PLUGIN_ABI_MAGIC, ::vellumark::PLUGIN_SDK_VERSION, QT_VERSION_MAJOR};     \
        return &abi;                                                                               \
    }                                                                                              \
    extern "C" Q_DECL_EXPORT ::vellumark::PluginBase* Plugin() {                                   \
        return new PluginClass();                                                                  \
    }
