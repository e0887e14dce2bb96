// The song fetch on libcurl against a server that answers with whatever bytes
// each test gives, and against a name service that never answers: the file,
// or one quiet failure; and never a wait on the game's thread or at its end.
#include "fetchmoduleloader.h"
#include "loopbacklistener.h"
#include "midibytes.h"
#include "songfetch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

// The name service of heldlookup.cpp, linked in.
extern "C" int kov_waiting_lookups();
extern "C" void kov_release_lookups();

namespace {

// A web server on the loopback address, of plain sockets on a thread of its
// own, that sends each path's answer byte for byte (with "{PORT}" made its own
// port) and hangs up, or keeps the connection open and says no more.
class WireServer
{
public:
    struct Answer
    {
        QByteArray bytes;
        bool hangUp = true;
    };

    WireServer()
    {
        m_listener = listenOnLoopback(16, m_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~WireServer()
    {
        m_stop.store(true);
        m_thread.join();
        for (int connection : m_held)
            close(connection);
        if (m_listener >= 0)
            close(m_listener);
    }

    bool listening() const { return m_listener >= 0; }
    quint16 port() const { return m_port; }
    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QString::fromLatin1(path)));
    }
    void route(const QByteArray &path, const Answer &answer)
    {
        QMutexLocker lock(&m_mutex);
        m_routes[path] = answer;
    }
    int connections() const { return m_connections.load(); }
    QList<QByteArray> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        while (m_listener >= 0 && !m_stop.load()) {
            const int connection = acceptSoon(m_listener);
            if (connection < 0)
                continue;
            ++m_connections;
            answer(connection);
        }
    }

    void answer(int connection)
    {
        const QByteArray request = readRequestHead(connection, 65536, 5000);
        Answer answer;
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
            answer = m_routes.value(request.split(' ').value(1), {"HTTP/1.1 404 Not Found\r\n\r\n", true});
        }
        answer.bytes.replace("{PORT}", QByteArray::number(m_port));
        sendAll(connection, answer.bytes); // the fetch may hang up first, as it may
        if (answer.hangUp)
            close(connection);
        else
            m_held.append(connection);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QHash<QByteArray, Answer> m_routes;
    QList<QByteArray> m_requests;
    QList<int> m_held; // the server's thread's alone
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A note of a second; its bytes, compressed with gzip, are written out below.
QByteArray tune()
{
    QByteArray header;
    putNumber(header, 0, 2);
    putNumber(header, 1, 2);
    putNumber(header, 480, 2);
    return chunk("MThd", header) + chunk("MTrk", QByteArray::fromHex("00903c40" "8360803c40" "00ff2f00"));
}

QByteArray file(const QByteArray &body, const QByteArray &fields = "Content-Type: audio/midi\r\n")
{
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n" + fields + "\r\n" + body;
}

QByteArray withLength(const QByteArray &body)
{
    return file(body, "Content-Length: " + QByteArray::number(body.size()) + "\r\n");
}

QByteArray moved(int status, const QByteArray &to)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + to
           + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

// Limits no test of an answer reaches: only the answer may end the fetch.
FetchLimits untimed()
{
    FetchLimits limits;
    limits.overall = limits.stall = 10min;
    limits.maxBytes = 64 * 1024;
    return limits;
}

// What one fetch came to.
struct Outcome
{
    bool ended = false;
    bool succeeded = false;
    QByteArray body;
};

// Starts the fetch and waits until it tells its outcome (the wait only fails
// a fetch that never ends). Exactly one signal must come, after start() has
// returned.
Outcome fetchOnce(SongFetch &fetch, const QUrl &url)
{
    QSignalSpy succeeded(&fetch, &SongFetch::succeeded);
    QSignalSpy failed(&fetch, &SongFetch::failed);
    fetch.start(url);
    if (!succeeded.isEmpty() || !failed.isEmpty())
        return {};
    QDeadlineTimer guard(30s);
    while (succeeded.isEmpty() && failed.isEmpty() && !guard.hasExpired())
        QTest::qWait(5);
    // Nothing more is told of it.
    QTest::qWait(20);
    if (succeeded.size() + failed.size() != 1)
        return {};
    return {true, !succeeded.isEmpty(), succeeded.isEmpty() ? QByteArray() : succeeded[0][0].toByteArray()};
}

// The threads of this process whose name is the given one.
int threadsNamed(const QByteArray &name)
{
    int count = 0;
    for (const QString &id : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(id));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

// A named pipe in place of the module's file, held open for writing without
// a byte written, as a disk that keeps its reader waiting: until the test lets
// go, or 20 s have passed (so that a program that waits for its reader fails
// its test instead of hanging it). Then the reader finds the end of the file.
class HeldPipe
{
public:
    explicit HeldPipe(const QString &path)
    {
        if (mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
            m_writer = open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, 20s, [this] { return m_released; });
            m_released = true;
            if (m_writer >= 0)
                close(m_writer);
        });
    }

    ~HeldPipe()
    {
        release();
        m_thread.join();
    }

    bool made() const { return m_writer >= 0; }
    bool holding()
    {
        std::lock_guard lock(m_mutex);
        return !m_released;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_writer = -1;
    std::thread m_thread;
};

