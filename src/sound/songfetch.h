#pragma once

#include "fetchmodule.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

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
