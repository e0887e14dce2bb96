// Songs as a hostile web server would send them: the game's reader refuses
// what would cost the synth more than a song ever needs, and the players
// hold nothing up.
#include "fetchmoduleloader.h"
#include "loopbacklistener.h"
#include "midibytes.h"
#include "schedulebounds.h"
#include "songschedule.h"
#include "songengine.h"
#include "songplayer.h"
#include "songserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int sampleRate = 44100;

QByteArray header(int format = 0, int tracks = 1, int division = 480)
{
    return midiHeader(format, tracks, division);
}

// At 480 ticks a beat and 120 beats a minute, 960 ticks are a second.
constexpr int ticksPerSecond = 960;

// `count` copies of a message spread evenly over `seconds` from the start.
QList<std::pair<qint64, QByteArray>> spread(const QByteArray &message, int count, double seconds)
{
    QList<std::pair<qint64, QByteArray>> list;
    for (int i = 0; i < count; ++i)
        list.append({qint64(i * seconds * ticksPerSecond / count), message});
    return list;
}

QList<std::pair<qint64, QByteArray>> inTimeOrder(QList<std::pair<qint64, QByteArray>> list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return list;
}

QByteArray songOf(const QList<std::pair<qint64, QByteArray>> &list)
{
    return header() + trackOf(list);
}

const QByteArray noteOn = QByteArray::fromHex("903c40");
const QByteArray programChange = QByteArray::fromHex("c013");
const QByteArray gmSystemOn = QByteArray::fromHex("f0057e7f0901f7");

// The songs of tests/sound/hostilesongs.py, made afresh for the test run.
class ScriptSongs
{
public:
    bool make()
    {
        if (!m_dir.isValid())
            return false;
        QProcess script;
        script.start(QStringLiteral(KOV_PYTHON), {QStringLiteral(KOV_HOSTILE_SONGS), m_dir.path()});
        return script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit
               && script.exitCode() == 0;
    }