// How many times the process has the file open.
int opened(qint64 pid, const QString &file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    int count = 0;
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget() == target ? 1 : 0;
    return count;
}

} // namespace

class SongFetchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void answersEndAsTheyShould_data();
    void answersEndAsTheyShould();
    void theHostFieldNamesThePort();
    void aMovedSongIsFollowedEachTimeItIsChosen();
    void noProxyIsEverAsked_data();
    void noProxyIsEverAsked();
    void aNameLookupThatNeverAnswersHoldsNothing_data();
    void aNameLookupThatNeverAnswersHoldsNothing();
    void aModuleLoadTheDiskHoldsHoldsNothing();
    void aModuleLoadTheDiskHoldsHoldsNotTheProgramsEnd();

private:
    WireServer m_server;
};

void SongFetchTest::initTestCase()
{
    QVERIFY(m_server.listening());
    m_server.route("/song.mid", {withLength(tune())});
    // A lookup that is never let go by the test still gives up in the end,
    // so that a fetch that waited for it fails its test instead of hanging.
    qputenv("KOV_LOOKUP_HOLD_SECONDS", "20");
}

void SongFetchTest::cleanup()
{
    // Every lookup held is let go, and their threads end before the next test.
    kov_release_lookups();
    QTRY_COMPARE_WITH_TIMEOUT(kov_waiting_lookups(), 0, 10000);
}

void SongFetchTest::answersEndAsTheyShould_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<int>("connections");

    const QByteArray song = tune();
    const qint64 cap = untimed().maxBytes;
    const QByteArray oversized = song + QByteArray(cap, '\0');
    const auto route = [this](const QByteArray &path, const QByteArray &bytes, bool hangUp = true) {
        m_server.route(path, {bytes, hangUp});
        return path;
    };
    auto chunked = [](const QByteArray &body, const QByteArray &size = {}) {
        QByteArray chunks;
        for (qsizetype at = 0; at < body.size(); at += 10)
            chunks += (size.isEmpty() ? QByteArray::number(std::min<qsizetype>(10, body.size() - at), 16) : size)
                      + "\r\n" + body.mid(at, 10) + "\r\n";
        return file(chunks + "0\r\n\r\n", "Transfer-Encoding: chunked\r\n");
    };

    QTest::newRow("with its length") << route("/length.mid", withLength(song)) << true << 1;
    QTest::newRow("to the end of the connection") << route("/plain.mid", file(song)) << true << 1;
    QTest::newRow("in chunks") << route("/chunked.mid", chunked(song)) << true << 1;
    QTest::newRow("after an interim answer")
        << route("/interim.mid", "HTTP/1.1 100 Continue\r\n\r\n" + withLength(song)) << true << 1;
    for (const int status : {301, 302, 303, 307, 308})
        QTest::addRow("moved with %d", status)
            << route("/moved-" + QByteArray::number(status) + ".mid", moved(status, "/song.mid")) << true << 2;
    route("/moved-1.mid", moved(301, "http://127.0.0.1:{PORT}/song.mid"));
    route("/moved-2.mid", moved(307, "/moved-1.mid"));
    QTest::newRow("moved three times") << route("/moved-3.mid", moved(308, "/moved-2.mid")) << true << 4;
    QTest::newRow("moved four times") << route("/moved-4.mid", moved(302, "/moved-3.mid")) << false << 4;

    QTest::newRow("chunk size not a number") << route("/bad-chunk.mid", chunked(song, "1g")) << false << 1;
    QTest::newRow("chunk longer than it said")
        << route("/long-chunk.mid", file("4\r\nMThdX\r\n0\r\n\r\n", "Transfer-Encoding: chunked\r\n")) << false << 1;
    QTest::newRow("two lengths") << route("/two-lengths.mid", file(song, "Content-Length: 14\r\nContent-Length: "
                                                                              + QByteArray::number(song.size()) + "\r\n"))
                                 << false << 1;
    QTest::newRow("two lengths in one field")
        << route("/length-list.mid", file(song, "Content-Length: " + QByteArray::number(song.size()) + ", 14\r\n"))
        << false << 1;
    QTest::newRow("cut short") << route("/cut.mid", file(song.left(20), "Content-Length: 400\r\n")) << false << 1;
    QTest::newRow("404 with a song") << route("/missing.mid", "HTTP/1.1 404 Not Found\r\n\r\n" + song) << false << 1;
    QTest::newRow("no status line") << route("/bare.mid", song) << false << 1;
    // A compressed song is never inflated: the bytes that came are not a song.
    const QByteArray gzipped = QByteArray::fromHex("1f8b0800000000000203f30dc94861606060036246c607be2145d940162fc304"
                                                   "1b87e684061b0786fffa0c008fe7818e23000000");
    QTest::newRow("compressed") << route("/gzip.mid", file(gzipped, "Content-Encoding: gzip\r\n")) << false << 1;
    QTest::newRow("oversized, length given") << route("/huge-said.mid", withLength(oversized)) << false << 1;
    QTest::newRow("oversized, no length") << route("/huge.mid", file(oversized)) << false << 1;
    // libcurl reads a redirect's body to its end before it follows; one in
    // chunks without end is not heard out.
    QByteArray endlessChunks;
    for (int chunk = 0; chunk < 4 * cap / 1000; ++chunk)
        endlessChunks += "3e8\r\n" + QByteArray(1000, 'x') + "\r\n";
    QTest::newRow("moved, with a body past the size limit")
        << route("/moved-heavy.mid",
                 "HTTP/1.1 302 Found\r\nLocation: /song.mid\r\nTransfer-Encoding: chunked\r\n\r\n" + endlessChunks,
                 false)
        << false << 1;
    QTest::newRow("moved to https") << route("/to-https.mid", moved(302, "https://127.0.0.1:{PORT}/song.mid")) << false
                                    << 1;
    QTest::newRow("moved to ftp") << route("/to-ftp.mid", moved(302, "ftp://127.0.0.1/song.mid")) << false << 1;
    QTest::newRow("moved to a local file") << route("/to-file.mid", moved(302, "file:///etc/hostname")) << false << 1;
    // Heads without end, the connection kept open: refused by what came.
    QTest::newRow("status line without end")
        << route("/endless-status.mid", "HTTP/1.1 200 " + QByteArray(256 * 1024, 'x'), false) << false << 1;
    QTest::newRow("header lines without end")
        << route("/endless-fields.mid", "HTTP/1.1 200 OK\r\n" + QByteArray("A: b\r\n").repeated(5000), false) << false
        << 1;
    QTest::newRow("interim answers without end")
        << route("/endless-interims.mid", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(5000), false) << false
        << 1;
}

