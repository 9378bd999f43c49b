// A small plug-in whose faults and exports are chosen at build time, one module per case.
#include <vellumark/plugin.h>

#include <stdexcept>

namespace {

using namespace vellumark;

#ifdef FAULT_CONSTRUCT_OWN_ERROR
// An error type whose code, text included, lives only in this module.
class OwnError : public std::exception {
public:
    const char* what() const noexcept override { return "own error type"; }
};
#endif

class TestPlugin : public PluginBase {
public:
    TestPlugin() {
#ifdef FAULT_CONSTRUCT
        throw std::runtime_error("constructor refused");
#endif
#ifdef FAULT_CONSTRUCT_OWN_ERROR
        throw OwnError();
#endif
    }

    QString name() const override {
        return QStringLiteral(TEST_PLUGIN_NAME);
    }
    QString version() const override {
        return QStringLiteral("2.5.0");
    }
    QString description() const override {
        return QStringLiteral("test plug-in");
    }
    QString author() const override {
        return QStringLiteral("Tests");
    }

    Json get_default_config() const override {
        return Json{{"a", 1}};
    }

    // One source that names its plug-in, the DOI and the configured "a" in its reason.
    QList<SourceEntry> get_sources() override {
#ifdef FAULT_SOURCES
        throw std::runtime_error("sources refused");
#endif
        auto fetch = [this](const QString& doi, HttpSession&) {
            const int a = get_config()->value("a", 0);
            return SourceResult::fail(QStringLiteral("%1|%2|%3").arg(name(), doi).arg(a));
        };
        return {SourceEntry{name() + QStringLiteral(" Source"), fetch}};
    }

    void on_enable() override {
        ++_enables;
#ifdef FAULT_ENABLE
        throw std::runtime_error("enable refused");
#endif
    }

    void on_disable() override {
        ++_disables;
#ifdef FAULT_DISABLE
        throw std::runtime_error("disable refused");
#endif
    }

    // How often the hooks ran on this instance, for the tests to read.
    Json get_ui_components() override {
        return Json{{"on_enable", _enables}, {"on_disable", _disables}};
    }

private:
    int _enables = 0;
    int _disables = 0;
};

} // namespace

#if defined(EXPORT_ABI_SDK) || defined(EXPORT_ABI_QT)
#ifndef EXPORT_ABI_SDK
#define EXPORT_ABI_SDK PLUGIN_SDK_VERSION
#endif
#ifndef EXPORT_ABI_QT
#define EXPORT_ABI_QT QT_VERSION_MAJOR
#endif
// A module as another SDK or Qt would build it: the factory would hand over an incompatible
// object, so the application must not call it.
extern "C" Q_DECL_EXPORT const PluginAbi* vellumark_plugin_abi() {
    static constexpr PluginAbi abi{PLUGIN_ABI_MAGIC, EXPORT_ABI_SDK, EXPORT_ABI_QT};
    return &abi;
}
extern "C" Q_DECL_EXPORT PluginBase* Plugin() {
    throw std::logic_error("factory must not run");
}
#elif defined(EXPORT_NO_ABI)
extern "C" Q_DECL_EXPORT PluginBase* Plugin() {
    throw std::logic_error("factory must not run");
}
#elif defined(EXPORT_NO_FACTORY)
extern "C" Q_DECL_EXPORT int not_a_plugin() {
    return 1;
}
#else
VELLUMARK_PLUGIN(TestPlugin)
#endif
