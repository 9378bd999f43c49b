/*
 * Turns manifest bytes into a JSON object and decides which plug-in ids may become folder names.
 * parse_manifest throws two kinds of error, which install_plugin reports differently, and
 * plugin_id_of applies is_valid_plugin_id to the id it reads from the parsed object.
 */
#include "plugins/plugin_manifest.h"

#include <QStringDecoder>

namespace vellumark {

namespace {

constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";

bool is_utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes); // the decoder runs on this conversion
    return !decoder.hasError();
}

} // namespace

Json parse_manifest(const QByteArray& bytes) {
    if (!is_utf8(bytes))
        throw std::runtime_error("manifest.json is not valid UTF-8");
    // The JSON reader would skip a byte-order mark silently; a manifest must not carry one.
    if (bytes.startsWith(UTF8_BOM))
        throw ManifestSyntaxError("manifest.json starts with a byte-order mark");
    std::optional<Json> manifest = parse_json(std::string_view(bytes.constData(), bytes.size()));
    if (!manifest)
        throw ManifestSyntaxError("manifest.json is not valid JSON");
    if (!manifest->is_object())
        throw std::runtime_error("manifest.json does not hold a JSON object");
    return std::move(*manifest);
}

bool is_valid_plugin_id(const QString& id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    // These characters would turn a name into a path, so "a/b" and "C:x" are refused on each
    // platform, while "a..b" passes. QChar() is the null character, which would end the name early
    // in system calls.
    return !id.contains('/') && !id.contains('\\') && !id.contains(':') && !id.contains(QChar());
}

QString plugin_id_of(const Json& manifest, const QString& folder_name) {
    auto it = manifest.find("id");
    // A null id counts as absent. An id that is present but unusable throws below instead of
    // falling back to the folder name.
    if (it == manifest.end() || it->is_null())
        return folder_name;
    const QString id = json_text(manifest, "id");
    if (!is_valid_plugin_id(id))
        throw std::runtime_error("manifest.json holds an id that cannot name a plug-in folder");
    return id;
}

} // namespace vellumark
