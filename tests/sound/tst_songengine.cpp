#include "beeptone.h"
#include "midibytes.h"
#include "shorttune.h"
#include "songengine.h"
#include "songschedule.h"
#include "sound.h"
#include "standinsynth.h"
#include "stderrcapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int sampleRate = 44100;

// One piano note on channel 0 from `startTick` for `lengthTicks`, at 480 ticks
// a beat and 120 beats a minute (960 ticks a second), the song over at its end.
SongSchedule noteSong(int startTick, int lengthTicks)
{
    QByteArray body = QByteArray::fromHex("00c000");
    putQuantity(body, quint32(startTick));
    body += QByteArray::fromHex("903c64");
    putQuantity(body, quint32(lengthTicks));
    body += QByteArray::fromHex("803c40" "00ff2f00");
    const QByteArray file = chunk("MThd", QByteArray::fromHex("0000" "0001" "01e0")) + chunk("MTrk", body);
    const std::optional<SongSchedule> schedule = SongSchedule::read(file);
    Q_ASSERT(schedule);
    return *schedule;
}

SongSchedule shortSchedule()
{
    return *SongSchedule::read(shortTune());
}

double rms(const QVector<float> &samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.isEmpty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// The loudest of the interleaved stereo samples between two frames.
float peak(const QVector<float> &samples, int from, int to)
{
    float most = 0;
    for (qsizetype i = qsizetype(from) * 2; i < std::min<qsizetype>(samples.size(), qsizetype(to) * 2); ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

// The stand-in synth module, and what it tells of itself.
class StandIn
{
public:
    StandIn() : m_handle(dlopen(KOV_STANDIN_MODULE, RTLD_NOW))
    {
        if (m_handle)
            if (auto probe = reinterpret_cast<standin::ProbeFunction>(dlsym(m_handle, standin::probeEntry)))
                m_probe = probe();
    }
    ~StandIn()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    StandInProbe *probe() const { return m_probe; }

private:
    void *m_handle;
    StandInProbe *m_probe = nullptr;
};

SongEngine::Options standInOptions()
{
    SongEngine::Options options;
    options.drivers = {QStringLiteral("stand-in")};
    options.releaseAfterMs = -1;
    options.endGraceMs = 50;
    return options;
}

} // namespace

class SongEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void theBeepIsAShortSoftToneOf880Hz();
    void theBeepStartsWithItsAttackRamp_data();
    void theBeepStartsWithItsAttackRamp();
    void aNoteSoundsAtItsOwnFrameWithinAPass();
    void aSongThatCannotBePlayedFailsAndOneThatPlaysEnds_data();
    void aSongThatCannotBePlayedFailsAndOneThatPlaysEnds();
    void aSoundfontPutInPlaceLaterIsHeardAtTheNextSong();

    void theEngineGoesWhileAnOutputIsHeldOpening();
    void aSongWhoseServerWentAwayFailsAndPlaysAgainOnceItIsBack();
    void theMixerShowsTheGameAndASongPlaysAgainAfterTheServerRestarts();

private:
    StandIn m_standIn;
};

void SongEngineTest::initTestCase()
{
    QVERIFY(m_standIn.probe());
    // As main() names the game, before any thread.
    Sound::nameForTheMixer(QStringLiteral("KOV's 21!"), QStringLiteral(KOV_APP_ID));
}

void SongEngineTest::init()
{
    StandInProbe &probe = *m_standIn.probe();
    probe.holdOpens.store(false);
    probe.serverDown.store(false);
    SongEngine::setModuleFile(QStringLiteral(KOV_STANDIN_MODULE));
}

void SongEngineTest::theBeepIsAShortSoftToneOf880Hz()
{
    BeepTone beep(sampleRate);
    QVERIFY(!beep.sounding());
    const int frames = sampleRate / 4;
    std::vector<float> left(frames, 0.0f);
    std::vector<float> right(frames, 0.0f);
    // Nothing before it starts.
    beep.mix(frames, left.data(), right.data());
    QVERIFY(std::all_of(left.begin(), left.end(), [](float s) { return s == 0.0f; }));

    beep.start();
    QVERIFY(beep.sounding());
    // In pieces, as an output asks for sound.
    for (int done = 0; done < frames; done += 100)
        beep.mix(std::min(100, frames - done), left.data() + done, right.data() + done);
    QVERIFY(!beep.sounding());
    QVERIFY(left == right);

    // 120 ms of sound, then nothing.
    const int length = int(BeepTone::seconds * sampleRate);
    QVERIFY(std::any_of(left.begin() + length - 50, left.begin() + length, [](float s) { return s != 0.0f; }));
    QVERIFY(std::all_of(left.begin() + length, left.end(), [](float s) { return s == 0.0f; }));
    // Soft at both ends: no click.
    QVERIFY(std::abs(left[0]) < 0.01f);
    QVERIFY(std::abs(left[length - 1]) < 0.01f);
    // Loud enough to hear over a song, far from clipping.
    const float loudest = *std::max_element(left.begin(), left.end(), [](float a, float b) {
        return std::abs(a) < std::abs(b);
    });
    QVERIFY2(std::abs(loudest) > 0.1f && std::abs(loudest) < 0.5f, qPrintable(QString::number(loudest)));
    // 880 Hz: two sign changes a cycle (its harmonics do not add any).
    int changes = 0;
    for (int i = 1; i < length; ++i)
        changes += (left[i - 1] < 0) != (left[i] < 0) ? 1 : 0;
    QVERIFY2(std::abs(changes - 2 * 880 * BeepTone::seconds) <= 3, qPrintable(QString::number(changes)));

    // Mixed over what is there, once on a single channel; and from the start again.
    std::vector<float> mono(length, 0.5f);
    beep.start();
    beep.mix(length, mono.data(), mono.data());
    for (int i = 0; i < length; ++i)
        QCOMPARE(mono[i], 0.5f + left[i]);
}

void SongEngineTest::theBeepStartsWithItsAttackRamp_data()
{
    // Through the engine, from its first sample, as the output would be given it.
    QTest::addColumn<double>("fromMs");
    QTest::addColumn<double>("toMs");
    QTest::addColumn<double>("atLeast");
    QTest::addColumn<double>("atMost");
    // A tone that started at full strength would be near 0.1 within a quarter
    // of a millisecond: the click at each reel.
    QTest::newRow("its first quarter millisecond is near silence") << 0.0 << 0.25 << 0.0 << 0.01;
    QTest::newRow("halfway up its ramp, about half its strength") << 1.2 << 1.8 << 0.04 << 0.12;
    QTest::newRow("past its ramp, at full strength") << 4.0 << 10.0 << 0.12 << 0.3;
}

void SongEngineTest::theBeepStartsWithItsAttackRamp()
{
    QFETCH(double, fromMs);
    QFETCH(double, toMs);
    QFETCH(double, atLeast);
    QFETCH(double, atMost);
    SongEngine engine(SongEngine::offline());
    engine.beep();
    const QVector<float> sound = engine.render(sampleRate / 50);
    const float loudest = peak(sound, int(fromMs * sampleRate / 1000), int(toMs * sampleRate / 1000));
    QVERIFY2(loudest >= atLeast && loudest <= atMost, qPrintable(QString::number(loudest)));
}

void SongEngineTest::aNoteSoundsAtItsOwnFrameWithinAPass()
{
    // The song's calls are made at their own frames inside a pass, not at the
    // pass's start or end: a note at half a second, rendered in one pass of a
    // second, begins within a few milliseconds of its time.
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    SongEngine engine(SongEngine::offline());
    engine.startSong(noteSong(480, 480)); // from 0.5 s to 1 s
    const QVector<float> sound = engine.render(sampleRate);
    const int due = sampleRate / 2;
    QCOMPARE(peak(sound, 0, due), 0.0f);
    QVERIFY2(peak(sound, due, due + sampleRate / 200) > 0.001f, "the note did not start on time");
}

void SongEngineTest::aSongThatCannotBePlayedFailsAndOneThatPlaysEnds_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<bool>("plays");

    QTest::newRow("played to its end") << QStringLiteral(KOV_STANDIN_MODULE) << false << false << true;
    QTest::newRow("played to its end, offline") << QStringLiteral(KOV_SYNTH_MODULE) << true << false << true;
    QTest::newRow("no sound server") << QStringLiteral(KOV_STANDIN_MODULE) << false << true << false;
    QTest::newRow("no synth module") << QStringLiteral("/nonexistent/kovs21/kovs21-synth.so") << true << false
                                     << false;
}

