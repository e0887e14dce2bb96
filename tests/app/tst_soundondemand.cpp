#include "fonts.h"
#include "oneplayerwindow.h"
#include "randomsource.h"
#include "recordedmessages.h"
#include "songengine.h"
#include "songjukebox.h"
#include "songserver.h"
#include "sound.h"
#include "splashwindow.h"
#include "timers.h"
#include "windowset.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QtTest>

namespace {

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

// A short tune as a Standard MIDI File.
QByteArray tune()
{
    const QByteArray track = QByteArray::fromHex("00c000" "00903c64" "8360803c40" "00ff2f00");
    QByteArray file = QByteArray::fromHex("4d546864" "00000006" "0000" "0001" "01e0") + "MTrk";
    for (int shift : {24, 16, 8, 0})
        file += char((track.size() >> shift) & 0xff);
    return file + track;
}

} // namespace

// The game as main() wires it, with its real jukebox and beep: FluidSynth
// and the libraries under it stay out of the process until the first song or
// beep, and go again a while after the last one.
class SoundOnDemandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GameTimer::setClockDriven(false);
        installFontSubstitutes();
        SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        m_server.route("/dadeded/song1.mid", {SongServer::Answer::File, tune(), {}});
        QVERIFY(!soundStackMapped());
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
        SongEngine engine(options);
        SongEngine::setShared(&engine);

        ClockSeededRandom random;
        RecordedMessages messages;
        SongJukebox jukebox({m_server.url({}), m_server.url({})});
        WindowSet windows(random, messages, jukebox, &Sound::beep);
        windows.startUp();
        QVERIFY(QTest::qWaitForWindowExposed(windows.frmsplash()));
        // Nor do Qt's image plugins (and the codecs under them) come in for the
        // splash: the game's pictures are PNGs, which Qt reads itself. (The
        // table's menu bar brings them, for an icon of Qt's own.)
        QVERIFY2(!mapped("/imageformats/"), "an image plugin came in for the splash's pictures");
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
        QTest::qWait(50);
        QVERIFY2(!soundStackMapped(), "the sound stack came in before any song");

        const int requests = m_server.hits("/dadeded/song1.mid");
        auto *kovsSong = table->findChild<QAction *>(QStringLiteral("kovssong"));
        QVERIFY(kovsSong);
        kovsSong->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.hits("/dadeded/song1.mid"), requests + 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(mapped("kovs21-synth") && mapped("libfluidsynth"), 10000);

        // A second after the song's end the synth goes again, and the next
        // song brings it back.
        QTRY_VERIFY_WITH_TIMEOUT(!synthMapped(), 10000);
        kovsSong->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.hits("/dadeded/song1.mid"), requests + 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(synthMapped(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!synthMapped(), 10000);
        SongEngine::setShared(nullptr);
    }

    void theFirstBeepLoadsItToo()
    {
        SongEngine::Options options;
        options.releaseAfterMs = 100;
        options.idleCloseMs = 50;
        SongEngine engine(options);
        SongEngine::setShared(&engine);
        engine.sync();
        QVERIFY(!synthMapped());
        Sound::beep();
        QTRY_VERIFY_WITH_TIMEOUT(mapped("kovs21-synth") && mapped("libfluidsynth"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!synthMapped(), 10000);
        SongEngine::setShared(nullptr);
    }

private:
    SongServer m_server;
};

QTEST_MAIN(SoundOnDemandTest)
#include "tst_soundondemand.moc"
