#include "fetchmoduleloader.h"
#include "midibytes.h"
#include "songengine.h"
#include "songplayer.h"
#include "songschedule.h"
#include "songserver.h"
#include "sound.h"
#include "stderrcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <random>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int sampleRate = 44100;
constexpr int ticksPerQuarter = 480;

// ---------------------------------------------------------------- MIDI files

struct Note
{
    int start;      // ticks
    int length;     // ticks; 0 = never released
    int key;
    int velocity = 100;
};

QByteArray header(int format = 0, int tracks = 1, int division = ticksPerQuarter)
{
    return midiHeader(format, tracks, division);
}

// One track on channel 0: a program, its notes, optionally the sustain pedal
// held down from the start, and the end of the track at endTick.
QByteArray track(int program, const QList<Note> &notes, int endTick, bool pedalDown = false)
{
    QList<std::pair<int, QByteArray>> events; // tick, message; stable order within a tick
    events.append({0, QByteArray::fromHex("ff5103") + QByteArray::fromHex("07a120")}); // 500000 us a beat
    events.append({0, QByteArray::fromHex("c0") + char(program)});
    if (pedalDown)
        events.append({0, QByteArray::fromHex("b0407f")});
    for (const Note &note : notes) {
        events.append({note.start, QByteArray::fromHex("90") + char(note.key) + char(note.velocity)});
        if (note.length > 0)
            events.append({note.start + note.length, QByteArray::fromHex("80") + char(note.key) + char(0x40)});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArray body;
    int tick = 0;
    for (const auto &[at, message] : events) {
        putQuantity(body, quint32(at - tick));
        body.append(message);
        tick = at;
    }
    putQuantity(body, quint32(std::max(0, endTick - tick)));
    body.append(QByteArray::fromHex("ff2f00"));
    return chunk("MTrk", body);
}

QByteArray song(int program, const QList<Note> &notes, int endTick, bool pedalDown = false)
{
    return header() + track(program, notes, endTick, pedalDown);
}

// At 480 ticks a beat and 120 beats a minute, 960 ticks are a second.

// A piano tune of a few notes, just over a second long.
QByteArray tune()
{
    return song(0, {{0, 240, 60}, {240, 240, 64}, {480, 240, 67}, {720, 300, 72}}, 1100);
}

// A church-organ chord held for three seconds: it sounds at full strength for
// as long as a note is held.
QByteArray organChord()
{
    return song(19, {{0, 2880, 60}, {0, 2880, 64}, {0, 2880, 67}}, 2900);
}

// An organ note that the song never releases, with the pedal down, and the
// song over after a quarter of a second.
QByteArray droningNote()
{
    return song(19, {{0, 0, 60}}, 240, true);
}

// ------------------------------------------------------------ measuring sound

// Interleaved stereo samples between two times, in seconds.
double rms(const QVector<float> &samples, double from, double to)
{
    const qsizetype begin = qsizetype(from * sampleRate) * 2;
    const qsizetype end = std::min(samples.size(), qsizetype(to * sampleRate) * 2);
    double sum = 0;
    for (qsizetype i = begin; i < end; ++i)
        sum += double(samples[i]) * samples[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

float peak(const QVector<float> &samples, double from = 0, double to = 1e9)
{
    const qsizetype begin = qsizetype(from * sampleRate) * 2;
    const qsizetype end = to * sampleRate * 2 < double(samples.size()) ? qsizetype(to * sampleRate) * 2 : samples.size();
    float most = 0;
    for (qsizetype i = begin; i < end; ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

QVector<float> seconds(SongEngine &engine, double duration)
{
    return engine.render(int(duration * sampleRate));
}

constexpr double audible = 0.005;  // rms of a note played at the players' volume is far above this
constexpr float silent = 1e-4f;    // about -80 dB of full scale

// A sound server on a local socket that takes every connection and says
// nothing until the test lets it go, then hangs up: to the synth's sound
// output it is a sound system that is slow to open.
class SilentSoundServer
{
public:
    explicit SilentSoundServer(const QString &path)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::min(size_t(name.size()), sizeof address.sun_path - 1));
        m_listening = m_listener >= 0 && bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                      && listen(m_listener, 8) == 0;
        m_thread = std::thread([this] { hold(); });
    }

    ~SilentSoundServer()
    {
        release();
        m_thread.join();
    }

    bool listening() const { return m_listening; }
    int connections() const { return m_connections.load(); }
    // Still holding whoever connected: neither told to let go nor past its own end.
    bool holding() const { return !m_released.load() && std::chrono::steady_clock::now() < m_until; }
    void release() { m_released.store(true); }

private:
    void hold()
    {
        // Let go in the end all the same: a game's thread that waits for the
        // engine then fails its test instead of hanging it.
        const auto until = m_until;
        std::vector<int> held;
        while (m_listening && !m_released.load() && std::chrono::steady_clock::now() < until) {
            pollfd ready{m_listener, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                held.push_back(connection);
                ++m_connections;
            }
        }
        // Hanging up, the listener too: whoever still waits is let go.
        for (int connection : held)
            close(connection);
        if (m_listener >= 0)
            close(m_listener);
    }

    const std::chrono::steady_clock::time_point m_until = std::chrono::steady_clock::now() + 20s;
    int m_listener = -1;
    bool m_listening = false;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// A named pipe in place of a module file: whoever loads it waits, as on a
// slow disk, until the test lets it go, and then finds no library there.
class HeldModuleFile
{
public:
    explicit HeldModuleFile(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = mkfifo(m_path.constData(), 0600) == 0;
        m_thread = std::thread([this] { hold(); });
    }

    ~HeldModuleFile()
    {
        release();
        m_thread.join();
    }

    bool made() const { return m_made; }
    // Someone has opened the file and now waits for its first bytes.
    bool reading() const { return m_reading.load(); }
    // Still keeping the reader waiting: neither told to let go nor past its own end.
    bool holding() const { return !m_released.load() && std::chrono::steady_clock::now() < m_until; }
    void release() { m_released.store(true); }

private:
    void hold()
    {
        // Let go in the end all the same: a game's thread that waits for the
        // load then fails its test instead of hanging it.
        const auto until = m_until;
        int writer = -1;
        while (m_made && !m_released.load() && std::chrono::steady_clock::now() < until) {
            // Opens only once a reader is there.
            if (writer < 0 && (writer = open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0)
                m_reading.store(true);
            std::this_thread::sleep_for(10ms);
        }
        // The end of the file, before its first byte.
        if (writer >= 0)
            close(writer);
    }

    const QByteArray m_path;
    const std::chrono::steady_clock::time_point m_until = std::chrono::steady_clock::now() + 20s;
    bool m_made = false;
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// The ids of this process's threads.
QSet<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return {ids.begin(), ids.end()};
}

QByteArray threadName(const QString &id)
{
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(id));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

FetchLimits quickLimits()
{
    FetchLimits limits;
    limits.overall = 800ms;
    limits.stall = 250ms;
    limits.maxBytes = 64 * 1024;
    limits.maxRedirects = 3;
    return limits;
}

// The names the one-player table gives its four players.
const QStringList playerNames = {QStringLiteral("song1"), QStringLiteral("songhmmt"), QStringLiteral("songls"),
                                 QStringLiteral("songro")};

SongSettings manualStart(int volume = 50)
{
    SongSettings settings;
    settings.autoStart = false;
    settings.volume = volume;
    return settings;
}

} // namespace

class SongsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void mangledMidiFilesNeverUpsetTheReader();

    void makingAndStoppingPlayersFetchesNothingAndLoadsNoSynth();
    void autoStartFetchesAndPlaysWithoutACommand();
    void volumeSetsTheAmplitude_data();
    void volumeSetsTheAmplitude();
    void goodAddressesPlay_data();
    void goodAddressesPlay();
    void badServersFailSilently_data();
    void badServersFailSilently();
    void aStopWhileTheFetchModuleLoadsIsAStopDuringAFetch_data();
    void aStopWhileTheFetchModuleLoadsIsAStopDuringAFetch();
    void theFetchModuleLoadsOffTheGamesThread();
    void aFetchModuleThatCannotBeHadIsSilentAndSaysWhyOnce_data();
    void aFetchModuleThatCannotBeHadIsSilentAndSaysWhyOnce();

    void stopSilencesSoundingNotesAtOnce();
    void songCommandStopsTheSongBeforeIt();
    void newerSongEndsTheOneStillSounding();
    void songEndsByItselfAndReleasesItsLastNote();
    void playCountOnePlaysTheSongOnce();
    void balanceMovesTheSong_data();
    void balanceMovesTheSong();

    void beepIsShortAndOutlivesAStoppedSong();
    void noSoundDeviceIsSilentAndQuiet();
    void aMissingSynthModuleIsSilentAndSaysWhyOnce();
    void songStartNeverHoldsUpTheGamesThread();
    void anEngineThatGaveUpOnItsOutputIsNotReachedLater();
    void quickPlayStopCyclesStayClean();
    void cyclesAgainstARenderingOutputStayClean();

private:
    // A player of the test's server on the given engine.
    std::unique_ptr<SongPlayer> player(const QByteArray &path, SongEngine &engine,
                                       const SongSettings &settings = manualStart(),
                                       const QString &name = QStringLiteral("song1"));
    // Plays and waits until the song is in the synth's hands.
    bool startPlaying(SongPlayer &player);

    SongServer m_server;
};

void SongsTest::initTestCase()
{
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    FetchModuleLoader::setModuleFile(QStringLiteral(KOV_FETCH_MODULE));
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    m_server.route("/song.mid", {SongServer::Answer::File, tune(), {}});
    m_server.route("/organ.mid", {SongServer::Answer::File, organChord(), {}});
    m_server.route("/drone.mid", {SongServer::Answer::File, droningNote(), {}});
}

void SongsTest::init()
{
    // The players never complain, not even as a warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

std::unique_ptr<SongPlayer> SongsTest::player(const QByteArray &path, SongEngine &engine,
                                              const SongSettings &settings, const QString &name)
{
    auto result = std::make_unique<SongPlayer>(name, m_server.url(path), settings);
    result->setEngine(&engine);
    result->setFetchLimits(quickLimits());
    return result;
}

bool SongsTest::startPlaying(SongPlayer &player)
{
    player.play();
    // Until the fetch has ended; the time is only there to fail a fetch that
    // never does, however slow the sanitizer build on a busy machine.
    QElapsedTimer clock;
    clock.start();
    while (player.state() == SongPlayer::State::Fetching && clock.elapsed() < 30000)
        QTest::qWait(1);
    return player.state() == SongPlayer::State::Playing;
}

// ------------------------------------------------------------------ MIDI files

void SongsTest::mangledMidiFilesNeverUpsetTheReader()
{
    // Bytes from the web are outside input: flipped, cut and spliced files must
    // be read or refused, never read past their end (the sanitizer run watches).
    const QByteArray good = tune();
    QVERIFY(SongSchedule::read(good));
    std::mt19937 random(21);
    SongEngine engine(SongEngine::offline());
    int refused = 0;
    int played = 0;
    for (int round = 0; round < 3000; ++round) {
        const QByteArray bytes = mangled(good, random);
        const auto schedule = SongSchedule::read(bytes);
        if (!schedule) {
            ++refused;
            continue;
        }
        QVERIFY(schedule->lengthMicros() >= 0);
        QVERIFY(schedule->events().empty() || schedule->events().back().atMicros <= schedule->lengthMicros());
        // What the reader lets through, the synth must play without harm.
        if (round % 10 == 0) {
            const quint64 id = engine.startSong(*schedule);
            engine.render(2048);
            engine.stopSong(id);
            engine.sync();
            ++played;
        }
    }
    QVERIFY(refused > 0);
    QVERIFY(played > 0);
}

// ------------------------------------------------------------------ fetching

void SongsTest::makingAndStoppingPlayersFetchesNothingAndLoadsNoSynth()
{
    // As the one-player table does at its load: all four players are made
    // with automatic start on and stopped before the start comes round.
    const int hitsBefore = m_server.totalHits();
    std::vector<std::unique_ptr<SongPlayer>> players;
    for (const QString &name : playerNames) {
        auto made = std::make_unique<SongPlayer>(name, m_server.url("/song.mid"));
        made->setFetchLimits(quickLimits());
        QCOMPARE(made->objectName(), name);
        QVERIFY(made->settings().autoStart);
        players.push_back(std::move(made));
    }
    for (auto &made : players)
        made->stop();
    QTest::qWait(100);
    for (auto &made : players)
        QVERIFY(!made->isPlaying());
    QCOMPARE(m_server.totalHits(), hitsBefore);
    // The synth costs tens of milliseconds; the first window must not pay for it.
    QVERIFY(!SongEngine::sharedExists());
}

void SongsTest::autoStartFetchesAndPlaysWithoutACommand()
{
    SongEngine engine(SongEngine::offline());
    const int hitsBefore = m_server.hits("/song.mid");
    auto made = player("/song.mid", engine, SongSettings());
    QCOMPARE(made->state(), SongPlayer::State::Stopped); // not before its own event
    QTRY_COMPARE_WITH_TIMEOUT(made->state(), SongPlayer::State::Playing, 3000);
    QCOMPARE(m_server.hits("/song.mid"), hitsBefore + 1);
    QVERIFY(rms(seconds(engine, 1.0), 0, 1.0) > audible);
}

void SongsTest::volumeSetsTheAmplitude_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<double>("share"); // of the amplitude at volume 100

    QTest::newRow("volume 50, as the players are made") << 50 << false << 0.5;
    QTest::newRow("volume 25") << 25 << false << 0.25;
    QTest::newRow("volume 100") << 100 << false << 1.0;
    QTest::newRow("volume 0") << 0 << false << 0.0;
    QTest::newRow("muted") << 50 << true << 0.0;
}

void SongsTest::volumeSetsTheAmplitude()
{
    QFETCH(int, volume);
    QFETCH(bool, muted);
    QFETCH(double, share);

    QCOMPARE(SongSettings().volume, 50);

    auto render = [this](int volume, bool muted) {
        SongEngine engine(SongEngine::offline());
        SongSettings settings = manualStart(volume);
        settings.muted = muted;
        auto made = player("/song.mid", engine, settings);
        if (!startPlaying(*made))
            return QVector<float>();
        return seconds(engine, 1.2);
    };
    const QVector<float> full = render(100, false);
    const QVector<float> sound = render(volume, muted);
    QVERIFY(!full.isEmpty() && !sound.isEmpty());

    const double fullLevel = rms(full, 0, 1.2);
    QVERIFY2(fullLevel > 2 * audible, qPrintable(QString::number(fullLevel)));
    QVERIFY2(peak(full) < 1.0f, "the loudest volume must not clip");
    if (share == 0.0)
        QCOMPARE(peak(sound), 0.0f);
    else
        QVERIFY2(std::abs(rms(sound, 0, 1.2) / fullLevel - share) < 0.001,
                 qPrintable(QString::number(rms(sound, 0, 1.2) / fullLevel)));
}

void SongsTest::goodAddressesPlay_data()
{
    QTest::addColumn<QByteArray>("path");

    m_server.route("/plain.mid", {SongServer::Answer::FileWithoutLength, tune(), {}});
    m_server.route("/chunked.mid", {SongServer::Answer::Chunked, tune(), {}});
    m_server.route("/moved.mid", {SongServer::Answer::Redirect, {}, "/song.mid"});
    m_server.route("/moved-far.mid", {SongServer::Answer::Redirect, {}, m_server.url("/song.mid").toEncoded()});
    m_server.route("/moved-twice.mid", {SongServer::Answer::Redirect, {}, "/moved.mid"});

    QTest::newRow("with its length") << QByteArray("/song.mid");
    QTest::newRow("without a length") << QByteArray("/plain.mid");
    QTest::newRow("in chunks") << QByteArray("/chunked.mid");
    QTest::newRow("moved on the same server") << QByteArray("/moved.mid");
    QTest::newRow("moved to a full http address") << QByteArray("/moved-far.mid");
    QTest::newRow("moved twice") << QByteArray("/moved-twice.mid");
}

void SongsTest::goodAddressesPlay()
{
    QFETCH(QByteArray, path);
    SongEngine engine(SongEngine::offline());
    auto made = player(path, engine);
    QSignalSpy failed(made.get(), &SongPlayer::failed);
    QVERIFY(startPlaying(*made));
    QVERIFY(rms(seconds(engine, 1.0), 0, 1.0) > audible);
    QCOMPARE(failed.count(), 0);
}

void SongsTest::badServersFailSilently_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs"); // -1: refused at once, not by a time limit
    QTest::addColumn<int>("connections"); // that reach the test's server

    const QByteArray good = tune();
    const qint64 cap = quickLimits().maxBytes;
    // A real song with enough behind it to pass the size limit: only the
    // limit stands between it and the synth.
    const QByteArray oversized = good + QByteArray(3 * cap, '\0');
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator random(21);
    for (char &byte : noise)
        byte = char(random.bounded(256));

    m_server.route("/missing.mid", {SongServer::Answer::NotFound, good, {}});
    m_server.route("/truncated.mid", {SongServer::Answer::File, good.left(good.size() / 2), {}});
    m_server.route("/random.mid", {SongServer::Answer::File, noise, {}});
    m_server.route("/magic-then-noise.mid", {SongServer::Answer::File, "MThd" + noise, {}});
    m_server.route("/empty.mid", {SongServer::Answer::File, {}, {}});
    m_server.route("/huge.mid", {SongServer::Answer::FileWithoutLength, oversized, {}});
    m_server.route("/huge-declared.mid", {SongServer::Answer::File, oversized, {}});
    m_server.route("/trickle.mid", {SongServer::Answer::Trickle, oversized, {}});
    m_server.route("/silent.mid", {SongServer::Answer::Silent, {}, {}});
    const QByteArray httpsToHere = m_server.url("/song.mid").toEncoded().replace("http:", "https:");
    m_server.route("/to-https.mid", {SongServer::Answer::Redirect, {}, httpsToHere});
    m_server.route("/to-ftp.mid", {SongServer::Answer::Redirect, {}, "ftp://127.0.0.1/song.mid"});
    m_server.route("/to-file.mid", {SongServer::Answer::Redirect, {}, "file:///etc/hostname"});
    m_server.route("/round.mid", {SongServer::Answer::Redirect, {}, "/round.mid"});

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    // Refused at once: no time limit may be what ends these, so they run
    // under limits far beyond the wait and are timed by nothing but it.
    const int quick = -1;
    const int overall = int(quickLimits().overall.count());
    QTest::newRow("404 with a MIDI body") << m_server.url("/missing.mid") << 0 << quick << 1;
    QTest::newRow("closed port") << QUrl(QStringLiteral("http://127.0.0.1:%1/song.mid").arg(closedPort)) << 0 << quick
                                 << 0;
    QTest::newRow("truncated file") << m_server.url("/truncated.mid") << 0 << quick << 1;
    QTest::newRow("random bytes") << m_server.url("/random.mid") << 0 << quick << 1;
    QTest::newRow("MIDI magic, then noise") << m_server.url("/magic-then-noise.mid") << 0 << quick << 1;
    QTest::newRow("empty body") << m_server.url("/empty.mid") << 0 << quick << 1;
    QTest::newRow("oversized body, no length") << m_server.url("/huge.mid") << 0 << quick << 1;
    QTest::newRow("oversized body, length given") << m_server.url("/huge-declared.mid") << 0 << quick << 1;
    // Not followed at all: the https address is the test's own server.
    QTest::newRow("redirect to https") << m_server.url("/to-https.mid") << 0 << quick << 1;
    QTest::newRow("redirect to ftp") << m_server.url("/to-ftp.mid") << 0 << quick << 1;
    QTest::newRow("redirect to a local file") << m_server.url("/to-file.mid") << 0 << quick << 1;
    QTest::newRow("redirects without end") << m_server.url("/round.mid") << 0 << quick
                                           << 1 + quickLimits().maxRedirects;
    QTest::newRow("not an http address") << QUrl(QStringLiteral("ftp://127.0.0.1/song.mid")) << 0 << quick << 0;
    QTest::newRow("no address") << QUrl() << 0 << quick << 0;
    // A byte every 20 ms never stalls: only the overall limit ends it.
    QTest::newRow("trickling server") << m_server.url("/trickle.mid") << overall - 50 << overall + 400 << 1;
    // Connected, then nothing: the stall limit ends it long before the overall one.
    QTest::newRow("silent server") << m_server.url("/silent.mid") << 200 << overall - 200 << 1;
}

void SongsTest::badServersFailSilently()
{
    QFETCH(QUrl, url);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);
    QFETCH(int, connections);

    const int connectionsBefore = m_server.connections();
    SongEngine engine(SongEngine::offline());
    StderrCapture errors;
    SongPlayer made(QStringLiteral("songro"), url, manualStart());
    made.setEngine(&engine);
    FetchLimits limits = quickLimits();
    const bool endedByALimit = atMostMs >= 0;
    if (!endedByALimit)
        limits.overall = limits.stall = std::chrono::minutes(10);
    made.setFetchLimits(limits);
    QSignalSpy failed(&made, &SongPlayer::failed);
    QSignalSpy finished(&made, &SongPlayer::finished);

    QElapsedTimer clock;
    clock.start();
    made.play();
    QVERIFY(made.isPlaying());
    QVERIFY(failed.wait(endedByALimit ? 3000 : 30000));
    const qint64 took = clock.elapsed();
    if (endedByALimit)
        QVERIFY2(took >= atLeastMs && took <= atMostMs, qPrintable(QString::number(took)));

    QVERIFY(!made.isPlaying());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    // Nothing reached the synth, nothing was said, and the server is let go.
    QCOMPARE(peak(seconds(engine, 0.5)), 0.0f);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 1000);
    QCOMPARE(m_server.connections() - connectionsBefore, connections);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(errors.text(), QByteArray());
}

