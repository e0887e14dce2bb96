#include "songfetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

namespace {

const QByteArray midiMagic("MThd");

bool isHttp(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && !url.host().isEmpty();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

SongFetch::SongFetch(QNetworkAccessManager *network, const FetchLimits &limits, QObject *parent)
    : QObject(parent), m_network(network), m_limits(limits)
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
    QNetworkRequest req(url);
    // Redirects are judged here, one by one.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A compressed body could swell far past what was received; ask for the plain file.
    req.setRawHeader("Accept-Encoding", "identity");
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    m_reply = m_network->get(req);
    // Keep what waits in the network layer small even when the game is busy.
    m_reply->setReadBufferSize(std::min<qint64>(m_limits.maxBytes + 1, 256 * 1024));
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &SongFetch::headersArrived);
    connect(m_reply, &QNetworkReply::readyRead, this, &SongFetch::bytesArrived);
    connect(m_reply, &QNetworkReply::finished, this, &SongFetch::transferEnded);
    m_stall.start(m_limits.stall);
}

void SongFetch::headersArrived()
{
    if (!m_reply)
        return;
    m_stall.start(m_limits.stall);
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const int code = status.toInt();
    if (isRedirect(code))
        return; // judged when it ends
    if (code != 200) {
        fail();
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
        fail();
}

void SongFetch::bytesArrived()
{
    if (!m_reply)
        return;
    m_stall.start(m_limits.stall);
    const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(code)) {
        // The body of a redirect is not wanted; it only has to stay small.
        m_body.append(m_reply->readAll());
        if (m_body.size() > 64 * 1024)
            fail();
        return;
    }
    const qint64 room = m_limits.maxBytes - m_body.size();
    m_body.append(m_reply->read(room + 1));
    if (m_body.size() > m_limits.maxBytes || m_reply->bytesAvailable() > 0) {
        fail();
        return;
    }
    if (!midiMagic.startsWith(m_body.left(midiMagic.size())))
        fail(); // not a MIDI file: no need to hear the rest of it
}

void SongFetch::transferEnded()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    if (isRedirect(code)) {
        QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (target.isEmpty())
            target = QUrl(QString::fromLatin1(reply->rawHeader("Location")));
        target = reply->url().resolved(target);
        if (++m_redirects > m_limits.maxRedirects || !isHttp(target)) {
            fail();
            return;
        }
        dropReply();
        m_body.clear();
        request(target);
        return;
    }

    if (reply->error() != QNetworkReply::NoError || code != 200) {
        fail();
        return;
    }
    bytesArrived();
    if (!m_reply)
        return; // refused while reading the last bytes
    release();
    if (!m_body.startsWith(midiMagic)) {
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
    m_refused = false;
    m_overall.stop();
    dropReply();
}

void SongFetch::dropReply()
{
    m_stall.stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        // Deleting a running reply drops its connection. Not abort(): after
        // a 404 the reply holds an error already and would complain about a
        // second one. And not at once: this may run inside its own signals.
        reply->deleteLater();
    }
}
