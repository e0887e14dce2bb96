#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A socket listening on a free port of the loopback, made without Qt Network,
// for the tests' servers that answer on a thread of their own. -1 if none
// could be made; else the caller closes it.
inline int listenOnLoopback(int backlog, quint16 &port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0 || listen(listener, backlog) != 0
        || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

// The next connection to the listener, or -1 when none came within 20 ms, so
// that a server's loop looks at its stop flag that often.
inline int acceptSoon(int listener)
{
    pollfd ready{listener, POLLIN, 0};
    return poll(&ready, 1, 20) > 0 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
}

// A request's head, up to its empty line: what came of it, up to `most`
// bytes, with no more than `waitMs` between two pieces.
inline QByteArray readRequestHead(int connection, qsizetype most, int waitMs)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n") && request.size() < most) {
        pollfd ready{connection, POLLIN, 0};
        if (poll(&ready, 1, waitMs) <= 0)
            break;
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, got);
    }
    return request;
}

// Sends the bytes, or as many as the client takes before it hangs up.
inline void sendAll(int connection, QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t sent = send(connection, bytes.data() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        at += sent;
    }
}