void SongsTest::aStopWhileTheFetchModuleLoadsIsAStopDuringAFetch_data()
{
    QTest::addColumn<bool>("playedAgain");
    QTest::addColumn<bool>("anotherSong");

    QTest::newRow("stopped") << false << false;
    QTest::newRow("stopped, then played again") << true << false;
    // As the table's song commands do: the others stop, the chosen one plays.
    QTest::newRow("stopped for another song") << false << true;
}

void SongsTest::aStopWhileTheFetchModuleLoadsIsAStopDuringAFetch()
{
    QFETCH(bool, playedAgain);
    QFETCH(bool, anotherSong);

    // A loader of the test's own loads the module afresh, on its thread, from
    // the first play on: everything up to its done() happens while it loads.
    FetchModuleLoader loader;
    FetchModuleLoader::setShared(&loader);
    QSignalSpy loaded(&loader, &FetchModuleLoader::done);
    SongEngine engine(SongEngine::offline());
    auto first = player("/organ.mid", engine, manualStart(), QStringLiteral("songls"));
    auto second = player("/song.mid", engine, manualStart(), QStringLiteral("songro"));
    QSignalSpy firstFailed(first.get(), &SongPlayer::failed);
    QSignalSpy firstFinished(first.get(), &SongPlayer::finished);
    QSignalSpy firstStates(first.get(), &SongPlayer::stateChanged);
    const int organHits = m_server.hits("/organ.mid");
    const int songHits = m_server.hits("/song.mid");

    first->play();
    QCOMPARE(first->state(), SongPlayer::State::Fetching);
    first->stop();
    QCOMPARE(first->state(), SongPlayer::State::Stopped);
    if (playedAgain)
        first->play();
    if (anotherSong)
        second->play();
    QVERIFY(!loader.isDone());
    QVERIFY(loaded.wait(5000));

    SongPlayer *wanted = playedAgain ? first.get() : anotherSong ? second.get() : nullptr;
    if (wanted) {
        QTRY_COMPARE_WITH_TIMEOUT(wanted->state(), SongPlayer::State::Playing, 3000);
        QVERIFY(rms(seconds(engine, 1.0), 0, 1.0) > audible);
    } else {
        QTest::qWait(200);
        QCOMPARE(peak(seconds(engine, 0.5)), 0.0f);
    }
    // The stopped song was never asked for, and nothing is told of it.
    QCOMPARE(m_server.hits("/organ.mid") - organHits, playedAgain ? 1 : 0);
    QCOMPARE(m_server.hits("/song.mid") - songHits, anotherSong ? 1 : 0);
    QCOMPARE(firstFailed.count(), 0);
    QCOMPARE(firstFinished.count(), 0);
    QCOMPARE(first->isPlaying(), playedAgain);
    QCOMPARE(firstStates.count(), playedAgain ? 4 : 2); // Fetching, Stopped[, Fetching, Playing]
    QCOMPARE(second->isPlaying(), anotherSong);
    FetchModuleLoader::setShared(nullptr);
}

