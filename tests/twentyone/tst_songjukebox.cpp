#include "fetchmoduleloader.h"
#include "songengine.h"
#include "songjukebox.h"
#include "songlist.h"
#include "songplayer.h"
#include "songserver.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A short tune as a Standard MIDI File: one track, a note, the end of track.
QByteArray tune()
{
    const QByteArray track = QByteArray::fromHex("00c000" "00903c64" "8360803c40" "00ff2f00");
    QByteArray file = QByteArray::fromHex("4d546864" "00000006" "0000" "0001" "01e0");
    file += "MTrk";
    for (int shift : {24, 16, 8, 0})
        file += char((track.size() >> shift) & 0xff);
    return file + track;
}

// The tune, padded after its track to exactly `size` bytes: still a song the
// game reads and plays, however large.
QByteArray songOfSize(qint64 size)
{
    QByteArray song = tune();
    return song + QByteArray(qsizetype(size - song.size()), '\0');
}

constexpr qint64 MiB = 1024 * 1024;

} // namespace

// The table's four songs: their addresses and servers, and their players as
// the game makes them, against a web server of the test's own on the loopback
// address.
class SongJukeboxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playersHaveTheirSongsAddresses_data();
    void playersHaveTheirSongsAddresses();
    void songServersAreOnlyHostAndPort_data();
    void songServersAreOnlyHostAndPort();
    void everyIPv6ServerTheRuleLetsThroughQtTakes();
    void songsUpToFourMebibytesPlayAndLargerOnesAreRefused_data();
    void songsUpToFourMebibytesPlayAndLargerOnesAreRefused();
    void aServerThatNeverFinishesIsGivenThirtySecondsInAll();

private:
    SongServer m_server;
};

void SongJukeboxTest::initTestCase()
{
    FetchModuleLoader::setModuleFile(QStringLiteral(KOV_FETCH_MODULE));
    SongEngine::setModuleFile(QStringLiteral(KOV_SYNTH_MODULE));
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
}

void SongJukeboxTest::playersHaveTheirSongsAddresses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dealerServer");
    QTest::addColumn<QString>("path");

    QTest::newRow("song1") << "song1" << true << "/dadeded/song1.mid";
    QTest::newRow("songhmmt") << "songhmmt" << false << "/zeppelin/sound/how_many.mid";
    QTest::newRow("songls") << "songls" << false << "/zeppelin/sound/lemonsng.mid";
    QTest::newRow("songro") << "songro" << false << "/zeppelin/sound/rambleon.mid";
}

void SongJukeboxTest::playersHaveTheirSongsAddresses()
{
    QFETCH(QString, name);
    QFETCH(bool, dealerServer);
    QFETCH(QString, path);

    QVERIFY(songs::playerNames().contains(name));

    const songs::SongServers builtIn = songs::SongServers::builtIn();
    const QString builtInServer =
        dealerServer ? QStringLiteral(KOV_DEALER_SONG_SERVER) : QStringLiteral(KOV_BAND_SONG_SERVER);
    QCOMPARE(songs::songUrl(builtIn, name).toString(), builtInServer + path);

    // A server chosen at run time keeps the song's own path; the port shows only when set.
    const songs::SongServers chosen{QUrl(QStringLiteral("http://dealer.test:8080")),
                                    QUrl(QStringLiteral("http://band.test"))};
    QCOMPARE(songs::songUrl(chosen, name).toString(),
             (dealerServer ? QStringLiteral("http://dealer.test:8080") : QStringLiteral("http://band.test")) + path);

    QVERIFY(songs::songUrl(chosen, QStringLiteral("song2")).isEmpty());
}

