#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

// How much a song's web server is trusted. Whatever it does, a fetch ends
// within `overall`, never waits longer than `stall` for its next byte, and
// never holds more than `maxBytes` of body.
struct FetchLimits
{
    std::chrono::milliseconds overall{30000};
    std::chrono::milliseconds stall{10000};
    qint64 maxBytes = 4 * 1024 * 1024;
    int maxRedirects = 3;
};

// Fetches one song file over plain HTTP. It succeeds only with status 200 and
// a body that starts as a Standard MIDI File; redirects are followed a few
// times and only to other http addresses. Failing is quiet: one failed()
// signal, nothing shown or printed.
class SongFetch : public QObject
{
    Q_OBJECT
public:
    SongFetch(QNetworkAccessManager *network, const FetchLimits &limits, QObject *parent = nullptr);
    ~SongFetch() override;

    // For the next start().
    void setLimits(const FetchLimits &limits) { m_limits = limits; }
    void start(const QUrl &url);
    // Drops the transfer at once; no signal follows.
    void abort();

signals:
    void succeeded(const QByteArray &body);
    void failed();

private:
    void request(const QUrl &url);
    void headersArrived();
    void bytesArrived();
    void transferEnded();
    void fail();
    void release();
    void dropReply();

    QNetworkAccessManager *m_network;
    FetchLimits m_limits;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    int m_redirects = 0;
    bool m_refused = false; // an address not worth a request, answered soon
    QTimer m_overall{this};
    QTimer m_stall{this};
};