void SongsTest::theFetchModuleLoadsOffTheGamesThread()
{
    // The first song loads the fetch module, which can take long: here the
    // module's file keeps the load waiting until the test lets it go, and
    // then holds no library. The game's own thread goes on all the while: a
    // stop, a new play and its own events are answered while the load still
    // waits. (Had any of them waited for the load, it could only have been
    // answered once the file let go, which it does when the test says, or on
    // its own after 20 s.)
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kovs21-fetch.so"));
    HeldModuleFile held(file);
    QVERIFY(held.made());
    FetchModuleLoader::setModuleFile(file);
    FetchModuleLoader loader;
    FetchModuleLoader::setShared(&loader);
    SongEngine engine(SongEngine::offline());
    auto made = player("/song.mid", engine);
    QSignalSpy failed(made.get(), &SongPlayer::failed);
    const int hits = m_server.totalHits();
    StderrCapture errors;

    made->play();
    QTRY_VERIFY_WITH_TIMEOUT(held.reading(), 10000);
    made->stop();
    QVERIFY(!made->isPlaying());
    made->play();
    QCOMPARE(made->state(), SongPlayer::State::Fetching);
    bool ticked = false;
    QTimer::singleShot(1, this, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY2(held.holding(), "the game's thread waited for the load");
    QVERIFY(!loader.isDone());

    // Let go, the loader finds no library there, and the song fails quietly.
    held.release();
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!made->isPlaying());
    QCOMPARE(m_server.totalHits(), hits);

    FetchModuleLoader::setShared(nullptr);
    FetchModuleLoader::setModuleFile(QStringLiteral(KOV_FETCH_MODULE));
    const QByteArray said = errors.text();
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.startsWith("kovs21: no songs: ") && said.contains(QFile::encodeName(file)), said.constData());
}