void SongEngineTest::aSongThatCannotBePlayedFailsAndOneThatPlaysEnds()
{
    // The players tell the two apart: a song that ends is finished, one that
    // cannot be played has failed.
    QFETCH(QString, module);
    QFETCH(bool, offline);
    QFETCH(bool, serverDown);
    QFETCH(bool, plays);
    SongEngine::setModuleFile(module);
    m_standIn.probe()->serverDown.store(serverDown);
    StderrCapture quiet; // the missing module's one line
    SongEngine engine(offline ? SongEngine::offline() : standInOptions());
    QSignalSpy ended(&engine, &SongEngine::songEnded);
    QSignalSpy failed(&engine, &SongEngine::songFailed);
    const quint64 song = engine.startSong(shortSchedule());
    for (int i = 0; i < 40 && ended.isEmpty() && failed.isEmpty(); ++i) {
        if (offline)
            engine.render(sampleRate / 4);
        QTest::qWait(50);
    }
    QSignalSpy &told = plays ? ended : failed;
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, 10000);
    QCOMPARE(told.takeFirst().at(0).toULongLong(), song);
    QCOMPARE((plays ? failed : ended).count(), 0);
}

void SongEngineTest::aSoundfontPutInPlaceLaterIsHeardAtTheNextSong()
{
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    QTemporaryDir dir;
    SongEngine::Options options = SongEngine::offline();
    options.soundFont = dir.filePath(QStringLiteral("gm.sf2"));
    SongEngine engine(options);
    QSignalSpy failed(&engine, &SongEngine::songFailed);

    // No soundfont: the song cannot be played, and is silent.
    const quint64 first = engine.startSong(shortSchedule());
    QCOMPARE(rms(engine.render(sampleRate / 2)), 0.0);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.takeFirst().at(0).toULongLong(), first);

    // The player puts one in place while the game runs.
    QVERIFY(QFile::copy(QStringLiteral(KOV_SOUNDFONT), options.soundFont));
    engine.startSong(shortSchedule());
    QVERIFY2(rms(engine.render(sampleRate / 2)) > 0.005, "the song stays silent with its soundfont there");
}

