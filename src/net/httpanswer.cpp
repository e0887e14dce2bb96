#include "httpanswer.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A whole number of decimal digits alone; -1 for anything else or for one too
// large to be a length worth reading.
qint64 number(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The line without its line end ("\r\n", or a bare "\n").
QByteArrayView withoutLineEnd(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

HttpAnswer::HttpAnswer(qint64 maxBytes, QByteArray bodyStart)
    : m_maxBytes(maxBytes), m_bodyStart(std::move(bodyStart))
{
}

bool HttpAnswer::headerLine(QByteArrayView line)
{
    if (m_outcome != Outcome::Reading)
        return false;
    // Whatever the line, it counts against the head's allowance; after the
    // body, libcurl hands over a chunked body's trailers the same way.
    m_headBytes += line.size();
    if (m_headBytes > maxHead)
        return fail();
    switch (m_stage) {
    case Stage::Status:
        return statusLine(line);
    case Stage::Headers:
        if (++m_headLines > maxHeaderLines)
            return fail();
        if (withoutLineEnd(line).isEmpty())
            return headEnded();
        return field(withoutLineEnd(line));
    case Stage::Body:
        return ++m_headLines <= maxHeaderLines || fail();
    }
    return fail();
}

bool HttpAnswer::bodyBytes(QByteArrayView bytes)
{
    if (m_outcome != Outcome::Reading)
        return false;
    if (m_stage != Stage::Body || m_body.size() + bytes.size() > m_maxBytes)
        return fail();
    m_body.append(bytes);
    // Not the file wanted: no need to hear the rest of it.
    if (!m_bodyStart.startsWith(QByteArrayView(m_body).first(std::min(m_body.size(), m_bodyStart.size()))))
        return fail();
    return true;
}

HttpAnswer::Outcome HttpAnswer::ended()
{
    if (m_outcome != Outcome::Reading)
        return m_outcome;
    if (m_stage != Stage::Body || !m_body.startsWith(m_bodyStart) || (m_length >= 0 && m_body.size() != m_length))
        fail();
    else
        m_outcome = Outcome::Body;
    return m_outcome;
}

QByteArray HttpAnswer::takeBody()
{
    return std::exchange(m_body, {});
}

// "HTTP/1.1 200 OK"; anything else is not an answer to the fetch's request.
bool HttpAnswer::statusLine(QByteArrayView line)
{
    if (line.size() > maxStatusLine)
        return fail();
    const QList<QByteArray> parts = withoutLineEnd(line).toByteArray().split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3)
        return fail();
    m_status = int(number(parts[1]));
    if (m_status < 100)
        return fail();
    m_redirected = false;
    m_stage = Stage::Headers;
    return true;
}

bool HttpAnswer::field(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return fail();
    const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (name == "content-length") {
        // RFC 9112: lengths that disagree, within the field or between
        // fields, leave no telling where the body ends.
        for (const QByteArray &each : value.toByteArray().split(',')) {
            const qint64 length = number(each.trimmed());
            if (length < 0 || (m_length >= 0 && length != m_length))
                return fail();
            m_length = length;
        }
    } else if (name == "transfer-encoding") {
        // The plain file is asked for: no coding but the chunks libcurl undoes.
        if (value.toByteArray().toLower() != "chunked")
            return fail();
        m_chunked = true;
    } else if (name == "location") {
        m_hasLocation = !value.isEmpty();
    }
    return true;
}

// The head is whole: an interim answer, a redirect, a refusal of anything but
// the file, or its body next.
bool HttpAnswer::headEnded()
{
    if (m_status >= 100 && m_status < 200) {
        // The real answer follows with its own head, on the same allowance,
        // so that interims without end are refused.
        m_stage = Stage::Status;
        m_hasLocation = false;
        m_length = -1;
        m_chunked = false;
        return true;
    }
    if (isRedirect(m_status)) {
        if (!m_hasLocation)
            return fail();
        // Followed by libcurl, its body unread: a new answer, a new allowance.
        startHead();
        m_redirected = true;
        return true;
    }
    if (m_status != 200 || m_length > m_maxBytes)
        return fail();
    if (m_chunked)
        m_length = -1;
    m_stage = Stage::Body;
    return true;
}

void HttpAnswer::startHead()
{
    m_stage = Stage::Status;
    m_headBytes = 0;
    m_headLines = 0;
    m_status = 0;
    m_hasLocation = false;
    m_length = -1;
    m_chunked = false;
}

bool HttpAnswer::fail()
{
    m_outcome = Outcome::Failed;
    m_body.clear();
    return false;
}