void SongsTest::aFetchModuleThatCannotBeHadIsSilentAndSaysWhyOnce_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("no file there") << "missing";
    QTest::newRow("another module") << "synth";
    QTest::newRow("no library") << "text";
}

void SongsTest::aFetchModuleThatCannotBeHadIsSilentAndSaysWhyOnce()
{
    // A game installed without its fetch module, or with one that cannot be
    // loaded, plays on without songs, and says why once on stderr.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString file = QStringLiteral("/nonexistent/kovs21/kovs21-fetch.so");
    if (kind == QLatin1String("synth")) {
        file = QStringLiteral(KOV_SYNTH_MODULE);
    } else if (kind == QLatin1String("text")) {
        file = dir.filePath(QStringLiteral("kovs21-fetch.so"));
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a library\n");
    }
    FetchModuleLoader::setModuleFile(file);
    FetchModuleLoader loader;
    FetchModuleLoader::setShared(&loader);
    const int hits = m_server.totalHits();
    StderrCapture errors;
    {
        SongEngine engine(SongEngine::offline());
        auto made = player("/song.mid", engine);
        QSignalSpy failed(made.get(), &SongPlayer::failed);
        QSignalSpy finished(made.get(), &SongPlayer::finished);
        // The first play while the loader looks, the second once it has given up.
        for (int song = 1; song <= 2; ++song) {
            made->play();
            QVERIFY(failed.wait(3000));
            QCOMPARE(failed.count(), song);
            QVERIFY(!made->isPlaying());
        }
        QVERIFY(loader.isDone());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(peak(seconds(engine, 0.5)), 0.0f);
    }
    FetchModuleLoader::setShared(nullptr);
    FetchModuleLoader::setModuleFile(QStringLiteral(KOV_FETCH_MODULE));
    QCOMPARE(m_server.totalHits(), hits);
    const QByteArray said = errors.text();
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.startsWith("kovs21: no songs: ") && said.contains(QFile::encodeName(file)), said.constData());
}