void SongEngineTest::theEngineGoesWhileAnOutputIsHeldOpening()
{
    // File, Exit while the sound server keeps the output opening: the engine
    // goes while the open is still held, so it waited for none of it.
    StandInProbe &probe = *m_standIn.probe();
    const int opened = probe.outputsOpened.load();
    probe.holdOpens.store(true);
    auto engine = std::make_unique<SongEngine>(standInOptions());
    engine->startSong(noteSong(0, 960 * 60));
    QTRY_COMPARE_WITH_TIMEOUT(probe.opensHeld.load(), 1, 5000);
    engine.reset();
    QCOMPARE(probe.opensHeld.load(), 1);
    QVERIFY(probe.holdOpens.load());

    // Let go, the engine's thread opens the output, finds itself alone and
    // closes it again.
    probe.holdOpens.store(false);
    QTRY_COMPARE_WITH_TIMEOUT(probe.outputsOpened.load(), opened + 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(probe.outputsOpen.load(), 0, 5000);
}

void SongEngineTest::aSongWhoseServerWentAwayFailsAndPlaysAgainOnceItIsBack()
{
    StandInProbe &probe = *m_standIn.probe();
    SongEngine engine(standInOptions());
    QSignalSpy failed(&engine, &SongEngine::songFailed);
    QSignalSpy ended(&engine, &SongEngine::songEnded);
    const SongSchedule minute = noteSong(0, 960 * 60);

    const quint64 first = engine.startSong(minute);
    probe.loudest.store(0.0f);
    QTRY_VERIFY_WITH_TIMEOUT(probe.loudest.load() >= standin::songLevel, 5000);

    // The server goes away: the song fails, its output is put away.
    probe.serverDown.store(true);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.takeFirst().at(0).toULongLong(), first);
    QTRY_COMPARE_WITH_TIMEOUT(probe.outputsOpen.load(), 0, 5000);

    // Chosen again while it is down: failed, at once.
    const quint64 second = engine.startSong(minute);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.takeFirst().at(0).toULongLong(), second);

    // Back: the next choice plays, on a new output.
    probe.serverDown.store(false);
    const int opened = probe.outputsOpened.load();
    const quint64 third = engine.startSong(minute);
    engine.sync();
    QCOMPARE(probe.outputsOpened.load(), opened + 1);
    probe.loudest.store(0.0f);
    QTRY_VERIFY_WITH_TIMEOUT(probe.loudest.load() >= standin::songLevel, 5000);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(ended.count(), 0);
    engine.stopSong(third);
    engine.sync();
}

