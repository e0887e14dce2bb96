// A song server's answer read byte by byte, as a stranger may send it: the
// file, a redirect, or a refusal as soon as the bytes show one, whatever the
// pieces the network cuts them into.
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
    QByteArray value; // the body, or where a redirect points
};

// The answer in pieces of `piece` bytes (all at once for 0), then, if
// asked, the end of the connection.
Read readIn(const QByteArray &answer, qsizetype piece, bool close)
{
    HttpAnswer reader(maxBytes, "MThd");
    HttpAnswer::Outcome outcome = HttpAnswer::Outcome::Reading;
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(answer.size(), 1);
    for (qsizetype at = 0; at < answer.size(); at += step)
        outcome = reader.read(QByteArrayView(answer).sliced(at, std::min(step, answer.size() - at)));
    if (close)
        outcome = reader.closed();
    if (outcome != reader.outcome())
        return {HttpAnswer::Outcome::Reading, "the outcome returned is not the one kept"};
    if (outcome == HttpAnswer::Outcome::Body)
        return {outcome, reader.takeBody()};
    if (outcome == HttpAnswer::Outcome::Redirect)
        return {outcome, reader.location()};
    return {outcome, {}};
}

QByteArray head(const QByteArray &lines)
{
    return "HTTP/1.1 200 OK\r\n" + lines + "\r\n";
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
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("close");
    QTest::addColumn<HttpAnswer::Outcome>("outcome");
    QTest::addColumn<QByteArray>("value");

    const QByteArray song = bytes("MThd\0\0\0\6");
    QTest::newRow("length") << head("Content-Length: 8\r\n") + song + "more" << false << O::Body << song;
    QTest::newRow("bare line feeds") << bytes("HTTP/1.0 200 OK\nContent-length:8\n\n") + song << false << O::Body << song;
    QTest::newRow("to the end of the connection") << head("") + song << true << O::Body << song;
    QTest::newRow("to an end still to come") << head("") + song << false << O::Reading << QByteArray();
    QTest::newRow("cut short") << head("Content-Length: 9\r\n") + song << true << O::Failed << QByteArray();
    QTest::newRow("chunked") << head("Transfer-Encoding: Chunked\r\n") + bytes("5;name=x\r\nMThd\0\r\n3\r\n\0\0\6\r\n0\r\nX-A: b\r\n\r\n")
                             << false << O::Body << song;
    QTest::newRow("chunk without its line end") << head("Transfer-Encoding: chunked\r\n") + "4\r\nMThdX\r\n" << false
                                                << O::Failed << QByteArray();
    QTest::newRow("chunk size not hex") << head("Transfer-Encoding: chunked\r\n") + "4g\r\nMThd\r\n" << false
                                        << O::Failed << QByteArray();
    QTest::newRow("chunked, cut short") << head("Transfer-Encoding: chunked\r\n") + "4\r\nMThd\r\n" << true
                                        << O::Failed << QByteArray();
    QTest::newRow("interim answer first") << bytes("HTTP/1.1 100 Continue\r\nLocation: /x\r\n\r\n") + head("") + song << true
                                          << O::Body << song;
    QTest::newRow("redirect") << bytes("HTTP/1.1 302 Found\r\nLocation:  /b.mid \r\n\r\nMThd") << false << O::Redirect
                              << bytes("/b.mid");
    QTest::newRow("redirect to nowhere") << bytes("HTTP/1.1 301 Moved\r\n\r\n") << false << O::Failed << QByteArray();
    QTest::newRow("404 with a song") << bytes("HTTP/1.1 404 Not Found\r\n\r\n") + song << true << O::Failed << QByteArray();
    QTest::newRow("not a song, told early") << head("") + "RIFF" << false << O::Failed << QByteArray();
    QTest::newRow("nothing at all") << head("Content-Length: 0\r\n") << false << O::Failed << QByteArray();
    QTest::newRow("longer than allowed, said") << head("Content-Length: 65\r\n") << false << O::Failed << QByteArray();
    QTest::newRow("longer than allowed, sent") << head("") + song + QByteArray(maxBytes, '\0') << false << O::Failed
                                               << QByteArray();
    QTest::newRow("other coding") << head("Transfer-Encoding: gzip\r\n") + song << true << O::Failed << QByteArray();
    QTest::newRow("length not a number") << head("Content-Length: 8a\r\n") + song << true << O::Failed << QByteArray();
    QTest::newRow("not HTTP") << bytes("ICY 200 OK\r\n\r\n") + song << true << O::Failed << QByteArray();
    QTest::newRow("header without a name") << head(": x\r\n") + song << true << O::Failed << QByteArray();
    // What a server that never ends its head sends; each is refused before
    // the end, which never comes.
    QTest::newRow("status line without end") << "HTTP/1.1 200 " + QByteArray(HttpAnswer::maxStatusLine, 'x') << false
                                             << O::Failed << QByteArray();
    QTest::newRow("header lines without end") << bytes("HTTP/1.1 200 OK\r\n") + QByteArray("A: b\r\n").repeated(101)
                                              << false << O::Failed << QByteArray();
    QTest::newRow("header line without end") << bytes("HTTP/1.1 200 OK\r\nA: ") + QByteArray(HttpAnswer::maxHead, 'x')
                                             << false << O::Failed << QByteArray();
    QTest::newRow("interim answers without end") << bytes("HTTP/1.1 100 Continue\r\n\r\n").repeated(101) << false
                                                 << O::Failed << QByteArray();
}

void HttpAnswerTest::readsTheSameInAnyPieces()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, close);
    QFETCH(HttpAnswer::Outcome, outcome);
    QFETCH(QByteArray, value);

    for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
        const Read read = readIn(answer, piece, close);
        QVERIFY2(read.outcome == outcome, qPrintable(QStringLiteral("in pieces of %1").arg(piece)));
        QCOMPARE(read.value, value);
    }
}

QTEST_APPLESS_MAIN(HttpAnswerTest)
#include "tst_httpanswer.moc"
