/*
 * Judges a host by its text alone, without looking a name up. The text is normalised, then tried
 * as localhost, as IPv4 and as IPv6, and an IPv4-mapped address goes back to the IPv4 table. Other
 * names count as not private, which is why the session also passes in the peer address it
 * connected to.
 */
#include "net/address_policy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace vellumark {

namespace {

bool is_private_ipv4(quint32 address) {
    const auto in = [address](quint32 network, int bits) {
        return (address >> (32 - bits)) == (network >> (32 - bits));
    };
    return in(0x00000000, 8) ||  // "this network", 0.0.0.0
           in(0x0A000000, 8) ||  // 10/8
           in(0x64400000, 10) || // 100.64/10, carrier-grade NAT
           in(0x7F000000, 8) ||  // loopback
           in(0xA9FE0000, 16) || // link-local
           in(0xAC100000, 12) || // 172.16/12
           in(0xC0A80000, 16);   // 192.168/16
}

bool is_private_ipv6(const in6_addr& address) {
    const unsigned char* b = address.s6_addr;
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char unspecified[16] = {};
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(b, loopback, 16) == 0 || std::memcmp(b, unspecified, 16) == 0)
        return true;
    if (std::memcmp(b, mapped, 12) == 0)
        return is_private_ipv4(quint32(b[12]) << 24 | quint32(b[13]) << 16 | quint32(b[14]) << 8 |
                               quint32(b[15]));
    return (b[0] & 0xfe) == 0xfc ||                 // unique local, fc00::/7
           (b[0] == 0xfe && (b[1] & 0xc0) == 0x80); // link-local, fe80::/10
}

} // namespace

bool is_private_host(const QString& host) {
    QString name = host.trimmed().toLower();
    if (name.startsWith('[') && name.endsWith(']'))
        name = name.mid(1, name.size() - 2);
    // "localhost." names the same host as "localhost" and would slip past the comparisons below.
    if (name.endsWith('.'))
        name.chop(1);
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QByteArray text = name.toLatin1();
    // inet_aton reads the short and numeric forms as well (127.1, 0x7f000001, 2130706433), as
    // the address parser of the transfer does.
    in_addr v4{};
    if (inet_aton(text.constData(), &v4) != 0)
        return is_private_ipv4(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return is_private_ipv6(v6);
    return false;
}

} // namespace vellumark