    QByteArray operator[](const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

// Ends the test run, failing, if the test has not finished in time: a synth
// that never returns would otherwise hold the whole run until CTest's limit.
class Watchdog
{
public:
    Watchdog(std::chrono::seconds limit, const char *what) : m_what(what)
    {
        m_thread = std::thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                std::fprintf(stderr, "FAIL!  : %s\n", m_what);
                std::fflush(stderr);
                _exit(1);
            }
        });
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    const char *m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// A web server on a thread of its own that answers its first connection with
// a head that never ends (header lines, or one endless status line) for as
// long as the connection is open, up to 20 s. Its own thread, so that it
// sends on while the test's thread waits.
class FloodingServer
{
public:
    explicit FloodingServer(QByteArray start, QByteArray filler)
        : m_start(std::move(start)), m_filler(std::move(filler))
    {
        m_listener = listenOnLoopback(4, m_port);
        m_listening = m_listener >= 0;
        m_thread = std::thread([this] { serve(); });
    }
    ~FloodingServer()
    {
        m_stop.store(true);
        m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/dadeded/song1.mid").arg(m_port)); }
    bool listening() const { return m_listening; }
    // The client has hung up: the server's next write failed.
    bool droppedByClient() const { return m_dropped.load(); }
    // Still sending, as it does until the client hangs up or for 20 s.
    bool sending() const { return !m_dropped.load() && std::chrono::steady_clock::now() < m_until; }
    qint64 sent() const { return m_sent.load(); }

private:
    void serve()
    {
        const auto until = m_until;
        int connection = -1;
        while (m_listening && connection < 0 && !m_stop.load() && std::chrono::steady_clock::now() < until) {
            pollfd ready{m_listener, POLLIN, 0};
            if (poll(&ready, 1, 20) > 0)
                connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (connection < 0)
            return;
        send(connection, m_start.constData(), size_t(m_start.size()), MSG_NOSIGNAL);
        const QByteArray block = m_filler.repeated(qMax<qsizetype>(1, 16384 / m_filler.size()));
        while (!m_stop.load() && std::chrono::steady_clock::now() < until) {
            pollfd ready{connection, POLLOUT, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            const ssize_t written = send(connection, block.constData(), size_t(block.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                m_dropped.store(true);
                break;
            }
            if (written > 0)
                m_sent += written;
        }
        close(connection);
    }

    const std::chrono::steady_clock::time_point m_until = std::chrono::steady_clock::now() + 20s;
    const QByteArray m_start;
    const QByteArray m_filler;
    int m_listener = -1;
    bool m_listening = false;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dropped{false};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};

double rms(const QVector<float> &samples)
{
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return samples.isEmpty() ? 0 : std::sqrt(sum / double(samples.size()));
}

constexpr double audible = 0.005;

} // namespace

class HostileSongsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void whatTheSynthsReaderMisreadIsReadByTheFormat_data();
    void whatTheSynthsReaderMisreadIsReadByTheFormat();
    void costlySongsAreRefusedAtTheirBounds_data();
    void costlySongsAreRefusedAtTheirBounds();
    void theHostileSongsAreRefusedAndRealOnesKept_data();
    void theHostileSongsAreRefusedAndRealOnesKept();
    void aChunkLoopPlaysItsTrackAndLeavesTheSynthFree();
    void aHeadWithoutEndIsDroppedAndHoldsNothingUp_data();
    void aHeadWithoutEndIsDroppedAndHoldsNothingUp();

private:
    ScriptSongs m_songs;
    SongServer m_server;
};

void HostileSongsTest::initTestCase()
{
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    FetchModuleLoader::setModuleFile(QStringLiteral(KOV_FETCH_MODULE));
    QVERIFY(m_songs.make());
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
}

void HostileSongsTest::whatTheSynthsReaderMisreadIsReadByTheFormat_data()
{
    // FluidSynth 2.3's own reader failed the whole file on each of these; the
    // game's reader takes them as the file format has them.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    const QByteArray note = trackOf({{0, noteOn}});
    auto tracks = [&note](int count) {
        QByteArray out = header(1, count);
        for (int i = 0; i < count; ++i)
            out += note;
        return out;
    };
    QTest::newRow("127 tracks") << tracks(127) << true;
    QTest::newRow("128 tracks") << tracks(128) << true;
    QTest::newRow("3000 tracks") << tracks(3000) << true;
    QTest::newRow("65535 tracks, as many notes at once") << tracks(65535) << false;
    QTest::newRow("end mark with a length")
        << header() + chunk("MTrk", events({{0, noteOn}}) + QByteArray::fromHex("00ff2f0100")) << false;
    QTest::newRow("time signature of three bytes")
        << songOf({{0, QByteArray::fromHex("ff5803040218")}, {0, noteOn}}) << true;
    QTest::newRow("key signature of one byte") << songOf({{0, QByteArray::fromHex("ff590100")}, {0, noteOn}}) << true;
    QTest::newRow("time code offset of four bytes")
        << songOf({{0, QByteArray::fromHex("ff540460000000")}, {0, noteOn}}) << true;
    QTest::newRow("escaped system exclusive (F7)")
        << songOf({{0, QByteArray::fromHex("f703010203")}, {0, noteOn}}) << true;
    QTest::newRow("system exclusive (F0)") << songOf({{0, gmSystemOn}, {0, noteOn}}) << true;
    QTest::newRow("text of 300 bytes") << songOf({{0, QByteArray::fromHex("ff01822c") + QByteArray(300, 'a')}, {0, noteOn}})
                                        << true;
}

void HostileSongsTest::whatTheSynthsReaderMisreadIsReadByTheFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const auto song = SongSchedule::read(bytes);
    QCOMPARE(song.has_value(), readable);
    if (song)
        QVERIFY(!song->events().empty());
}

void HostileSongsTest::costlySongsAreRefusedAtTheirBounds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    const int perSecond = SongSchedule::maxEventsPerSecond;
    const int heavy = SongSchedule::maxHeavyEventsPerSecond;
    // Every call the synth is given counts; what it is not given does not.
    QTest::newRow("events: as many as a second may hold") << songOf(spread(noteOn, perSecond, 0.99)) << true;
    QTest::newRow("events: one more in that second") << songOf(spread(noteOn, perSecond + 1, 0.99)) << false;
    QTest::newRow("events: texts and dropped calls, more than a second may hold")
        << songOf(inTimeOrder(spread(QByteArray::fromHex("ff0100"), perSecond, 0.5)
                              + spread(QByteArray::fromHex("b00001"), perSecond, 0.5) + spread(noteOn, perSecond, 0.5)))
        << true;
    QTest::newRow("events: half as many again, over two seconds")
        << songOf(spread(noteOn, perSecond * 3 / 2, 2.0)) << true;
    QTest::newRow("events: all at once") << songOf(spread(noteOn, perSecond + 1, 0)) << false;
    // The same ticks at twice the tempo are twice as close together.
    auto faster = spread(noteOn, perSecond + 1, 1.5);
    QTest::newRow("events: within a second at 120 a minute") << songOf(faster) << true;
    faster.prepend({0, QByteArray::fromHex("ff510303d090")}); // 250000 us a beat
    QTest::newRow("events: within half a second at 240 a minute") << songOf(faster) << false;

