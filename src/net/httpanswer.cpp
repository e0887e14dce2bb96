#include "httpanswer.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace {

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

// What has been read is dropped from the input once it is worth the copy.
constexpr qsizetype compactAfter = 16 * 1024;

} // namespace

HttpAnswer::HttpAnswer(qint64 maxBytes, QByteArray bodyStart)
    : m_maxBytes(maxBytes), m_bodyStart(std::move(bodyStart))
{
}

HttpAnswer::Outcome HttpAnswer::read(QByteArrayView bytes)
{
    if (m_outcome != Outcome::Reading)
        return m_outcome;
    if (m_read >= compactAfter || (m_read > 0 && m_read == m_input.size())) {
        m_input.remove(0, m_read);
        m_searched = std::max<qsizetype>(0, m_searched - m_read);
        m_read = 0;
    }
    m_input.append(bytes);
    parse();
    return m_outcome;
}

HttpAnswer::Outcome HttpAnswer::closed()
{
    if (m_outcome != Outcome::Reading)
        return m_outcome;
    // Only a body without a length ends with the connection; anything else
    // was cut short.
    if (m_stage == Stage::Body && m_length < 0)
        finish();
    else
        fail();
    return m_outcome;
}

QByteArray HttpAnswer::takeBody()
{
    return std::exchange(m_body, {});
}

// Reads on as far as the input goes, or until the outcome is known.
void HttpAnswer::parse()
{
    while (m_outcome == Outcome::Reading) {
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
                if (tooLong)
                    fail();
                return; // or the rest of the line is still to come
            }
            if (head)
                m_headBytes += line.size();
            bool ok = true;
            if (m_stage == Stage::ChunkSize) {
                // The size, before any extension (left() of -1 is nothing).
                const qsizetype extension = line.indexOf(';');
                const qint64 size = number((extension < 0 ? line : line.left(extension)).trimmed(), 16);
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
                    return;
                }
            } else {
                ok = headLine(line);
            }
            if (!ok) {
                fail();
                return;
            }
            break;
        }
        case Stage::Body:
        case Stage::ChunkData: {
            if (m_stage == Stage::Body && m_length >= 0 && m_body.size() >= m_length) {
                finish();
                return;
            }
            qint64 count = m_input.size() - m_read;
            if (count == 0)
                return;
            if (m_stage == Stage::ChunkData)
                count = std::min(count, m_chunkLeft);
            else if (m_length >= 0)
                count = std::min(count, m_length - m_body.size());
            if (!bodyBytes(qsizetype(count)))
                return;
            if (m_stage == Stage::ChunkData && (m_chunkLeft -= count) == 0)
                m_stage = Stage::ChunkEnd;
            break;
        }
        }
    }
}

// The next line of the input (without its line end), if it has arrived
// whole within the limit; tooLong once it cannot. A line that arrives a byte
// at a time is searched once, not once a byte.
bool HttpAnswer::takeLine(QByteArray &line, qsizetype limit, bool &tooLong)
{
    const qsizetype end = m_input.indexOf('\n', std::max(m_read, m_searched));
    if (end < 0) {
        m_searched = m_input.size();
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

bool HttpAnswer::headLine(const QByteArray &line)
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

// The head is whole: a redirect, a refusal of anything but the file, or its
// body next.
bool HttpAnswer::headEnded()
{
    if (m_status >= 100 && m_status < 200) {
        // An interim answer; the real one follows with its own head. Their
        // lines count together, so that interims without end are refused.
        m_stage = Stage::Status;
        m_location.clear();
        m_length = -1;
        m_chunked = false;
        return true;
    }
    if (isRedirect(m_status)) {
        if (m_location.isEmpty())
            return false;
        m_outcome = Outcome::Redirect;
        return true;
    }
    if (m_status != 200 || (m_length >= 0 && m_length > m_maxBytes))
        return false;
    if (m_chunked)
        m_length = -1;
    m_stage = m_chunked ? Stage::ChunkSize : Stage::Body;
    return true;
}

bool HttpAnswer::bodyBytes(qsizetype count)
{
    m_body.append(m_input.constData() + m_read, count);
    m_read += count;
    if (m_body.size() > m_maxBytes || !m_bodyStart.startsWith(m_body.left(m_bodyStart.size()))) {
        fail(); // too much, or not the file wanted: no need to hear the rest of it
        return false;
    }
    return true;
}

void HttpAnswer::finish()
{
    if (!m_body.startsWith(m_bodyStart)) {
        fail();
        return;
    }
    m_outcome = Outcome::Body;
    m_input.clear();
    m_read = m_searched = 0;
}

void HttpAnswer::fail()
{
    m_outcome = Outcome::Failed;
    m_body.clear();
    m_input.clear();
    m_read = m_searched = 0;
}