void SongFetchTest::answersEndAsTheyShould()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, plays);
    QFETCH(int, connections);

    const int before = m_server.connections();
    SongFetch songFetch(untimed());
    const Outcome outcome = fetchOnce(songFetch, m_server.url(path));
    QVERIFY2(outcome.ended, "not exactly one outcome, after start() returned");
    QCOMPARE(outcome.succeeded, plays);
    QCOMPARE(outcome.body, plays ? tune() : QByteArray());
    QCOMPARE(m_server.connections() - before, connections);
}

void SongFetchTest::theHostFieldNamesThePort()
{
    // A server of many names tells them apart by the Host field, port and all.
    SongFetch songFetch(untimed());
    const int before = int(m_server.requests().size());
    QVERIFY(fetchOnce(songFetch, m_server.url("/song.mid")).succeeded);
    const QList<QByteArray> requests = m_server.requests();
    QCOMPARE(requests.size(), before + 1);
    const QList<QByteArray> lines = requests.last().split('\n');
    QCOMPARE(lines.value(0), QByteArray("GET /song.mid HTTP/1.1\r"));
    QVERIFY2(lines.contains("Host: 127.0.0.1:" + QByteArray::number(m_server.port()) + '\r'),
             requests.last().constData());
    QVERIFY2(lines.contains("Accept-Encoding: identity\r"), requests.last().constData());
}

void SongFetchTest::aMovedSongIsFollowedEachTimeItIsChosen()
{
    // A song moved as far as the fetch follows, chosen again and again on the
    // same player: each choice has all its redirects.
    m_server.route("/moved-1.mid", {moved(301, "/song.mid")});
    m_server.route("/moved-2.mid", {moved(307, "/moved-1.mid")});
    m_server.route("/moved-3.mid", {moved(308, "/moved-2.mid")});
    SongFetch songFetch(untimed());
    for (int choice = 1; choice <= 4; ++choice) {
        const Outcome outcome = fetchOnce(songFetch, m_server.url("/moved-3.mid"));
        QVERIFY2(outcome.succeeded, qPrintable(QStringLiteral("choice %1").arg(choice)));
        QCOMPARE(outcome.body, tune());
    }
}

void SongFetchTest::noProxyIsEverAsked_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("http_proxy") << QByteArray("http_proxy");
    QTest::newRow("all_proxy") << QByteArray("all_proxy");
    QTest::newRow("ALL_PROXY") << QByteArray("ALL_PROXY");
}