    QTest::newRow("program changes: as many as a second may hold") << songOf(spread(programChange, heavy, 0)) << true;
    QTest::newRow("program changes: one more") << songOf(spread(programChange, heavy + 1, 0.5)) << false;
    QTest::newRow("program changes: one more, over a second and a half")
        << songOf(spread(programChange, heavy + 1, 1.5)) << true;
    QTest::newRow("resets: as many as a second may hold") << songOf(spread(gmSystemOn, heavy, 0)) << true;
    QTest::newRow("resets: one more") << songOf(spread(gmSystemOn, heavy + 1, 0.5)) << false;
    QTest::newRow("system exclusive that is dropped: any number")
        << songOf(inTimeOrder(spread(QByteArray::fromHex("f0054110421240"), heavy * 10, 0.5) + spread(noteOn, 1, 0)))
        << true;
    auto mixed = spread(programChange, heavy / 2, 0);
    mixed += spread(gmSystemOn, heavy / 2 + 1, 0);
    QTest::newRow("program changes and resets together: one more") << songOf(mixed) << false;

    // Spread over several tracks, the events still meet in the same second.
    QByteArray split = header(1, 4);
    for (int i = 0; i < 4; ++i)
        split += trackOf(spread(noteOn, perSecond / 4 + (i == 0), 0.5));
    QTest::newRow("events of four tracks in one second") << split << false;

    const qint64 longest = qint64(SongSchedule::maxSeconds) * ticksPerSecond;
    QTest::newRow("length: as long as a song may be") << songOf({{0, noteOn}, {longest, noteOn}}) << true;
    QTest::newRow("length: a second longer") << songOf({{0, noteOn}, {longest + ticksPerSecond, noteOn}}) << false;
    QByteArray lateEnd = events({{0, noteOn}});
    putQuantity(lateEnd, quint32(longest + ticksPerSecond));
    QTest::newRow("length: the end mark a second late")
        << header() + chunk("MTrk", lateEnd + QByteArray::fromHex("ff2f00")) << false;

    // 960 ticks a beat at a microsecond a beat are 960 million a second: the
    // game counts time in microseconds, and a song so fast is over at once.
    QTest::newRow("ticks: a billion a second")
        << header(0, 1, 960) + trackOf({{0, QByteArray::fromHex("ff5103000001")}, {0, noteOn}}) << true;

    // Events of many tracks in all, each second within its bounds.
    const int rate = perSecond / 2;
    const int seconds = SongSchedule::maxEvents / rate;
    auto manyEvents = [&](int extra) {
        QByteArray out = header(1, 2);
        out += trackOf(spread(noteOn, rate * seconds / 2 - 1, seconds)); // with its end mark
        out += trackOf(spread(noteOn, rate * seconds / 2 - 1 + extra, seconds));
        return out;
    };
    QTest::newRow("events in all: as many as a song may have") << manyEvents(0) << true;
    QTest::newRow("events in all: one more") << manyEvents(1) << false;

    // The bytes, at most what the fetch takes.
    auto bigText = [](qsizetype size) {
        QByteArray meta = QByteArray::fromHex("ff01");
        putQuantity(meta, quint32(size));
        return songOf({{0, meta + QByteArray(size, 'a')}});
    };
    // The header, the track's, the text's delta, status and length, its end mark.
    const qsizetype room = SongSchedule::maxBytes - 14 - 8 - 7 - 4;
    QTest::newRow("bytes: as many as a song may have") << bigText(room) << true;
    QTest::newRow("bytes: one more") << bigText(room + 1) << false;
}

void HostileSongsTest::costlySongsAreRefusedAtTheirBounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const std::optional<SongSchedule> song = SongSchedule::read(bytes);
    QCOMPARE(song.has_value(), readable);
    if (song) {
        const char *fault = scheduleFault(*song);
        QVERIFY2(!fault, fault);
        QVERIFY(song->eventsRead() <= SongSchedule::maxEvents);
    }
}

void HostileSongsTest::theHostileSongsAreRefusedAndRealOnesKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readable");

    QTest::newRow("the 68-byte chunk loop") << QStringLiteral("chunkloop.mid") << true;
    QTest::newRow("32,000 program changes at once in 64 KiB") << QStringLiteral("programstorm.mid") << false;
    QTest::newRow("the same in 4 MiB") << QStringLiteral("programstorm4m.mid") << false;
    QTest::newRow("4 MiB of dense notes") << QStringLiteral("dense4m.mid") << false;
    QTest::newRow("142 years of silence in 44 bytes") << QStringLiteral("silence142y.mid") << false;
    QTest::newRow("200 tracks, 200 program changes at once") << QStringLiteral("manytracks.mid") << false;
    QTest::newRow("a General MIDI band") << QStringLiteral("gmband.mid") << true;
    QTest::newRow("a busy piano piece") << QStringLiteral("gmpiano.mid") << true;
    QTest::newRow("KOV's Song") << QStringLiteral(KOV_SONGS_DIR "/dadeded/song1.mid") << true;
}