// ------------------------------------------------------------------ playing

void SongsTest::stopSilencesSoundingNotesAtOnce()
{
    SongEngine engine(SongEngine::offline());
    auto made = player("/organ.mid", engine);
    QVERIFY(startPlaying(*made));
    const QVector<float> before = seconds(engine, 0.5);
    QVERIFY(rms(before, 0.1, 0.5) > audible);

    made->stop();
    QVERIFY(!made->isPlaying());
    const QVector<float> after = seconds(engine, 1.0);
    // The chord is cut off at once; only the room's echo of it dies away.
    QVERIFY(rms(after, 0.05, 0.15) < rms(before, 0.1, 0.5) / 10);
    QVERIFY(peak(after, 0.8, 1.0) < silent);
}

void SongsTest::songCommandStopsTheSongBeforeIt()
{
    SongEngine engine(SongEngine::offline());
    std::vector<std::unique_ptr<SongPlayer>> players;
    for (const QString &name : playerNames)
        players.push_back(player(name == QLatin1String("songhmmt") ? "/song.mid" : "/organ.mid", engine,
                                 manualStart(), name));
    SongPlayer &song1 = *players[0];
    SongPlayer &songhmmt = *players[1];

    QVERIFY(startPlaying(song1));
    QVERIFY(rms(seconds(engine, 0.5), 0.1, 0.5) > audible);

    // "How Many More Times": its own player plays, the other three stop, in order.
    for (auto &each : players) {
        if (each.get() == &songhmmt)
            each->play();
        else
            each->stop();
    }
    QVERIFY(!song1.isPlaying());
    QCOMPARE(songhmmt.state(), SongPlayer::State::Fetching);
    // Between the two songs: the organ is gone.
    QVERIFY(peak(seconds(engine, 1.0), 0.8, 1.0) < silent);

    QTRY_COMPARE_WITH_TIMEOUT(songhmmt.state(), SongPlayer::State::Playing, 3000);
    QVERIFY(rms(seconds(engine, 1.0), 0, 1.0) > audible);
    for (auto &each : players)
        QCOMPARE(each->isPlaying(), each.get() == &songhmmt);
}

