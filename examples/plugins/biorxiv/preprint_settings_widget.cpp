/*
 * Builds a form from a configuration and, on Apply, writes the three edited values into the
 * widget's own copy, then publishes that copy as properties of the widget. Until Apply is clicked,
 * edits live only in the input fields. Addresses are trimmed but not checked here.
 */
#include "preprint_settings_widget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariantMap>

namespace vellumark::biorxiv {

namespace {

// Goes through JSON text to reach Qt's variant types. Input that is not an object ends up as an
// empty map.
QVariantMap to_variant_map(const Json& object) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json_dump(object)))
        .toVariant()
        .toMap();
}

} // namespace

// Anything but an object becomes an empty one, because assigning by key in _apply() would throw on
// an array or a string.
PreprintSettingsWidget::PreprintSettingsWidget(const Json& config, QWidget* parent)
    : QWidget(parent)
    , _config(config.is_object() ? config : Json::object())
    , _server(new QComboBox(this))
    , _api_base(new QLineEdit(json_text(_config, "api_base"), this))
    , _site_base(new QLineEdit(json_text(_config, "site_base"), this)) {
    _server->setObjectName(QStringLiteral("server"));
    _api_base->setObjectName(QStringLiteral("api_base"));
    _site_base->setObjectName(QStringLiteral("site_base"));
    _server->addItem(QStringLiteral("bioRxiv, then medRxiv"), QStringLiteral("both"));
    _server->addItem(QStringLiteral("bioRxiv only"), QStringLiteral("biorxiv"));
    _server->addItem(QStringLiteral("medRxiv only"), QStringLiteral("medrxiv"));
    // findData() gives -1 for an unknown value, which max() turns into index 0, "both", the same
    // choice PreprintConfig::from_json makes.
    _server->setCurrentIndex(
        std::max(0, _server->findData(json_text(_config, "server", QStringLiteral("both")))));
    _site_base->setToolTip(QStringLiteral("{server} is replaced by biorxiv or medrxiv"));

    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("apply"));
    connect(apply, &QPushButton::clicked, this, [this] { _apply(); });

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Server"), _server);
    form->addRow(QStringLiteral("API address"), _api_base);
    form->addRow(QStringLiteral("Site address"), _site_base);
    form->addRow(
        new QLabel(QStringLiteral("Changes take effect with the next download run."), this));
    form->addRow(apply);
}

void PreprintSettingsWidget::_apply() {
    _config["server"] = to_std(_server->currentData().toString());
    _config["api_base"] = to_std(_api_base->text().trimmed());
    _config["site_base"] = to_std(_site_base->text().trimmed());
    // The map is set before the flag, so whoever reacts to config_saved finds the new values in
    // place.
    setProperty("pending_config", to_variant_map(_config));
    setProperty("config_saved", true);
}

} // namespace vellumark::biorxiv