void SongFetchTest::noProxyIsEverAsked()
{
    // The song servers are named by the build or the player: a proxy set in
    // the environment is never asked, nor looked for.
    QFETCH(QByteArray, variable);
    WireServer proxy;
    QVERIFY(proxy.listening());
    proxy.route("http://127.0.0.1:" + QByteArray::number(m_server.port()) + "/song.mid", {withLength(tune())});
    qputenv(variable.constData(), proxy.url({}).toEncoded());
    SongFetch songFetch(untimed());
    const Outcome outcome = fetchOnce(songFetch, m_server.url("/song.mid"));
    qunsetenv(variable.constData());
    QVERIFY(outcome.succeeded);
    QCOMPARE(proxy.connections(), 0);
}

void SongFetchTest::aNameLookupThatNeverAnswersHoldsNothing_data()
{
    QTest::addColumn<QString>("drop");
    QTest::newRow("stopped") << "abort";
    QTest::newRow("its player gone") << "delete";
    QTest::newRow("another song chosen") << "start";
    QTest::newRow("ten seconds without a byte") << "stall";
}

void SongFetchTest::aNameLookupThatNeverAnswersHoldsNothing()
{
    // The song server's name is looked up on libcurl's resolver thread, and
    // the name service never answers. However the fetch is dropped, the
    // game's thread goes on at once, while the lookup is still held; the
    // thread left behind touches nothing of the fetch when it ends (the
    // sanitizer build watches).
    QFETCH(QString, drop);
    FetchLimits limits = untimed();
    if (drop == QLatin1String("stall"))
        limits.stall = 200ms;
    auto songFetch = std::make_unique<SongFetch>(limits);
    QSignalSpy succeeded(songFetch.get(), &SongFetch::succeeded);
    QSignalSpy failed(songFetch.get(), &SongFetch::failed);
    songFetch->start(QUrl(QStringLiteral("http://songs.held.test:8080/dadeded/song1.mid")));
    QTRY_COMPARE_WITH_TIMEOUT(kov_waiting_lookups(), 1, 10000);

    if (drop == QLatin1String("abort")) {
        songFetch->abort();
    } else if (drop == QLatin1String("delete")) {
        songFetch.reset();
    } else if (drop == QLatin1String("start")) {
        songFetch->start(m_server.url("/song.mid"));
        QTRY_VERIFY_WITH_TIMEOUT(!succeeded.isEmpty(), 30000);
        QCOMPARE(succeeded[0][0].toByteArray(), tune());
    } else {
        QVERIFY(failed.wait(30000));
        QCOMPARE(failed.size(), 1);
    }
    QCOMPARE(kov_waiting_lookups(), 1); // still held: nothing waited for it
    if (drop != QLatin1String("delete")) {
        QCOMPARE(failed.size(), drop == QLatin1String("stall") ? 1 : 0);
        QCOMPARE(succeeded.size(), drop == QLatin1String("start") ? 1 : 0);
    }
}

void SongFetchTest::aModuleLoadTheDiskHoldsHoldsNothing()
{
    // The module's file gives no byte until the test lets go, as a disk that
    // keeps the load waiting. The loader goes at once all the same, and its
    // thread, left behind, touches nothing of it later (the sanitizer build
    // watches).
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kovs21-fetch.so"));
    HeldPipe held(file);
    QVERIFY(held.made());
    FetchModuleLoader::setModuleFile(file);
    const int loadsBefore = threadsNamed("fetch module");
    {
        FetchModuleLoader loader;
        loader.load();
        // Opened by the load's thread, beside the test's own hold on it.
        QTRY_COMPARE_WITH_TIMEOUT(opened(QCoreApplication::applicationPid(), file), 2, 10000);
    }
    QVERIFY2(held.holding(), "the loader waited for its load");
    QCOMPARE(threadsNamed("fetch module"), loadsBefore + 1);
    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(threadsNamed("fetch module"), loadsBefore, 10000);
    QCoreApplication::sendPostedEvents();
    FetchModuleLoader::setModuleFile({});
}

void SongFetchTest::aModuleLoadTheDiskHoldsHoldsNotTheProgramsEnd()
{
    // The same in a program of its own that ends while the load is held:
    // the dynamic loader, which the program's end needs, is not held with it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kovs21-fetch.so"));
    HeldPipe held(file);
    QVERIFY(held.made());
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedChannels);
    probe.start(QStringLiteral(KOV_LOADER_PROBE), {file});
    QVERIFY(probe.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(opened(probe.processId(), file), 1, 10000);
    probe.closeWriteChannel();
    // The pipe lets go after 20 s by itself; this wait is longer.
    QVERIFY(probe.waitForFinished(60000));
    QVERIFY2(held.holding(), "the program's end waited for the held load");
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
}

QTEST_GUILESS_MAIN(SongFetchTest)
#include "tst_songfetch.moc"
