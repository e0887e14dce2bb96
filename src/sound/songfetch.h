#pragma once

#include "fetchmodule.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

// Fetches one song file over plain HTTP. It succeeds only with status 200 and
// a body that starts as a Standard MIDI File; redirects are followed a few
// times and only to other http addresses. Failing is quiet: one failed()
// signal, nothing shown or printed.
//
// It speaks HTTP/1.1 itself, over a socket of the thread it lives on, and
// reads no more of an answer's head than a song server ever sends: Qt's own
// HTTP reads on, on a thread of its own, for as long as a server sends
// header lines, and the program's exit then waits for that thread.
class SongFetch : public QObject
{
    Q_OBJECT
public:
    // The most a status line, and a whole head with its header lines, may hold.
    static constexpr qsizetype maxStatusLine = 1024;
    static constexpr qsizetype maxHead = 64 * 1024;
    static constexpr int maxHeaderLines = 100;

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
    enum class Stage { Status, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers };

    void request(const QUrl &url);
    void connected();
    void bytesArrived();
    void streamEnded();
    bool parse();
    bool headLine(const QByteArray &line);
    bool headEnded();
    bool bodyBytes(qsizetype count);
    bool takeLine(QByteArray &line, qsizetype limit, bool &tooLong);
    void finish();
    void fail();
    void release();
    void dropSocket();

    FetchLimits m_limits;
    QPointer<QTcpSocket> m_socket;
    QUrl m_url;
    QByteArray m_input; // received, read up to m_read
    qsizetype m_read = 0;
    Stage m_stage = Stage::Status;
    qsizetype m_headBytes = 0;
    int m_headLines = 0;
    int m_status = 0;
    QByteArray m_location;
    qint64 m_length = -1; // -1: until the server closes
    bool m_chunked = false;
    qint64 m_chunkLeft = 0;
    QByteArray m_body;
    int m_redirects = 0;
    bool m_refused = false; // an address not worth a request, answered soon
    bool m_done = false;    // the answer is whole, or has failed
    QTimer m_overall{this};
    QTimer m_stall{this};
};
