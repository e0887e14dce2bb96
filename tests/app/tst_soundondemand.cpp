#include "fetchmoduleloader.h"
#include "fonts.h"
#include "loopbacklistener.h"
#include "oneplayerwindow.h"
#include "randomsource.h"
#include "recordedmessages.h"
#include "shorttune.h"
#include "songengine.h"
#include "songjukebox.h"
#include "sound.h"
#include "splashwindow.h"
#include "timers.h"
#include "windowset.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A web server of one song on the loopback address, of plain sockets on a
// thread of its own: the test must not bring Qt Network in by itself.
class PlainSongServer
{
public:
    PlainSongServer(const QByteArray &path, const QByteArray &song) : m_path(path), m_song(song)
    {
        m_listener = listenOnLoopback(8, m_port);
        m_listening = m_listener >= 0;
        m_thread = std::thread([this] { serve(); });
    }

    ~PlainSongServer()
    {
        m_stop.store(true);
        m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
    }

    bool listening() const { return m_listening; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    int hits() const { return m_hits.load(); }

private:
    void serve()
    {
        while (m_listening && !m_stop.load()) {
            const int connection = acceptSoon(m_listener);
            if (connection < 0)
                continue;
            answer(connection);
            close(connection);
        }
    }

    void answer(int connection)
    {
        const QByteArray request = readRequestHead(connection, 16384, 2000);
        if (!request.contains("\r\n\r\n"))
            return;
        const bool found = request.split(' ').value(1) == m_path;
        if (found)
            ++m_hits;
        const QByteArray body = found ? m_song : QByteArray();
        sendAll(connection, QByteArray(found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n")
                                + "Connection: close\r\nContent-Length: " + QByteArray::number(body.size())
                                + "\r\n\r\n" + body);
    }

    const QByteArray m_path;
    const QByteArray m_song;
    int m_listener = -1;
    bool m_listening = false;
    quint16 m_port = 0;
    std::atomic<int> m_hits{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Whether a file whose name holds the text is mapped into this process now.
bool mapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true; // cannot tell: fail the checks that want it absent
    return maps.readAll().contains(name);
}

// The synth module and FluidSynth.
bool synthMapped()
{
    return mapped("kovs21-synth") || mapped("libfluidsynth");
}

// ...and the sound libraries they bring. PulseAudio's client library, once
// loaded, never leaves a process (it is marked so); the others do.
bool soundStackMapped()
{
    return synthMapped() || mapped("libpulse") || mapped("libsndfile") || mapped("libasound");
}

// libcurl, and the song fetch's module that brings it; and Qt Network, which
// nothing of the game needs.
bool networkMapped()
{
    return mapped("libcurl") || mapped("kovs21-fetch") || mapped("libQt6Network");
}

// What the engine's thread sees of the process right as it loads the synth
// module and right as it puts it away: both may be over before a look from
// the test's thread.
struct ModuleWatch
{
    explicit ModuleWatch(SongEngine::Options &options)
    {
        options.moduleWatch = [this](bool loaded) {
            if (loaded) {
                mappedWhenLoaded.store(mapped("kovs21-synth") && mapped("libfluidsynth"));
                ++loads;
            } else {
                goneWhenReleased.store(!synthMapped());
                ++releases;
            }
        };
    }

    std::atomic<int> loads{0};
    std::atomic<int> releases{0};
    std::atomic<bool> mappedWhenLoaded{false};
    std::atomic<bool> goneWhenReleased{false};
};

} // namespace

// The game as main() wires it, with its real jukebox and beep: FluidSynth
// and the libraries under it stay out of the process until the first song or
// beep, and go again a while after the last one; the network stays out until
// the first song.
class SoundOnDemandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
        SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
        FetchModuleLoader::setModuleFile(QStringLiteral(KOV_FETCH_MODULE));
        QVERIFY(m_server.listening());
        QVERIFY(!soundStackMapped());
        QVERIFY(!networkMapped());
    }

