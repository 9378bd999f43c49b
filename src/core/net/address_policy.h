// Where the answers of web services may lead one download: addresses that an answer names
// (candidates, landing-page links, redirects) never reach the user's own networks unless the
// service that named them is itself on such a network (a local mirror, a fake in a test), and a
// hostile answer cannot make one paper cost thousands of requests.
#pragma once

#include <QString>

namespace vellumark {

// Loopback, link-local, private and unspecified addresses (IPv4 in any of the forms the address
// parser accepts, IPv6 with IPv4-mapped forms), and the names "localhost" and "*.localhost".
bool is_private_host(const QString& host);

class AddressPolicy {
public:
    // Addresses named by answers that one paper may cost.
    static constexpr int MAX_NAMED_ADDRESSES = 30;

    // Whether addresses on the user's own networks may be asked now; set from the service whose
    // answer the next addresses come from.
    bool private_allowed() const { return _private_allowed; }
    void allow_private(bool allowed) { _private_allowed = allowed; }

    // Counts one address an answer named; false once the paper's share is spent.
    bool take_named_address() { return ++_named <= MAX_NAMED_ADDRESSES; }

private:
    bool _private_allowed = false;
    int _named = 0;
};

} // namespace vellumark
