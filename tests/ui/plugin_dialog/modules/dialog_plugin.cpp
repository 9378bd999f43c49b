// A plug-in for the dialog tests; its settings widget and faults are chosen at build time.
#include <vellumark/plugin.h>

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>

#include <stdexcept>

namespace {

using namespace vellumark;

// "Save" hands the typed value over as the complete new configuration.
class ValueWidget : public QWidget {
public:
    explicit ValueWidget(QWidget* parent)
        : QWidget(parent) {
        auto* value = new QLineEdit(this);
        value->setObjectName(QStringLiteral("value"));
        auto* save = new QPushButton(QStringLiteral("Save"), this);
        save->setObjectName(QStringLiteral("save"));
        connect(save, &QPushButton::clicked, this, [this, value] {
            setProperty("pending_config", QVariantMap{{QStringLiteral("value"), value->text()}});
            setProperty("config_saved", true);
        });
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(value);
        layout->addWidget(save);
    }
};

class DialogPlugin : public PluginBase {
public:
    QString name() const override { return QStringLiteral(TEST_PLUGIN_NAME); }
    QString version() const override { return QStringLiteral("2.0.0"); }
    QString description() const override { return QStringLiteral("dialog test plug-in"); }
    QString author() const override { return QStringLiteral("Tests"); }
    QList<SourceEntry> get_sources() override { return {}; }
    Json get_default_config() const override { return Json{{"value", ""}}; }

    // The value "refuse" is refused, as a plug-in refuses settings it cannot use.
    void configure(const Json& config) override {
        if (config.value("value", "") == "refuse")
            throw std::runtime_error("value refused");
        PluginBase::configure(config);
    }

    QWidget* get_settings_widget(QWidget* parent) override {
#if defined(FAULT_WIDGET)
        Q_UNUSED(parent);
        throw std::runtime_error("widget refused");
#elif defined(WITH_WIDGET)
        return new ValueWidget(parent);
#else
        return PluginBase::get_settings_widget(parent);
#endif
    }
};

} // namespace

VELLUMARK_PLUGIN(DialogPlugin)