void SongsTest::newerSongEndsTheOneStillSounding()
{
    SongEngine engine(SongEngine::offline());
    auto first = player("/organ.mid", engine, manualStart(), QStringLiteral("songls"));
    auto second = player("/song.mid", engine, manualStart(), QStringLiteral("songro"));
    QSignalSpy firstFinished(first.get(), &SongPlayer::finished);

    QVERIFY(startPlaying(*first));
    seconds(engine, 0.2);
    QVERIFY(startPlaying(*second));
    engine.sync();
    QTRY_VERIFY_WITH_TIMEOUT(!first->isPlaying(), 2000);
    QCOMPARE(firstFinished.count(), 1);
    QVERIFY(second->isPlaying());
    QVERIFY(rms(seconds(engine, 1.0), 0, 1.0) > audible);
}

void SongsTest::songEndsByItselfAndReleasesItsLastNote()
{
    SongEngine::Options options = SongEngine::offline();
    options.endGraceMs = 600000; // only the release at the end may silence the note
    SongEngine engine(options);
    auto made = player("/drone.mid", engine);
    QSignalSpy finished(made.get(), &SongPlayer::finished);

    QVERIFY(startPlaying(*made));
    const QVector<float> song = seconds(engine, 0.5);
    QVERIFY(rms(song, 0, 0.25) > audible);
    QTRY_VERIFY_WITH_TIMEOUT(!made->isPlaying(), 2000);
    QCOMPARE(finished.count(), 1);

    const QVector<float> after = seconds(engine, 4.0);
    QVERIFY2(peak(after, 3.5, 4.0) < silent, qPrintable(QString::number(peak(after, 3.5, 4.0))));
}

void SongsTest::playCountOnePlaysTheSongOnce()
{
    SongEngine::Options options = SongEngine::offline();
    options.endGraceMs = 600000; // the song is not cleared away before a repeat could come
    SongEngine engine(options);
    auto made = player("/song.mid", engine);
    QSignalSpy finished(made.get(), &SongPlayer::finished);
    QVERIFY(startPlaying(*made));
    const QVector<float> sound = seconds(engine, 8.0);
    QVERIFY(rms(sound, 0, 1.0) > audible);
    // The tune lasts a little over a second; the synth would start a repeat
    // about two seconds after its last note has died away.
    QVERIFY(peak(sound, 4.0, 8.0) < silent);
    QTRY_VERIFY_WITH_TIMEOUT(!made->isPlaying(), 2000);
    QCOMPARE(finished.count(), 1);
}

