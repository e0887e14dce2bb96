#pragma once

#include "fetchmodule.h"
#include "httpanswer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

class QTcpSocket;

// Fetches one song file over plain HTTP. It succeeds only with status 200 and
// a body that starts as a Standard MIDI File; redirects are followed a few
// times and only to other http addresses. Failing is quiet: one failed()
// signal, nothing shown or printed.
//
// It speaks HTTP/1.1 itself, over a socket of the thread it lives on, and
// reads no more of an answer's head than a song server ever sends (HttpAnswer
// reads the bytes; this class owns the connection and the clocks): Qt's own
// HTTP reads on, on a thread of its own, for as long as a server sends
// header lines, and the program's exit then waits for that thread.
class SongFetch : public QObject
{
    Q_OBJECT
public:
    explicit SongFetch(const FetchLimits &limits, QObject *parent = nullptr);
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
    void connected();
    void bytesArrived();
    void streamEnded();
    void answered(HttpAnswer::Outcome outcome);
    void fail();
    void release();
    void dropSocket();

    FetchLimits m_limits;
    QPointer<QTcpSocket> m_socket;
    QUrl m_url;
    std::optional<HttpAnswer> m_answer;
    int m_redirects = 0;
    bool m_refused = false; // an address not worth a request, answered soon
    bool m_done = false;    // the answer is whole, or has failed
    QTimer m_overall{this};
    QTimer m_stall{this};
};
