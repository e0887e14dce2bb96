/*
 * Serves HTTP/1.1 replies on the loopback address, mapping each path to one reply style and
 * answering unknown paths with 404. Each accepted socket gathers its bytes in a dynamic property
 * until the blank line that ends the headers. It then counts the path once and writes the reply;
 * any later bytes on that socket are ignored. Counters track the sockets still open, all
 * connections ever accepted and the hits per path, so a test can check retries and closes. Routes
 * are read when a request's headers complete, so they must be set before then.
 */
#pragma once

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

// A small web server on the loopback address, answering each request as its
// route says and counting what was asked for.
class SongServer : public QTcpServer
{
public:
    // File sends a Content-Length; FileWithoutLength ends the body only by closing; Chunked splits
    // the body into 10-byte chunks; Trickle sends the headers, then one byte per tick, and never
    // closes; Silent never replies.
    enum class Answer { File, FileWithoutLength, Chunked, NotFound, Redirect, Trickle, Silent };

    struct Route
    {
        Answer answer = Answer::File;
        QByteArray body;
        // Read only by Redirect, as the value of the Location header.
        QByteArray location;
    };

    void route(const QByteArray &path, const Route &route) { m_routes[path] = route; }
    // A path never requested reads 0. The path is the request target exactly as the request line
    // gave it, including any query.
    int hits(const QByteArray &path) const { return m_hits.value(path); }
    // Falls only when a socket disconnects, so a Trickle or Silent connection stays counted until
    // the client closes it.
    int openConnections() const { return m_open; }
    int connections() const { return m_connections; }
    int totalHits() const
    {
        int total = 0;
        for (int count : m_hits)
            total += count;
        return total;
    }

    QUrl url(const QByteArray &path) const
    {
        // The path must begin with a slash. serverPort() is 0 until listen has succeeded.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromLatin1(path)));
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        ++m_open;
        ++m_connections;
        // The socket is the context object, so the handler goes with it; deleteLater lets the
        // disconnected emission finish first.
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --m_open;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // One request per connection: once it is answered, further data is left unread.
            if (socket->property("answered").toBool())
                return;
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            // Headers may arrive over several reads. "GET /a HT" alone waits; once
            // "TP/1.1\r\n\r\n" follows, /a is answered. A request body is never awaited.
            if (!request.contains("\r\n\r\n"))
                return;
            socket->setProperty("answered", true);
            // Takes the second space-separated token of the request line: "GET /song.mid HTTP/1.1"
            // gives "/song.mid", and a line with no space gives an empty path.
            const QByteArray path = request.split(' ').value(1);
            ++m_hits[path];
            // A path with no route gets 404 with an empty body, but its hit is still counted.
            answer(socket, m_routes.value(path, Route{Answer::NotFound, {}, {}}));
        });
    }

private:
    void answer(QTcpSocket *socket, const Route &route)
    {
        switch (route.answer) {
        case Answer::File:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/midi\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(route.body.size()) + "\r\n\r\n" + route.body);
            socket->disconnectFromHost();
            break;
        case Answer::FileWithoutLength:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/midi\r\nConnection: close\r\n\r\n" + route.body);
            socket->disconnectFromHost();
            break;
        case Answer::Chunked: {
            // Ten bytes a chunk, as a server that makes the file as it goes.
            QByteArray chunks;
            // A 25-byte body makes chunks of 10, 10 and 5 bytes, sized in hex as "a", "a" and "5".
            // The zero-size chunk after them ends the body.
            for (qsizetype at = 0; at < route.body.size(); at += 10) {
                const QByteArray piece = route.body.mid(at, 10);
                chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/midi\r\nConnection: close\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n"
                          + chunks + "0\r\n\r\n");
            socket->disconnectFromHost();
            break;
        }
        case Answer::NotFound:
            socket->write("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(route.body.size()) + "\r\n\r\n" + route.body);
            socket->disconnectFromHost();
            break;
        case Answer::Redirect:
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + route.location
                          + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            break;
        case Answer::Trickle: {
            // One byte every 20 ms, for ever as far as the player can tell.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/midi\r\nConnection: close\r\n\r\n");
            auto *drip = new QTimer(socket);
            // Shared, so every call of the timer lambda sees the count left by the calls before
            // it.
            auto sent = std::make_shared<qsizetype>(0);
            // The timer is a child of the socket and stops when the socket is deleted. Once the
            // body is out it keeps firing but writes nothing, and the server never closes the
            // connection.
            connect(drip, &QTimer::timeout, socket, [socket, body = route.body, sent] {
                if (*sent < body.size())
                    socket->write(body.mid((*sent)++, 1));
            });
            drip->start(20);
            break;
        }
        case Answer::Silent:
            break; // keeps the connection open and says nothing
        }
    }

    QHash<QByteArray, Route> m_routes;
    QHash<QByteArray, int> m_hits;
    int m_open = 0;
    int m_connections = 0;
};

