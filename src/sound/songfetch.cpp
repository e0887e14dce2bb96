#include "songfetch.h"

#include <QTcpSocket>

#include <algorithm>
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

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A whole number of decimal or hexadecimal digits alone; -1 for anything else
// or for one too large to be a length worth reading.
qint64 number(const QByteArray &text, int base)
{
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * base + digit;
    }
    return value;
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
    m_body.clear();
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
    m_body.clear();
}

void SongFetch::request(const QUrl &url)
{
    m_url = url;
    m_input.clear();
    m_read = 0;
    m_stage = Stage::Status;
    m_headBytes = 0;
    m_headLines = 0;
    m_status = 0;
    m_location.clear();
    m_length = -1;
    m_chunked = false;
    m_chunkLeft = 0;
    m_body.clear();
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
    if (!m_socket)
        return;
    m_stall.start(m_limits.stall);
    // Whatever is here, a bounded amount at a time (the socket's buffer).
    m_input.remove(0, std::exchange(m_read, 0));
    m_input.append(m_socket->readAll());
    parse();
}

void SongFetch::streamEnded()
{
    if (!m_socket || m_done)
        return;
    m_input.remove(0, std::exchange(m_read, 0));
    m_input.append(m_socket->readAll());
    if (!parse())
        return;
    // Only a body without a length ends with the connection; anything else
    // was cut short.
    if (m_stage == Stage::Body && m_length < 0)
        finish();
    else
        fail();
}

// Reads on as far as the input goes. False once the fetch has finished or
// failed (and told so): nothing of it may be touched after that.
bool SongFetch::parse()
{
    while (!m_done) {
        switch (m_stage) {
        case Stage::Status:
        case Stage::Headers:
        case Stage::ChunkSize:
        case Stage::ChunkEnd:
        case Stage::Trailers: {
            // A chunk's framing is a short line of its own; the status line,
            // the header lines and the trailers share the head's allowance.
            const bool head = m_stage == Stage::Headers || m_stage == Stage::Trailers;
            const qsizetype limit = head ? maxHead - m_headBytes : maxStatusLine;
            QByteArray line;
            bool tooLong = false;
            if (!takeLine(line, limit, tooLong)) {
                if (tooLong) {
                    fail();
                    return false;
                }
                return true; // the rest of the line is still to come
            }
            if (head)
                m_headBytes += line.size();
            bool ok = true;
            if (m_stage == Stage::ChunkSize) {
                const qsizetype extension = line.indexOf(';');
                const qint64 size = number(line.left(extension).trimmed(), 16);
                ok = size >= 0;
                m_chunkLeft = size;
                m_stage = size == 0 ? Stage::Trailers : Stage::ChunkData;
            } else if (m_stage == Stage::ChunkEnd) {
                ok = line.isEmpty();
                m_stage = Stage::ChunkSize;
            } else if (m_stage == Stage::Trailers) {
                ok = ++m_headLines <= maxHeaderLines;
                if (ok && line.isEmpty()) {
                    finish();
                    return false;
                }
            } else {
                ok = headLine(line);
            }
            if (!ok) {
                fail();
                return false;
            }
            break;
        }
        case Stage::Body:
        case Stage::ChunkData: {
            if (m_stage == Stage::Body && m_length >= 0 && m_body.size() >= m_length) {
                finish();
                return false;
            }
            qint64 count = m_input.size() - m_read;
            if (count == 0)
                return true;
            if (m_stage == Stage::ChunkData)
                count = std::min(count, m_chunkLeft);
            else if (m_length >= 0)
                count = std::min(count, m_length - m_body.size());
            if (!bodyBytes(qsizetype(count)))
                return false;
            if (m_stage == Stage::ChunkData && (m_chunkLeft -= count) == 0)
                m_stage = Stage::ChunkEnd;
            break;
        }
        }
    }
    return false;
}

// The next line of the input (without its line end), if it has arrived
// whole within the limit; tooLong once it cannot.
bool SongFetch::takeLine(QByteArray &line, qsizetype limit, bool &tooLong)
{
    const qsizetype end = m_input.indexOf('\n', m_read);
    if (end < 0) {
        tooLong = m_input.size() - m_read > limit;
        return false;
    }
    if (end + 1 - m_read > limit) {
        tooLong = true;
        return false;
    }
    line = m_input.mid(m_read, end - m_read);
    if (line.endsWith('\r'))
        line.chop(1);
    m_read = end + 1;
    return true;
}

bool SongFetch::headLine(const QByteArray &line)
{
    if (m_stage == Stage::Status) {
        // "HTTP/1.1 200 OK"; anything else is not an answer to an HTTP request.
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3)
            return false;
        m_status = int(number(parts[1], 10));
        if (m_status < 100)
            return false;
        m_stage = Stage::Headers;
        return true;
    }
    if (++m_headLines > maxHeaderLines)
        return false;
    if (line.isEmpty())
        return headEnded();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        m_length = number(value, 10);
        if (m_length < 0)
            return false;
    } else if (name == "transfer-encoding") {
        m_chunked = value.toLower() == "chunked";
        if (!m_chunked)
            return false; // no other coding is asked for
    } else if (name == "location") {
        m_location = value;
    }
    return true;
}

// The head is whole: follow a redirect, refuse anything but the file, or
// read its body.
bool SongFetch::headEnded()
{
    if (m_status >= 100 && m_status < 200) {
        // An interim answer; the real one follows.
        m_stage = Stage::Status;
        m_headLines = 0;
        m_length = -1;
        m_chunked = false;
        return true;
    }
    if (isRedirect(m_status)) {
        const QUrl target = m_url.resolved(QUrl::fromEncoded(m_location));
        if (m_location.isEmpty() || ++m_redirects > m_limits.maxRedirects || !isHttp(target))
            return false;
        // Its body is not wanted: a fresh connection to the new address.
        dropSocket();
        request(target);
        return true;
    }
    if (m_status != 200 || (m_length >= 0 && m_length > m_limits.maxBytes))
        return false;
    if (m_chunked)
        m_length = -1;
    m_stage = m_chunked ? Stage::ChunkSize : Stage::Body;
    return true;
}

bool SongFetch::bodyBytes(qsizetype count)
{
    m_body.append(m_input.constData() + m_read, count);
    m_read += count;
    if (m_body.size() > m_limits.maxBytes || !midiMagic.startsWith(m_body.left(midiMagic.size()))) {
        fail(); // too much, or not a MIDI file: no need to hear the rest of it
        return false;
    }
    return true;
}

void SongFetch::finish()
{
    if (m_done)
        return;
    release();
    if (!m_body.startsWith(midiMagic)) {
        m_body.clear();
        emit failed();
        return;
    }
    emit succeeded(std::exchange(m_body, {}));
}

void SongFetch::fail()
{
    release();
    m_body.clear();
    emit failed();
}

void SongFetch::release()
{
    m_done = true;
    m_refused = false;
    m_overall.stop();
    dropSocket();
    m_input.clear();
    m_read = 0;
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
