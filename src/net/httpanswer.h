#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Reads a song server's answer to one GET, as its bytes arrive in pieces of
// any size, without a socket or a clock: the bytes are a stranger's, so this
// is the part of the fetch that is fuzzed on its own.
//
// It takes status 200 with a body of at most maxBytes that starts with
// bodyStart, plain, with a length or chunked or up to the end of the
// connection; a redirect with where it points; and refuses the rest as soon
// as the bytes show it. Interim answers (1xx) are passed over.
class HttpAnswer
{
public:
    // The most a status line, and a whole head with its header lines, may hold.
    static constexpr qsizetype maxStatusLine = 1024;
    static constexpr qsizetype maxHead = 64 * 1024;
    static constexpr int maxHeaderLines = 100;

    enum class Outcome {
        Reading,  // more is needed
        Body,     // the file is whole: takeBody()
        Redirect, // a redirect to location(), which is not empty
        Failed,
    };

    HttpAnswer(qint64 maxBytes, QByteArray bodyStart);

    // More bytes from the server. Once the outcome is not Reading, it stays.
    Outcome read(QByteArrayView bytes);
    // The server closed the connection.
    Outcome closed();

    Outcome outcome() const { return m_outcome; }
    QByteArray takeBody();
    const QByteArray &location() const { return m_location; }

private:
    enum class Stage { Status, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers };

    void parse();
    bool takeLine(QByteArray &line, qsizetype limit, bool &tooLong);
    bool headLine(const QByteArray &line);
    bool headEnded();
    bool bodyBytes(qsizetype count);
    void finish();
    void fail();

    const qint64 m_maxBytes;
    const QByteArray m_bodyStart;
    Outcome m_outcome = Outcome::Reading;
    QByteArray m_input;        // received, read up to m_read
    qsizetype m_read = 0;
    qsizetype m_searched = 0;  // no line end in m_input before this
    Stage m_stage = Stage::Status;
    qsizetype m_headBytes = 0;
    int m_headLines = 0;
    int m_status = 0;
    QByteArray m_location;
    qint64 m_length = -1; // -1: until the server closes
    bool m_chunked = false;
    qint64 m_chunkLeft = 0;
    QByteArray m_body;
};