void SongEngineTest::theMixerShowsTheGameAndASongPlaysAgainAfterTheServerRestarts()
{
    // A sound server of the test's own, with a sink that plays to nothing,
    // and the desktop's mixer as its client sees the game's song there.
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    QProcess server;
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto ask = [&](const QStringList &arguments) {
        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), QStringLiteral("unix:") + socket,
                                                          QStringLiteral("-f"), QStringLiteral("json")} + arguments);
        return client.waitForFinished(10000) && client.exitCode() == 0 ? client.readAllStandardOutput() : QByteArray();
    };
    const auto startServer = [&] {
        QFile::remove(socket); // left behind by a server that was killed
        server.start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                      QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                      QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nowhere")});
        return server.waitForStarted();
    };
    // The properties of the one stream that plays to the sink, once there is one.
    const auto stream = [&] {
        const QJsonArray streams =
            QJsonDocument::fromJson(ask({QStringLiteral("list"), QStringLiteral("sink-inputs")})).array();
        return streams.size() == 1 ? streams.first().toObject().value(QStringLiteral("properties")).toObject()
                                   : QJsonObject();
    };
    QVERIFY2(startServer(), "no pulseaudio (scripts/install-deps installs it)");
    QTRY_VERIFY_WITH_TIMEOUT(!ask({QStringLiteral("info")}).isEmpty(), 10000);

    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    SongEngine::Options options;
    options.drivers = {QStringLiteral("pulseaudio")};
    options.outputSettings = {{"audio.pulseaudio.server", "unix:" + QFile::encodeName(socket)}};
    SongEngine engine(options);
    QSignalSpy ended(&engine, &SongEngine::songEnded);
    QSignalSpy failed(&engine, &SongEngine::songFailed);
    const SongSchedule minute = noteSong(0, 960 * 60);
    const quint64 first = engine.startSong(minute);
    QJsonObject properties;
    QTRY_VERIFY_WITH_TIMEOUT(!(properties = stream()).isEmpty(), 10000);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(properties.value(QStringLiteral("application.name")).toString(), QStringLiteral("KOV's 21!"));
    QCOMPARE(properties.value(QStringLiteral("application.icon_name")).toString(), QStringLiteral(KOV_APP_ID));
    QCOMPARE(properties.value(QStringLiteral("media.role")).toString(), QStringLiteral("game"));

    // The server is killed during the song: the song fails, as a player can tell.
    server.kill();
    QVERIFY(server.waitForFinished(10000));
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.takeFirst().at(0).toULongLong(), first);

    // Started again, the song chosen again plays on it.
    QVERIFY(startServer());
    QTRY_VERIFY_WITH_TIMEOUT(!ask({QStringLiteral("info")}).isEmpty(), 10000);
    const quint64 again = engine.startSong(minute);
    QTRY_VERIFY_WITH_TIMEOUT(!stream().isEmpty(), 10000);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(ended.count(), 0);
    engine.stopSong(again);
    engine.sync();
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(SongEngineTest)
#include "tst_songengine.moc"