void SongJukeboxTest::songServersAreOnlyHostAndPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("server"); // empty: refused

    QTest::newRow("host") << "http://songs.example" << "http://songs.example";
    QTest::newRow("host and port") << "http://127.0.0.1:8000" << "http://127.0.0.1:8000";
    QTest::newRow("ipv6 loopback") << "http://[::1]:8000" << "http://[::1]:8000";
    QTest::newRow("scheme in capitals") << "HTTP://localhost" << "http://localhost";
    QTest::newRow("host in capitals") << "http://Songs.Example" << "http://songs.example";
    QTest::newRow("highest port") << "http://localhost:65535" << "http://localhost:65535";

    QTest::newRow("empty") << "" << "";
    QTest::newRow("no scheme") << "localhost:8000" << "";
    QTest::newRow("https") << "https://songs.example" << "";
    QTest::newRow("ftp") << "ftp://songs.example" << "";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("no host") << "http://" << "";
    QTest::newRow("port only") << "http://:8000" << "";
    QTest::newRow("empty port") << "http://localhost:" << "";
    QTest::newRow("port zero") << "http://localhost:0" << "";
    QTest::newRow("port too high") << "http://localhost:65536" << "";
    QTest::newRow("port not a number") << "http://localhost:http" << "";
    QTest::newRow("trailing slash") << "http://localhost/" << "";
    QTest::newRow("path") << "http://localhost/songs" << "";
    QTest::newRow("query") << "http://localhost?x=1" << "";
    QTest::newRow("fragment") << "http://localhost#top" << "";
    QTest::newRow("user info") << "http://user@localhost" << "";
    QTest::newRow("user and password") << "http://user:secret@localhost:8000" << "";
    QTest::newRow("blank around") << " http://localhost" << "";
    QTest::newRow("blank inside") << "http://local host" << "";
    QTest::newRow("percent escape") << "http://local%2fhost" << "";
    QTest::newRow("newline") << "http://localhost\n" << "";
    QTest::newRow("backslash") << "http://localhost\\evil" << "";
    QTest::newRow("port of six digits") << "http://songs:123456" << "";
    QTest::newRow("port past the highest") << "http://songs:99999" << "";
    QTest::newRow("port with a leading zero") << "http://localhost:08000" << "http://localhost:8000";
    QTest::newRow("underscore and hyphen") << "http://my_songs.kov-21.example" << "http://my_songs.kov-21.example";
    QTest::newRow("label of 63") << "http://" + QString(63, 'a') + ".example" << "http://" + QString(63, 'a') + ".example";
    QTest::newRow("label of 64") << "http://" + QString(64, 'a') + ".example" << "";
    QTest::newRow("empty label") << "http://songs..example" << "";
    QTest::newRow("leading dot") << "http://.songs.example" << "";
    QTest::newRow("trailing dot") << "http://songs.example." << "";
    QTest::newRow("label starts with a hyphen") << "http://-songs.example" << "";
    QTest::newRow("label ends with a hyphen") << "http://songs-.example" << "";
    QTest::newRow("tilde") << "http://songs~1.example" << "";
    QTest::newRow("non-ASCII letter") << "http://s\u00f6ngs.example" << "";
    QTest::newRow("ipv6, all eight groups") << "http://[1:2:3:4:5:6:7:8]:80" << "http://[1:2:3:4:5:6:7:8]:80";
    QTest::newRow("ipv6 with an ipv4 end") << "http://[::ffff:127.0.0.1]" << "http://[::ffff:127.0.0.1]";
    QTest::newRow("ipv6, a gap for the last group") << "http://[1:2:3:4:5:6:7::]" << "http://[1:2:3:4:5:6:7:0]";
    QTest::newRow("ipv6, a gap and eight groups") << "http://[1:2:3:4::5:6:7:8]" << "";
    QTest::newRow("ipv6, a leading gap and eight groups") << "http://[::1:2:3:4:5:6:7:8]" << "";
    QTest::newRow("ipv6, a gap and eight groups with ipv4") << "http://[1:2:3:4:5:6::1.2.3.4]" << "";
    QTest::newRow("ipv6, ipv4 end with a leading zero") << "http://[::ffff:127.0.0.01]" << "";
    QTest::newRow("ipv6, ipv4 end of zeros") << "http://[::ffff:0.0.0.0]" << "http://[::ffff:0.0.0.0]";
    QTest::newRow("ipv6, two gaps") << "http://[1::2::3]" << "";
    QTest::newRow("ipv6, nine groups") << "http://[1:2:3:4:5:6:7:8:9]" << "";
    QTest::newRow("ipv6, group of five digits") << "http://[12345::]" << "";
    QTest::newRow("ipv6, short ipv4 end") << "http://[::1.2.3]" << "";
    QTest::newRow("ipv6, empty") << "http://[]" << "";
    QTest::newRow("ipv6, unclosed") << "http://[::1" << "";
}

void SongJukeboxTest::songServersAreOnlyHostAndPort()
{
    QFETCH(QString, text);
    QFETCH(QString, server);

    const std::optional<QUrl> url = songs::parseSongServer(text);
    QCOMPARE(url.has_value(), !server.isEmpty());
    if (url) {
        QVERIFY(url->isValid());
        QCOMPARE(url->toString(), server);
    }
}