void SongsTest::balanceMovesTheSong_data()
{
    QTest::addColumn<int>("balance");
    QTest::addColumn<double>("leftShare");
    QTest::addColumn<double>("rightShare");

    QTest::newRow("centre, as the players are made") << 0 << 1.0 << 1.0;
    QTest::newRow("half right") << 50 << 0.5 << 1.0;
    QTest::newRow("all left") << -100 << 1.0 << 0.0;
}

void SongsTest::balanceMovesTheSong()
{
    QFETCH(int, balance);
    QFETCH(double, leftShare);
    QFETCH(double, rightShare);

    QCOMPARE(SongSettings().balance, 0);
    auto render = [this](int balance) {
        SongEngine engine(SongEngine::offline());
        SongSettings settings = manualStart();
        settings.balance = balance;
        auto made = player("/song.mid", engine, settings);
        return startPlaying(*made) ? seconds(engine, 1.2) : QVector<float>();
    };
    const QVector<float> centre = render(0);
    const QVector<float> moved = render(balance);
    QVERIFY(!centre.isEmpty() && !moved.isEmpty());
    auto side = [](const QVector<float> &samples, int which) {
        double sum = 0;
        for (qsizetype i = which; i < samples.size(); i += 2)
            sum += double(samples[i]) * samples[i];
        return std::sqrt(sum);
    };
    QVERIFY(side(centre, 0) > 0 && side(centre, 1) > 0);
    QVERIFY(std::abs(side(moved, 0) / side(centre, 0) - leftShare) < 0.001);
    QVERIFY(std::abs(side(moved, 1) / side(centre, 1) - rightShare) < 0.001);
}

// ------------------------------------------------------------------ the engine

void SongsTest::beepIsShortAndOutlivesAStoppedSong()
{
    SongEngine engine(SongEngine::offline());
    SongEngine::setShared(&engine);
    Sound::beep();
    const QVector<float> beep = seconds(engine, 0.6);
    const double level = rms(beep, 0.01, 0.1);
    QVERIFY(level > 10 * audible);
    QVERIFY(peak(beep) < 0.5f);
    // An eighth of a second, then nothing at all.
    QCOMPARE(peak(beep, 0.121, 0.6), 0.0f);
    QVERIFY(peak(beep, 0.11, 0.12) > 0.0f);

    // It is the program's own sound: silencing a song leaves it alone.
    auto made = player("/organ.mid", engine);
    QVERIFY(startPlaying(*made));
    seconds(engine, 0.3);
    Sound::beep();
    made->stop();
    const QVector<float> during = seconds(engine, 0.2);
    QVERIFY(rms(during, 0.02, 0.1) > 0.8 * level);
    SongEngine::setShared(nullptr);
}

void SongsTest::noSoundDeviceIsSilentAndQuiet()
{
    // The real outputs, pointed at a sound server and a card that are not
    // there, as on a machine without sound.
    SongEngine::Options options;
    options.outputSettings = {{"audio.pulseaudio.server", "unix:/nonexistent/kovs21/native"},
                              {"audio.alsa.device", "hw:97,0"}};
    StderrCapture errors;
    {
        SongEngine engine(options);
        auto made = player("/song.mid", engine);
        QSignalSpy failed(made.get(), &SongPlayer::failed);
        QSignalSpy finished(made.get(), &SongPlayer::finished);
        made->play();
        // Fetched and read, then there is nothing to play it on: it failed.
        QVERIFY(failed.wait(3000));
        QCOMPARE(finished.count(), 0);
        QVERIFY(!made->isPlaying());
        for (int i = 0; i < 3; ++i)
            engine.beep();
        QVERIFY(startPlaying(*made) || !made->isPlaying());
        made->stop();
        engine.sync();
    }
    QCOMPARE(errors.text(), QByteArray());
}

void SongsTest::aMissingSynthModuleIsSilentAndSaysWhyOnce()
{
    // A game installed without its module (or without a library the module
    // needs) plays on without music, and says why once on stderr.
    SongEngine::setModuleFile(QStringLiteral("/nonexistent/kovs21/kovs21-synth.so"));
    StderrCapture errors;
    {
        SongEngine engine(SongEngine::offline());
        auto made = player("/song.mid", engine);
        QSignalSpy failed(made.get(), &SongPlayer::failed);
        for (int song = 1; song <= 2; ++song) {
            made->play();
            QVERIFY(failed.wait(3000));
            QCOMPARE(failed.count(), song);
            QVERIFY(!made->isPlaying());
        }
        QCOMPARE(peak(seconds(engine, 0.5)), 0.0f);
    }
    {
        SongEngine another(SongEngine::offline());
        another.warmUp();
        another.sync();
    }
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    const QByteArray said = errors.text();
    QCOMPARE(said.count('\n'), 1);
    QVERIFY2(said.startsWith("kovs21: no music or beeps: ") && said.contains("/nonexistent/kovs21/kovs21-synth.so"),
             said.constData());
}

