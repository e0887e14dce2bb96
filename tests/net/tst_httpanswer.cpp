// A song server's answers as libcurl hands them to the fetch, whole header
// lines and the body in pieces of any size: the file, or a refusal as soon as
// a line or a piece shows one.
#include "httpanswer.h"

#include <QTest>

namespace {

constexpr qint64 maxBytes = 64;

// A literal with the zero bytes in it.
template<qsizetype N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

struct Read
{
    HttpAnswer::Outcome outcome;
    QByteArray body;
};

// The answers as libcurl hands them over: line by line up to the body, then
// the body in pieces of `piece` bytes (all at once for 0); then, if asked,
// the end of the transfer.
Read readIn(const QByteArray &answers, qsizetype piece, bool ends)
{
    HttpAnswer reader(maxBytes, "MThd");
    qsizetype at = 0;
    while (at < answers.size() && !reader.inBody() && reader.outcome() == HttpAnswer::Outcome::Reading) {
        const qsizetype end = answers.indexOf('\n', at);
        if (end < 0)
            break; // libcurl holds a line without its end
        const bool taken = reader.headerLine(QByteArrayView(answers).sliced(at, end + 1 - at));
        if (taken != (reader.outcome() == HttpAnswer::Outcome::Reading))
            return {HttpAnswer::Outcome::Reading, "a line's answer is not the outcome kept"};
        at = end + 1;
    }
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(answers.size() - at, 1);
    for (; reader.inBody() && at < answers.size(); at += step)
        reader.bodyBytes(QByteArrayView(answers).sliced(at, std::min(step, answers.size() - at)));
    const HttpAnswer::Outcome outcome = ends ? reader.ended() : reader.outcome();
    return {outcome, outcome == HttpAnswer::Outcome::Body ? reader.takeBody() : QByteArray()};
}

QByteArray head(const QByteArray &lines)
{
    return "HTTP/1.1 200 OK\r\n" + lines + "\r\n";
}

QByteArray moved(int status, int fields = 0)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: /b.mid\r\n"
           + QByteArray("A: b\r\n").repeated(fields) + "\r\n";
}

} // namespace

class HttpAnswerTest : public QObject
{
    Q_OBJECT
private slots:
    void readsTheSameInAnyPieces_data();
    void readsTheSameInAnyPieces();
};

void HttpAnswerTest::readsTheSameInAnyPieces_data()
{
    using O = HttpAnswer::Outcome;
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<HttpAnswer::Outcome>("outcome");
    QTest::addColumn<QByteArray>("body");

    const QByteArray song = bytes("MThd\0\0\0\6");
    QTest::newRow("length") << head("Content-Length: 8\r\n") + song << true << O::Body << song;
    QTest::newRow("bare line feeds") << bytes("HTTP/1.0 200 OK\nContent-length:8\n\n") + song << true << O::Body << song;
    QTest::newRow("to the end of the connection") << head("") + song << true << O::Body << song;
    QTest::newRow("to an end still to come") << head("") + song << false << O::Reading << QByteArray();
    QTest::newRow("cut short") << head("Content-Length: 9\r\n") + song << true << O::Failed << QByteArray();
    QTest::newRow("chunked, a length beside") << head("Transfer-Encoding: Chunked\r\nContent-Length: 3\r\n") + song
                                              << true << O::Body << song;
    QTest::newRow("interim answer first") << bytes("HTTP/1.1 100 Continue\r\nLocation: /x\r\n\r\n") + head("") + song
                                          << true << O::Body << song;
    for (const int status : {301, 302, 303, 307, 308})
        QTest::addRow("moved with %d", status) << moved(status) + head("") + song << true << O::Body << song;
    // Each answer libcurl follows to has an allowance of its own.
    QTest::newRow("moved three times, 60 fields each")
        << moved(301, 60) + moved(307, 60) + moved(308, 60) + head(QByteArray("A: b\r\n").repeated(60)) + song << true
        << O::Body << song;
    QTest::newRow("moved, then the transfer ends") << moved(302) << true << O::Failed << QByteArray();
    QTest::newRow("moved to nowhere") << bytes("HTTP/1.1 301 Moved\r\nLocation: \r\n\r\n") << false << O::Failed
                                      << QByteArray();
    QTest::newRow("300, not a move") << bytes("HTTP/1.1 300 Choices\r\nLocation: /b.mid\r\n\r\n") + song << false
                                     << O::Failed << QByteArray();
    QTest::newRow("404 with a song") << bytes("HTTP/1.1 404 Not Found\r\n\r\n") + song << false << O::Failed
                                     << QByteArray();
    QTest::newRow("not a song, told early") << head("") + "RIFF" << false << O::Failed << QByteArray();
    QTest::newRow("nothing at all") << head("Content-Length: 0\r\n") << true << O::Failed << QByteArray();
    QTest::newRow("longer than allowed, said") << head("Content-Length: 65\r\n") << false << O::Failed << QByteArray();
    QTest::newRow("longer than allowed, sent") << head("") + song + QByteArray(maxBytes, '\0') << false << O::Failed
                                               << QByteArray();
    QTest::newRow("other coding") << head("Transfer-Encoding: gzip\r\n") + song << true << O::Failed << QByteArray();
    QTest::newRow("length not a number") << head("Content-Length: 8a\r\n") + song << true << O::Failed << QByteArray();
    // RFC 9112: lengths that disagree leave no telling where the body ends;
    // the same length said again does not.
    QTest::newRow("two lengths") << head("Content-Length: 8\r\nContent-Length: 9\r\n") + song << true << O::Failed
                                 << QByteArray();
    QTest::newRow("two lengths in one field") << head("Content-Length: 8, 9\r\n") + song << true << O::Failed
                                              << QByteArray();
    QTest::newRow("a length said twice") << head("Content-Length: 8\r\nContent-Length: 8, 8\r\n") + song << true
                                         << O::Body << song;
    QTest::newRow("not HTTP") << bytes("ICY 200 OK\r\n\r\n") + song << true << O::Failed << QByteArray();
    QTest::newRow("header without a name") << head(": x\r\n") + song << true << O::Failed << QByteArray();
    // What a server that never ends its head sends: refused at the first
    // line past an allowance, whatever follows.
    QTest::newRow("status line too long") << "HTTP/1.1 200 " + QByteArray(HttpAnswer::maxStatusLine, 'x') + "\r\n"
                                          << false << O::Failed << QByteArray();
    QTest::newRow("header lines without end") << bytes("HTTP/1.1 200 OK\r\n") + QByteArray("A: b\r\n").repeated(101)
                                              << false << O::Failed << QByteArray();
    QTest::newRow("header line too long") << "HTTP/1.1 200 OK\r\nA: " + QByteArray(HttpAnswer::maxHead, 'x') + "\r\n"
                                          << false << O::Failed << QByteArray();
    QTest::newRow("interim answers without end") << bytes("HTTP/1.1 100 Continue\r\n\r\n").repeated(101) << false
                                                 << O::Failed << QByteArray();
}

void HttpAnswerTest::readsTheSameInAnyPieces()
{
    QFETCH(QByteArray, answers);
    QFETCH(bool, ends);
    QFETCH(HttpAnswer::Outcome, outcome);
    QFETCH(QByteArray, body);

    for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
        const Read read = readIn(answers, piece, ends);
        QVERIFY2(read.outcome == outcome, qPrintable(QStringLiteral("in pieces of %1").arg(piece)));
        QCOMPARE(read.body, body);
    }
}

QTEST_APPLESS_MAIN(HttpAnswerTest)
#include "tst_httpanswer.moc"
