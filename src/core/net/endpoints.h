// The base address of every web service the program talks to, with the public defaults.
// The optional settings key "endpoints" replaces single addresses (a mirror, a local fake).
#pragma once

#include <vellumark/json.h>

#include <QString>

#include <map>

namespace vellumark {

class Endpoints {
public:
    Endpoints(); // the public addresses

    // The defaults with every text member of settings["endpoints"] whose name is known applied.
    static Endpoints from_settings(const Json& settings);

    Endpoints& set(const QString& name, const QString& base);

    // The base address of a service; an empty text for a name that is not in the table.
    QString base(const QString& name) const;

    // The base joined to a path with exactly one "/" between them.
    QString url(const QString& name, const QString& path) const;

    // True while a service still has its public address; pacing for published rate limits
    // applies only then.
    bool is_public(const QString& name) const;

private:
    std::map<QString, QString> _bases;
};

QString join_url(const QString& base, const QString& path);

} // namespace vellumark
