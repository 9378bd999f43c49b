// The base address of every web service the program talks to, with the public defaults, and
// what the services ask of a caller: the contact e-mail, the user's keys, and whether their rate
// limits are kept by pacing. The optional settings key "endpoints" replaces single addresses (a
// mirror, a local fake).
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

    // The service whose base address the address starts with (the longest such base); empty
    // when it belongs to none.
    QString service_of(const QString& url) const;

    // The key the user holds for a service ("semantic_scholar", "openalex", "ncbi"); empty when
    // none is set. A key is a secret: it goes to its service and nowhere else.
    QString key(const QString& name) const;
    Endpoints& set_key(const QString& name, const QString& key);

    // The e-mail the services with a polite pool get: the user's, or the placeholder.
    QString contact() const { return _contact; }
    Endpoints& set_contact(const QString& contact);
    // Whether the contact is the user's own address, not the placeholder: only then does
    // Crossref get one, and its polite pool's pace.
    bool has_own_contact() const;

    // Whether the services' published rate limits are kept by waiting (the default).
    bool pacing() const { return _pacing; }
    Endpoints& set_pacing(bool on);

private:
    std::map<QString, QString> _bases;
    std::map<QString, QString> _keys;
    QString _contact;
    bool _pacing = true;
};

QString join_url(const QString& base, const QString& path);

} // namespace vellumark