void HostileSongsTest::theHostileSongsAreRefusedAndRealOnesKept()
{
    QFETCH(QString, name);
    QFETCH(bool, readable);
    QByteArray bytes;
    if (QDir::isAbsolutePath(name)) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    } else {
        bytes = m_songs[name];
    }
    QVERIFY(!bytes.isEmpty());
    if (name == QLatin1String("chunkloop.mid"))
        QCOMPARE(bytes.size(), 68);
    if (name == QLatin1String("silence142y.mid"))
        QCOMPARE(bytes.size(), 44);
    // On the game's thread, so a file of the fetch's 4 MiB must not hold it
    // up: the reading looks at no byte twice, and stops at the first bound.
    qint64 examined = -1;
    const auto song = SongSchedule::read(bytes, examined);
    QCOMPARE(song.has_value(), readable);
    QVERIFY2(examined >= 0 && examined <= bytes.size(),
             qPrintable(QStringLiteral("%1 bytes looked at of %2").arg(examined).arg(bytes.size())));
    if (song)
        QVERIFY(song->eventsRead() <= SongSchedule::maxEvents);
}

void HostileSongsTest::aChunkLoopPlaysItsTrackAndLeavesTheSynthFree()
{
    // The 68-byte song: FluidSynth 2.3 would read the id of its second chunk
    // as a length of -4 and seek back to it for ever, on the thread that
    // renders. Handed only its track, the synth plays the note and the song
    // ends; the next song plays after it.
    Watchdog watchdog(60s, "the synth never came back from the 68-byte song");
    m_server.route("/chunkloop.mid", {SongServer::Answer::File, m_songs["chunkloop.mid"], {}});
    m_server.route("/song.mid", {SongServer::Answer::File, m_songs["gmpiano.mid"], {}});
    SongEngine engine(SongEngine::offline());
    SongSettings settings;
    settings.autoStart = false;
    SongPlayer loop(QStringLiteral("song1"), m_server.url("/chunkloop.mid"), settings);
    loop.setEngine(&engine);
    QSignalSpy finished(&loop, &SongPlayer::finished);
    loop.play();
    QTRY_COMPARE_WITH_TIMEOUT(loop.state(), SongPlayer::State::Playing, 10000);

    // Its one note, half a second long.
    QVERIFY2(rms(engine.render(sampleRate / 4)) > audible, "the note of the song's track is not heard");
    for (int i = 0; i < 20 && finished.isEmpty(); ++i) {
        engine.render(sampleRate / 2);
        QCoreApplication::processEvents();
    }
    QCOMPARE(finished.size(), 1);

    SongPlayer next(QStringLiteral("songhmmt"), m_server.url("/song.mid"), settings);
    next.setEngine(&engine);
    next.play();
    QTRY_COMPARE_WITH_TIMEOUT(next.state(), SongPlayer::State::Playing, 10000);
    QVERIFY(rms(engine.render(sampleRate)) > audible);
    next.stop();
    engine.sync();
}

void HostileSongsTest::aHeadWithoutEndIsDroppedAndHoldsNothingUp_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("filler");
    QTest::newRow("header lines without end") << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X-Filler: 0123456789\r\n");
    QTest::newRow("a status line without end") << QByteArray("HTTP/1.1 200 ") << QByteArray("OK");
}

void HostileSongsTest::aHeadWithoutEndIsDroppedAndHoldsNothingUp()
{
    // The server never ends the head of its answer. The fetch gives up once
    // the head is longer than any song server's, and lets the connection go
    // at once: the player, as at the program's exit, goes without waiting
    // for a network thread that reads on for as long as the server sends.
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, filler);
    Watchdog watchdog(60s, "a fetch held up the test for a minute");
    FloodingServer server(start, filler);
    QVERIFY(server.listening());
    SongEngine engine(SongEngine::offline());
    SongSettings settings;
    settings.autoStart = false;
    auto made = std::make_unique<SongPlayer>(QStringLiteral("song1"), server.url(), settings);
    made->setEngine(&engine);
    FetchLimits limits;
    limits.stall = 500ms;
    limits.overall = 2000ms;
    made->setFetchLimits(limits);
    QSignalSpy failed(made.get(), &SongPlayer::failed);
    made->play();
    QVERIFY(failed.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(server.sent() > 0, 5000);

    // The server sends on until the client hangs up, or for 20 s: gone
    // before that, the player waited for none of it.
    made.reset();
    QVERIFY2(server.sending() || server.droppedByClient(), "the player waited for the server to stop sending");
    QTRY_VERIFY_WITH_TIMEOUT(server.droppedByClient(), 2000);
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(HostileSongsTest)
#include "tst_hostilesongs.moc"
