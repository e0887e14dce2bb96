#include "songfetch.h"

#include <QTcpSocket>

#include <utility>

namespace {

const QByteArray midiMagic("MThd");

// What the socket holds at most before the fetch has read it: a server that
// floods is held back by the connection itself, not by the game's memory.
constexpr qint64 socketBuffer = 64 * 1024;

bool isHttp(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && !url.host().isEmpty();
}

} // namespace

SongFetch::SongFetch(const FetchLimits &limits, QObject *parent) : QObject(parent), m_limits(limits)
{
    // Named, so that a test can read the limits off the running clocks.
    m_overall.setObjectName(QStringLiteral("overall"));
    m_stall.setObjectName(QStringLiteral("stall"));
    m_overall.setSingleShot(true);
    m_stall.setSingleShot(true);
    connect(&m_overall, &QTimer::timeout, this, &SongFetch::fail);
    connect(&m_stall, &QTimer::timeout, this, &SongFetch::fail);
}

SongFetch::~SongFetch()
{
    release();
}

void SongFetch::start(const QUrl &url)
{
    release();
    m_redirects = 0;
    if (!isHttp(url)) {
        // Not even worth a request; still answer after the caller has returned.
        m_refused = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (std::exchange(m_refused, false))
                    emit failed();
            },
            Qt::QueuedConnection);
        return;
    }
    m_overall.start(m_limits.overall);
    request(url);
}

void SongFetch::abort()
{
    release();
}

void SongFetch::request(const QUrl &url)
{
    m_url = url;
    m_answer.emplace(m_limits.maxBytes, midiMagic);
    m_done = false;

    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    socket->setReadBufferSize(socketBuffer);
    connect(socket, &QTcpSocket::connected, this, &SongFetch::connected);
    connect(socket, &QTcpSocket::readyRead, this, &SongFetch::bytesArrived);
    connect(socket, &QTcpSocket::disconnected, this, &SongFetch::streamEnded);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A server that hangs up is judged by what it sent before (disconnected).
        if (error != QAbstractSocket::RemoteHostClosedError)
            fail();
    });
    m_stall.start(m_limits.stall);
    socket->connectToHost(url.host(), quint16(url.port(80)));
}

void SongFetch::connected()
{
    if (!m_socket)
        return;
    m_stall.start(m_limits.stall);
    QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (m_url.port() != -1)
        host += ':' + QByteArray::number(m_url.port());
    // The plain file, never compressed: a compressed body could swell far
    // past what was received. One request a connection.
    m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host
                    + "\r\nAccept-Encoding: identity\r\nConnection: close\r\nUser-Agent: kovs21\r\n\r\n");
}

void SongFetch::bytesArrived()
{
    if (!m_socket || m_done)
        return;
    m_stall.start(m_limits.stall);
    // Whatever is here, a bounded amount at a time (the socket's buffer).
    answered(m_answer->read(m_socket->readAll()));
}

void SongFetch::streamEnded()
{
    if (!m_socket || m_done)
        return;
    const HttpAnswer::Outcome outcome = m_answer->read(m_socket->readAll());
    answered(outcome == HttpAnswer::Outcome::Reading ? m_answer->closed() : outcome);
}

// Acts on what the answer has shown so far. Nothing of the fetch may be
// touched after a signal: its receiver may have started another or deleted it.
void SongFetch::answered(HttpAnswer::Outcome outcome)
{
    switch (outcome) {
    case HttpAnswer::Outcome::Reading:
        return;
    case HttpAnswer::Outcome::Body: {
        QByteArray body = m_answer->takeBody();
        release();
        emit succeeded(body);
        return;
    }
    case HttpAnswer::Outcome::Redirect: {
        const QUrl target = m_url.resolved(QUrl::fromEncoded(m_answer->location()));
        if (++m_redirects > m_limits.maxRedirects || !isHttp(target)) {
            fail();
            return;
        }
        // Its body is not wanted: a fresh connection to the new address.
        dropSocket();
        request(target);
        return;
    }
    case HttpAnswer::Outcome::Failed:
        fail();
        return;
    }
}

void SongFetch::fail()
{
    release();
    emit failed();
}

void SongFetch::release()
{
    m_done = true;
    m_refused = false;
    m_overall.stop();
    dropSocket();
    m_answer.reset();
}

void SongFetch::dropSocket()
{
    m_stall.stop();
    if (QTcpSocket *socket = m_socket) {
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        // Not at once: this may run inside the socket's own signals.
        socket->deleteLater();
    }
}