void SongJukeboxTest::everyIPv6ServerTheRuleLetsThroughQtTakes()
{
    // Every shape of an address: up to nine groups, a gap ("::") before any of
    // them or none, and an IPv4 end or none, with and without a leading zero.
    // A server the rule lets through and Qt then refuses would never be asked
    // for a song, and nothing would say why.
    const QStringList groups{"1", "ffff"};
    const QStringList ends{"", "1.2.3.4", "0.0.0.0", "1.2.3.04", "01.2.3.4"};
    int taken = 0;
    for (int count = 0; count <= 9; ++count) {
        for (int gap = -1; gap <= count; ++gap) {
            for (const QString &end : ends) {
                for (const QString &group : groups) {
                    QStringList parts(count, group);
                    if (!end.isEmpty())
                        parts << end;
                    QString address;
                    for (int i = 0; i < parts.size(); ++i)
                        address += (i == gap ? QStringLiteral("::") : i ? QStringLiteral(":") : QString()) + parts[i];
                    if (gap == parts.size())
                        address += QStringLiteral("::");
                    const QString text = QStringLiteral("http://[%1]:8000").arg(address);
                    const std::optional<QUrl> url = songs::parseSongServer(text);
                    if (!url)
                        continue;
                    ++taken;
                    QVERIFY2(url->isValid() && !url->host().isEmpty(),
                             qPrintable(text + QStringLiteral(": ") + url->errorString()));
                    QCOMPARE(QUrl(text, QUrl::StrictMode).host(), url->host());
                }
            }
        }
    }
    QVERIFY(taken > 0);
}

void SongJukeboxTest::songsUpToFourMebibytesPlayAndLargerOnesAreRefused_data()
{
    QTest::addColumn<SongServer::Answer>("answer");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("plays");

    QTest::newRow("4 MiB, length given") << SongServer::Answer::File << 4 * MiB << true;
    QTest::newRow("4 MiB, no length") << SongServer::Answer::FileWithoutLength << 4 * MiB << true;
    QTest::newRow("a byte more, length given") << SongServer::Answer::File << 4 * MiB + 1 << false;
    QTest::newRow("a byte more, no length") << SongServer::Answer::FileWithoutLength << 4 * MiB + 1 << false;
}

void SongJukeboxTest::songsUpToFourMebibytesPlayAndLargerOnesAreRefused()
{
    QFETCH(SongServer::Answer, answer);
    QFETCH(qint64, size);
    QFETCH(bool, plays);

    m_server.route("/dadeded/song1.mid", {answer, songOfSize(size), {}});
    SongEngine engine(SongEngine::offline());
    SongJukebox jukebox({m_server.url({}), m_server.url({})});
    SongPlayer *song1 = jukebox.player(QStringLiteral("song1"));
    song1->setEngine(&engine);
    QSignalSpy failed(song1, &SongPlayer::failed);
    QSignalSpy states(song1, &SongPlayer::stateChanged);

    jukebox.play(QStringLiteral("song1"));
    QTRY_VERIFY_WITH_TIMEOUT(song1->state() != SongPlayer::State::Fetching, 20000);
    QCOMPARE(failed.count(), plays ? 0 : 1);
    QCOMPARE(states.contains({QVariant::fromValue(SongPlayer::State::Playing)}), plays);
    jukebox.stop(QStringLiteral("song1"));
}

void SongJukeboxTest::aServerThatNeverFinishesIsGivenThirtySecondsInAll()
{
    // A byte every 20 ms never stalls the fetch; only its whole-fetch limit
    // ends it. The test reads that limit off the fetch's running clock and
    // then runs the clock out instead of waiting.
    m_server.route("/dadeded/song1.mid", {SongServer::Answer::Trickle, songOfSize(4096), {}});
    SongEngine engine(SongEngine::offline());
    SongJukebox jukebox({m_server.url({}), m_server.url({})});
    SongPlayer *song1 = jukebox.player(QStringLiteral("song1"));
    song1->setEngine(&engine);
    QSignalSpy failed(song1, &SongPlayer::failed);

    const int connectionsBefore = m_server.connections();
    jukebox.play(QStringLiteral("song1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.connections(), connectionsBefore + 1, 5000);
    QTest::qWait(100); // a few bytes trickle in
    QCOMPARE(song1->state(), SongPlayer::State::Fetching);

    auto *overall = song1->findChild<QTimer *>(QStringLiteral("overall"));
    auto *stall = song1->findChild<QTimer *>(QStringLiteral("stall"));
    QVERIFY(overall && stall);
    QVERIFY(overall->isActive() && stall->isActive());
    QCOMPARE(std::chrono::milliseconds(overall->interval()), 30s);
    QCOMPARE(std::chrono::milliseconds(stall->interval()), 10s);

    overall->start(0);
    QTRY_COMPARE_WITH_TIMEOUT(song1->state(), SongPlayer::State::Stopped, 5000);
    QCOMPARE(failed.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 5000);
}

QTEST_GUILESS_MAIN(SongJukeboxTest)
#include "tst_songjukebox.moc"
