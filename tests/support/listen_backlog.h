// Binding an httplib server to a free port of 127.0.0.1 with a real server's queue of pending
// connections. The library listens with a backlog of 5, so ten threads connecting at once see
// some connections dropped and retried a second later, a wait no real service makes them pay.
#pragma once

#include <httplib.h>

#include <sys/socket.h>

namespace vellumark::test {

// The port, or -1 when the server cannot listen.
inline int bind_with_backlog(httplib::Server& server) {
    int listening = -1;
    server.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port > 0 && ::listen(listening, SOMAXCONN) != 0)
        return -1;
    return port;
}

} // namespace vellumark::test
