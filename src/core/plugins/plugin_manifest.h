// The manifest of a plug-in package or folder, and the rule for a usable plug-in id.
#pragma once

#include <vellumark/json.h>

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace vellumark {

inline constexpr const char* MANIFEST_FILE = "manifest.json";

// The manifest is no JSON text at all (a syntax error, or a leading byte-order mark).
class ManifestSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The JSON object of a manifest. Throws ManifestSyntaxError for text that is not JSON, and
// std::runtime_error for bytes that are not UTF-8 or JSON whose top level is not an object.
Json parse_manifest(const QByteArray& bytes);

// True for a non-empty id that names exactly one folder inside the plug-in directory: no path
// separator, no drive designator, not "." or "..".
bool is_valid_plugin_id(const QString& id);

// The id a folder's plug-in registers under: the manifest's "id", or the folder's name when the
// manifest has none. Throws std::runtime_error for an id that cannot name a folder.
QString plugin_id_of(const Json& manifest, const QString& folder_name);

} // namespace vellumark
