#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What the fetch makes of a song server's answers as libcurl hands them over:
// each header line whole (the status line and the empty line that ends a head
// included, of every interim 1xx answer and every redirect followed too), and
// the body, unframed, in pieces of any size. It has no socket and no clock:
// the bytes are a stranger's, so this is the part of the fetch that is fuzzed
// on its own.
//
// It takes status 200 with a body of at most maxBytes that starts with
// bodyStart; lets a redirect with a place to go through (libcurl follows it,
// and the next answer's head comes next); and refuses the rest as soon as a
// line or a piece shows it. A refusal stays.
class HttpAnswer
{
public:
    // The most a status line, and a whole head with its header lines, may
    // hold. Interim answers share their allowance with the answer after them.
    static constexpr qsizetype maxStatusLine = 1024;
    static constexpr qsizetype maxHead = 64 * 1024;
    static constexpr int maxHeaderLines = 100;

    enum class Outcome {
        Reading, // more is wanted
        Body,    // the file is whole: takeBody()
        Failed,
    };

    HttpAnswer(qint64 maxBytes, QByteArray bodyStart);

    // One header line with its line end; false once the answer is refused.
    bool headerLine(QByteArrayView line);
    // The next piece of the body; false once the answer is refused.
    bool bodyBytes(QByteArrayView bytes);
    // The transfer has ended well as far as the connection goes: the body is
    // the file, or the answer is refused.
    Outcome ended();

    Outcome outcome() const { return m_outcome; }
    // Between heads: a redirect was let through and the next answer's status
    // line is due.
    bool redirected() const { return m_redirected; }
    // The body has begun: whatever comes now is body bytes.
    bool inBody() const { return m_stage == Stage::Body; }
    QByteArray takeBody();

private:
    enum class Stage { Status, Headers, Body };

    bool statusLine(QByteArrayView line);
    bool field(QByteArrayView line);
    bool headEnded();
    void startHead();
    bool fail();

    const qint64 m_maxBytes;
    const QByteArray m_bodyStart;
    Outcome m_outcome = Outcome::Reading;
    Stage m_stage = Stage::Status;
    qsizetype m_headBytes = 0;
    int m_headLines = 0;
    int m_status = 0;
    bool m_hasLocation = false;
    bool m_redirected = false;
    qint64 m_length = -1; // -1: none given
    bool m_chunked = false;
    QByteArray m_body;
};