void SongsTest::songStartNeverHoldsUpTheGamesThread()
{
    // The first song loads the synth and its soundfont and opens the sound
    // output, which can take long: here the sound system keeps the engine
    // waiting until the test lets it go. The game's own thread goes on all the
    // while: a stop, a new play and its own events are answered while the
    // engine still waits. (Had any of them waited for the engine, it could only
    // have been answered once the sound system let go, which it does when the
    // test says, or on its own after 20 s.)
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(QStringLiteral("native"));
    SilentSoundServer sound(socketPath);
    QVERIFY(sound.listening());
    SongEngine::Options options;
    options.drivers = {QStringLiteral("pulseaudio")};
    options.outputSettings = {{"audio.pulseaudio.server", "unix:" + QFile::encodeName(socketPath)}};
    SongEngine engine(options);
    auto made = player("/organ.mid", engine);
    QSignalSpy failed(made.get(), &SongPlayer::failed);

    made->play();
    // The song is in the engine's hands, and the engine waits on the sound system.
    QTRY_VERIFY_WITH_TIMEOUT(sound.connections() > 0, 10000);
    made->stop();
    QVERIFY(!made->isPlaying());
    QVERIFY(startPlaying(*made));
    bool ticked = false;
    QTimer::singleShot(1, this, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY2(sound.holding(), "the game's thread waited for the engine");
    QCOMPARE(failed.count(), 0); // the engine is still held

    // Let go, the engine finds no sound there and the song fails quietly.
    sound.release();
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.count(), 1);
}

void SongsTest::anEngineThatGaveUpOnItsOutputIsNotReachedLater()
{
    // At exit the engine waits for nothing outside the game; here the sound
    // system holds the thread as it opens the output, and lets go only after
    // the engine has gone. The song's end, which the thread reports as it finds no sound
    // there, must not reach the engine that is gone, and the thread cleans up
    // after itself. The engine lives on memory pages of its own, which are
    // made unreadable as it goes: a thread that reaches it later faults, in
    // every build and every time, not only where the sanitizers watch.
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(QStringLiteral("native"));
    SilentSoundServer sound(socketPath);
    QVERIFY(sound.listening());
    SongEngine::Options options;
    options.drivers = {QStringLiteral("pulseaudio")};
    options.outputSettings = {{"audio.pulseaudio.server", "unix:" + QFile::encodeName(socketPath)}};
    const QSet<QString> threadsBefore = threadIds();
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = (sizeof(SongEngine) + page - 1) / page * page;
    void *pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(pages != MAP_FAILED);
    auto *engine = new (pages) SongEngine(options);
    // The engine's thread, the one new thread so far.
    QSet<QString> engineThreads;
    QTRY_VERIFY_WITH_TIMEOUT(!(engineThreads = threadIds() - threadsBefore).isEmpty(), 5000);
    QCOMPARE(engineThreads.size(), 1);
    const QString engineThread = *engineThreads.begin();
    QTRY_COMPARE_WITH_TIMEOUT(threadName(engineThread), QByteArray("songs"), 5000);
    engine->startSong(*SongSchedule::read(tune()));
    QTRY_VERIFY_WITH_TIMEOUT(sound.connections() > 0, 10000);

    engine->~SongEngine();
    QVERIFY(mprotect(pages, size, PROT_NONE) == 0);
    QVERIFY2(sound.holding(), "the engine waited for its thread to the end");
    QVERIFY(threadIds().contains(engineThread)); // still stuck in the output

    sound.release();
    QTRY_VERIFY_WITH_TIMEOUT(!threadIds().contains(engineThread), 10000);
    // Whatever the thread posted on its way out is delivered now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    munmap(pages, size);
}

void SongsTest::quickPlayStopCyclesStayClean()
{
    SongEngine engine(SongEngine::offline());
    auto made = player("/organ.mid", engine);
    auto other = player("/song.mid", engine, manualStart(), QStringLiteral("songhmmt"));
    for (int cycle = 0; cycle < 300; ++cycle) {
        switch (cycle % 4) {
        case 0: // stopped while fetching
            made->play();
            made->stop();
            break;
        case 1: // stopped as soon as it is handed to the synth
            QVERIFY(startPlaying(*made));
            made->stop();
            break;
        case 2: // stopped while its notes sound
            QVERIFY(startPlaying(*made));
            engine.render(512);
            made->stop();
            break;
        case 3: // replaced by another song, then both stopped
            QVERIFY(startPlaying(*made));
            QVERIFY(startPlaying(*other));
            engine.render(256);
            other->stop();
            made->stop();
            break;
        }
        QVERIFY(!made->isPlaying());
    }
    QVERIFY(peak(seconds(engine, 1.0), 0.5, 1.0) < silent);
    QVERIFY(startPlaying(*made));
    QVERIFY(rms(seconds(engine, 0.5), 0.1, 0.5) > audible);
}

void SongsTest::cyclesAgainstARenderingOutputStayClean()
{
    // The sound library's null device takes whatever it is given at once,
    // so the output renders from the synth on a thread of its own, flat out,
    // while players come and go.
    SongEngine::Options options;
    options.drivers = {QStringLiteral("alsa")};
    options.outputSettings = {{"audio.alsa.device", "null"}};
    options.periodSize = 256;
    options.idleCloseMs = 5;
    SongEngine engine(options);
    auto made = player("/organ.mid", engine);
    auto other = player("/song.mid", engine, manualStart(), QStringLiteral("songls"));
    int played = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        SongPlayer &each = cycle % 3 == 2 ? *other : *made;
        if (!startPlaying(each))
            continue;
        if (cycle % 5 == 0)
            engine.beep();
        engine.sync(); // the output is open and rendering now
        played += each.isPlaying() ? 1 : 0;
        if (cycle % 2)
            QThread::usleep(500);
        each.stop();
        if (cycle % 7 == 0) {
            engine.beep(); // opens the output for the beep alone
            engine.sync();
            QThread::usleep(cycle % 14 ? 0 : 10000);
        }
    }
    engine.sync();
    QVERIFY2(played > 0, "no output opened on the sound library's null device (libasound2-data)");
}

QTEST_GUILESS_MAIN(SongsTest)
#include "tst_songs.moc"