    void aHandLoadsNoSynthAndTheFirstSongDoes()
    {
        // A real output, the sound library's null device (the test machine
        // has no sound card), put away soon after the song.
        SongEngine::Options options;
        options.drivers = {QStringLiteral("alsa")};
        options.outputSettings = {{"audio.alsa.device", "null"}};
        options.endGraceMs = 100;
        options.releaseAfterMs = 100;
        ModuleWatch watch(options);
        SongEngine engine(options);
        SongEngine::setShared(&engine);

        ClockSeededRandom random;
        RecordedMessages messages;
        SongJukebox jukebox({m_server.url(), m_server.url()});
        WindowSet windows(random, messages, jukebox, &Sound::beep);
        windows.startUp();
        QVERIFY(QTest::qWaitForWindowExposed(windows.frmsplash()));
        // Nor do Qt's image plugins (and the codecs under them) come in for the
        // splash: the game's pictures are PNGs, which Qt reads itself. (The
        // table's menu bar brings them, for an icon of Qt's own.)
        QVERIFY2(!mapped("/imageformats/"), "an image plugin came in for the splash's pictures");
        QVERIFY2(!networkMapped(), "the network came in for the splash");
        windows.frmsplash()->tmrsplash.fire();
        windows.frmsplash()->tmrsplash.fire();
        OnePlayerWindow *table = windows.frmtw();
        QTRY_VERIFY(table->isVisible());
        for (const char *button : {"cmdStart", "cmdHit", "cmdHit", "cmdStand"}) {
            auto *b = table->findChild<QPushButton *>(QLatin1String(button));
            QVERIFY(b);
            if (b->isEnabled())
                QTest::mouseClick(b, Qt::LeftButton);
        }
        engine.sync(); // whatever the hand may have asked of the engine is done
        QCOMPARE(watch.loads.load(), 0);
        QVERIFY2(!soundStackMapped(), "the sound stack came in before any song");
        QVERIFY2(!networkMapped(), "the network came in before any song");

        const int requests = m_server.hits();
        auto *kovsSong = table->findChild<QAction *>(QStringLiteral("kovssong"));
        QVERIFY(kovsSong);
        kovsSong->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.hits(), requests + 1, 5000);
        QVERIFY(mapped("kovs21-fetch") && mapped("libcurl"));
        QVERIFY2(!mapped("libQt6Network"), "the fetch module brought Qt Network");
        QTRY_COMPARE_WITH_TIMEOUT(watch.loads.load(), 1, 10000);
        QVERIFY2(watch.mappedWhenLoaded.load(), "the synth module came without FluidSynth");

        // Soon after the song's end the synth goes again, and the next song
        // brings it back.
        QTRY_COMPARE_WITH_TIMEOUT(watch.releases.load(), 1, 10000);
        QVERIFY2(watch.goneWhenReleased.load(), "the synth stayed mapped after its release");
        kovsSong->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.hits(), requests + 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(watch.loads.load(), 2, 10000);
        QVERIFY(watch.mappedWhenLoaded.load());
        QTRY_COMPARE_WITH_TIMEOUT(watch.releases.load(), 2, 10000);
        QVERIFY(watch.goneWhenReleased.load());
        SongEngine::setShared(nullptr);
    }

    void aBeepAloneLoadsTheSynthAndPutsItAway_data()
    {
        QTest::addColumn<QList<std::pair<QByteArray, QByteArray>>>("outputSettings");
        QTest::addColumn<QStringList>("drivers");

        // The beep opens the output, which closes once idle; then the synth goes.
        QTest::newRow("a sound device") << QList<std::pair<QByteArray, QByteArray>>{{"audio.alsa.device", "null"}}
                                        << QStringList{QStringLiteral("alsa")};
        QTest::newRow("no sound device")
            << QList<std::pair<QByteArray, QByteArray>>{{"audio.pulseaudio.server", "unix:/nonexistent/kovs21/native"},
                                                        {"audio.alsa.device", "hw:97,0"}}
            << QStringList{QStringLiteral("pulseaudio"), QStringLiteral("alsa")};
    }

    void aBeepAloneLoadsTheSynthAndPutsItAway()
    {
        QFETCH(QStringList, drivers);
        using Settings = QList<std::pair<QByteArray, QByteArray>>;
        QFETCH(Settings, outputSettings);
        SongEngine::Options options;
        options.drivers = drivers;
        options.outputSettings = outputSettings;
        options.releaseAfterMs = 100;
        options.idleCloseMs = 50;
        ModuleWatch watch(options);
        SongEngine engine(options);
        SongEngine::setShared(&engine);
        engine.sync();
        QVERIFY(!synthMapped());
        Sound::beep();
        QTRY_COMPARE_WITH_TIMEOUT(watch.loads.load(), 1, 10000);
        QVERIFY(watch.mappedWhenLoaded.load());
        QTRY_COMPARE_WITH_TIMEOUT(watch.releases.load(), 1, 10000);
        QVERIFY(watch.goneWhenReleased.load());
        SongEngine::setShared(nullptr);
    }

private:
    PlainSongServer m_server{"/dadeded/song1.mid", shortTune()};
};

QTEST_MAIN(SoundOnDemandTest)
#include "tst_soundondemand.moc"
