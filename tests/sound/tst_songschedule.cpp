// The game's own reading of a song from the web: which files it reads, where
// in time each event falls, and which synth calls, bounded, it lets through.
#include "midibytes.h"
#include "schedulebounds.h"
#include "songschedule.h"

#include <QtTest>

#include <random>

namespace {

constexpr int ticksPerQuarter = 480;
// At 480 ticks a beat and 120 beats a minute, 960 ticks are a second.
constexpr int ticksPerSecond = 960;

// Builds the MThd chunk through midiHeader; the defaults give a format 0 file of one track at 480
// ticks a beat, which is what most rows below start from.
QByteArray header(int format = 0, int tracks = 1, int division = ticksPerQuarter)
{
    return midiHeader(format, tracks, division);
}

// The tick values in the list act as times from the start of the track, not gaps: in
// aStartPartWaySetsTheChannelsUpWithoutNotes the entries at 480 and 960 come out at 500000 and
// 1000000 microseconds.
QByteArray songOf(const Timed &list)
{
    return header() + trackOf(list);
}

// Messages written as hex, all at the start, in one track.
QByteArray songOfHex(const QStringList &messages)
{
    // Every message gets tick 0, so rows built this way test only which messages pass and in what
    // order, never their timing.
    Timed list;
    for (const QString &message : messages)
        list.append({0, QByteArray::fromHex(message.toLatin1())});
    return songOf(list);
}

// Note on, channel 0, key 60, velocity 64; it is read back as "on 0 60 64".
const QByteArray noteOn = QByteArray::fromHex("903c40");

QString show(const SongEvent &e)
{
    // Turns the event's kind value into a word by its place in this table, so the names follow the
    // kind values 0 to 7 in order.
    static const char *const kinds[] = {"on", "off", "keypressure", "cc", "program", "pressure", "bend", "reset"};
    // Renders "kind channel a b". Messages with one data byte leave b at zero, so channel pressure
    // 32 on channel 1 shows as "pressure 1 32 0". A bend puts its whole 14-bit value in a, so
    // e07f7f shows as "bend 0 16383 0".
    return QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(kinds[e.kind])).arg(e.channel).arg(e.a).arg(e.b);
}

QStringList shown(const std::vector<SongEvent> &list)
{
    QStringList out;
    for (const SongEvent &e : list)
        out.append(show(e));
    return out;
}

// Puts the microsecond time in front of each event, so one comparison checks both what is played
// and when.
QStringList timed(const std::vector<SongEvent> &list)
{
    QStringList out;
    for (const SongEvent &e : list)
        out.append(QStringLiteral("%1: %2").arg(e.atMicros).arg(show(e)));
    return out;
}

} // namespace

// Each slot ending in _data fills a table of rows, and QtTest runs the slot of the same name once
// for each row.
class SongScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyWellFormedMidiFilesAreRead_data();
    void onlyWellFormedMidiFilesAreRead();
    void whatSurroundsTheTracksIsPassedOver_data();
    void whatSurroundsTheTracksIsPassedOver();
    void eventsFallAtTheirTimeThroughTempoChanges();
    void tracksPlayTogetherInTheirOrder();
    void channelPressureIsReadAndWhatFollowsItToo();
    void theLongestTrackGivesTheLength_data();
    void theLongestTrackGivesTheLength();
    void onlyAllowedCallsPassAndTheirValuesAreBounded_data();
    void onlyAllowedCallsPassAndTheirValuesAreBounded();
    void aStartPartWaySetsTheChannelsUpWithoutNotes();
    void mangledFilesAreReadOrRefusedAndKeepToTheBounds();
};

// ------------------------------------------------------------------ reading

void SongScheduleTest::onlyWellFormedMidiFilesAreRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    // Program 0, then a note held for one beat. It is also the source of the cut-short rows below.
    const QByteArray good = songOf({{0, QByteArray::fromHex("c000")}, {0, noteOn}, {480, QByteArray::fromHex("803c40")}});
    QTest::newRow("a tune") << good << true;
    QTest::newRow("format 1, two tracks")
        << header(1, 2) + trackOf({{0, noteOn}}) + trackOf({{0, QByteArray::fromHex("c121")}}) << true;
    QTest::newRow("track ends with its chunk, no end mark")
        << header() + chunk("MTrk", QByteArray::fromHex("00903c40" "60803c40")) << true;
    // An MThd length of 8 instead of 6: format 0, one track, division 01e0 (480), then two spare
    // bytes abcd that must be skipped by the length.
    QTest::newRow("a longer header, its rest passed over")
        << QByteArray::fromHex("4d54686400000008000000010" "1e0abcd") + trackOf({{0, noteOn}}) << true;
    // A track with no events at all still makes a readable song.
    QTest::newRow("an empty track") << header() + chunk("MTrk", {}) << true;
    QTest::newRow("a track of its end mark alone") << header() + chunk("MTrk", endMark) << true;

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("header only") << header() << false;
    // Cut to 4 bytes, only the magic is left. At 13 the file ends inside the division, and at 14
    // there is a whole header but no track. At 20 it ends inside the track's length field (14 + 4
    // + 4 = 22). The last two cut points fall among the events.
    for (int cut : {4, 13, 14, 20, int(good.size()) / 2, int(good.size()) - 1})
        QTest::addRow("cut to %d bytes", cut) << good.left(cut) << false;
    QTest::newRow("not MIDI") << QByteArray("<html>not found</html>") << false;
    QTest::newRow("random bytes after the magic")
        << QByteArray("MThd") + QByteArray::fromHex("d1e5c0ffee00112233445566778899aabbccddeeff") << false;
    // A header length of 5 is too short to hold format, track count and division.
    QTest::newRow("a header of five bytes") << QByteArray::fromHex("4d54686400000005000000010" "1") + trackOf({}) << false;
    QTest::newRow("format 2") << header(2, 1) + trackOf({{0, noteOn}}) << false;
    QTest::newRow("format 3") << header(3, 1) + trackOf({{0, noteOn}}) << false;
    // Format 0 allows exactly one track.
    QTest::newRow("format 0 with two tracks") << header(0, 2) + trackOf({}) + trackOf({}) << false;
    QTest::newRow("no tracks") << header(1, 0) << false;
    // The header promises two tracks but only one follows.
    QTest::newRow("track missing") << header(1, 2) + trackOf({}) << false;
    // A division with its top bit set asks for frames-per-second timing, which is refused.
    QTest::newRow("frames per second") << header(0, 1, 0xe728) + trackOf({}) << false;
    QTest::newRow("division zero") << header(0, 1, 0) + trackOf({}) << false;
    // 3c40 arrives with no status byte before it to give it a meaning.
    QTest::newRow("data byte without a status")
        << header() + chunk("MTrk", QByteArray::fromHex("003c40" "00ff2f00")) << false;
    QTest::newRow("status byte where data belongs")
        << header() + chunk("MTrk", QByteArray::fromHex("00903c90" "00ff2f00")) << false;
    QTest::newRow("status byte where a program belongs")
        << header() + chunk("MTrk", QByteArray::fromHex("00c090" "00ff2f00")) << false;
    // A meta event ends running status, so the 3c00 after it has no status to borrow.
    QTest::newRow("running status after a meta event")
        << header() + chunk("MTrk", QByteArray::fromHex("00903c40" "00ff0100" "003c00" "00ff2f00")) << false;
    QTest::newRow("running status after a system exclusive")
        << header() + chunk("MTrk", QByteArray::fromHex("00903c40" "00f0024100" "003c00" "00ff2f00")) << false;
    // Delta times have at most four bytes; 8080808000 needs five.
    QTest::newRow("five-byte delta time")
        << header() + chunk("MTrk", QByteArray::fromHex("8080808000903c40" "00ff2f00")) << false;
    // The chunk holds only 903c, and the next track's bytes must not complete the note.
    QTest::newRow("event past its chunk") << header() + chunk("MTrk", QByteArray::fromHex("00903c")) + trackOf({})
                                          << false;
    // Text meta claiming 0x70 (112) bytes where only three remain in the chunk.
    QTest::newRow("meta longer than its chunk") << header() + chunk("MTrk", QByteArray::fromHex("00ff0170616263"))
                                                << false;
    // A meta type byte of 0x81 has its top bit set.
    QTest::newRow("meta type past 127") << songOfHex({"ff8100"}) << false;
    // Sysex length 0x10 (16) with only six bytes left in the chunk.
    QTest::newRow("system exclusive longer than its chunk")
        << header() + chunk("MTrk", QByteArray::fromHex("00f0107e7f0901f7")) << false;
    // The end-of-track meta must have length zero.
    QTest::newRow("end mark with a length") << header() + chunk("MTrk", QByteArray::fromHex("00ff2f0100")) << false;
    // A tempo must be exactly three bytes and not zero; the next three rows break one of these
    // each.
    QTest::newRow("tempo of two bytes") << songOfHex({"ff51020fa0"}) << false;
    QTest::newRow("tempo of four bytes") << songOfHex({"ff5104000fa000"}) << false;
    QTest::newRow("tempo of zero") << songOfHex({"ff5103000000"}) << false;
    // A length of 0x7fffffff runs far past the few bytes that follow.
    QTest::newRow("chunk longer than the file")
        << header() + QByteArray("MTrk") + QByteArray::fromHex("7fffffff") + endMark << false;
    // Real-time and song-position messages are not accepted inside a track.
    QTest::newRow("real-time message in a track") << songOfHex({"f8"}) << false;
    QTest::newRow("song position in a track") << songOfHex({"f20000"}) << false;
}

void SongScheduleTest::onlyWellFormedMidiFilesAreRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    // Only whether read gives a song is checked here; content is checked by the later tests.
    QCOMPARE(SongSchedule::read(bytes).has_value(), readable);
}

void SongScheduleTest::whatSurroundsTheTracksIsPassedOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("plain");

    // The plain form of every row uses this same body, so after the extra material is passed over
    // the events must match exactly.
    const QByteArray body = events({{0, QByteArray::fromHex("c000")}, {0, noteOn}, {480, QByteArray::fromHex("803c40")}});
    const QByteArray track = chunk("MTrk", body + endMark);
    QTest::newRow("a chunk of another kind before the track")
        << header() + chunk("XFIH", "anything") + track << header() + track;
    QTest::newRow("an empty chunk, then a chunk whose id reads as -4")
        << header() + chunk("JUNK", {}) + QByteArray::fromHex("fffffffc00000000") + track << header() + track;
    // A hundred bytes of 0x7f after the last track change nothing.
    QTest::newRow("bytes after the last track") << header() + track + QByteArray(100, '\x7f') << header() + track;
    // The note on after the end mark must not be added to the song.
    QTest::newRow("bytes after the end mark, in the track")
        << header() + chunk("MTrk", body + endMark + QByteArray::fromHex("00903c40")) << header() + track;
    // The header's count of one decides how many tracks are read; the second copy is ignored.
    QTest::newRow("more tracks than the header says") << header(1, 1) + track + track << header(1, 1) + track;
    // The unknown chunk between the two tracks is skipped by its length and is not counted as one
    // of the two tracks.
    QTest::newRow("chunks between the tracks")
        << header(1, 2) + track + chunk("MTxx", QByteArray(10, 'x')) + track << header(1, 2) + track + track;
    QTest::newRow("meta events of every length")
        << songOf({{0, QByteArray::fromHex("ff5803040218")}, // a time signature one byte short
                   {0, QByteArray::fromHex("ff0100")},
                   {0, QByteArray::fromHex("ff01822c") + QByteArray(300, 'a')},
                   {0, QByteArray::fromHex("ff7f03000041")},
                   {0, QByteArray::fromHex("c000")},
                   {0, noteOn},
                   {480, QByteArray::fromHex("803c40")}})
        << header() + track;
    // Neither an ordinary sysex nor an f7 escape adds an event, even when the escaped bytes spell
    // out a reset.
    QTest::newRow("system exclusive other than a reset, and escapes")
        << songOf({{0, QByteArray::fromHex("f0054110421240")},
                   {0, QByteArray::fromHex("c000")},
                   {0, QByteArray::fromHex("f7057e7f0901f7")}, // a reset, but escaped: any bytes
                   {0, noteOn},
                   {480, QByteArray::fromHex("803c40")}})
        << header() + track;
}

void SongScheduleTest::whatSurroundsTheTracksIsPassedOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, plain);
    const auto song = SongSchedule::read(bytes);
    const auto expected = SongSchedule::read(plain);
    QVERIFY(song);
    QVERIFY(expected);
    // Both the timed events and the length must equal those of the plain file.
    QCOMPARE(timed(song->events()), timed(expected->events()));
    QCOMPARE(song->lengthMicros(), expected->lengthMicros());
}

void SongScheduleTest::eventsFallAtTheirTimeThroughTempoChanges()
{
    // One beat at 120 a minute, then the tempo halves for two more beats.
    QByteArray body = QByteArray::fromHex("00903c40");
    // 8360 is the quantity 3·128 + 96 = 480 ticks.
    body += QByteArray::fromHex("8360ff510307a120"); // after 480 ticks: 500000 us a beat, as before
    body += QByteArray::fromHex("00ff51030f4240");   // then 1000000 us a beat
    body += QByteArray::fromHex("8360803c40");       // 480 ticks later the note ends
    body += QByteArray::fromHex("8360ff2f00");       // and 480 more the track
    const auto song = SongSchedule::read(header() + chunk("MTrk", body));
    QVERIFY(song);
    // Tick 0 to 480 at 500000 µs a beat gives 500000. The next 480 ticks at 1000000 µs a beat give
    // 1000000 more, so the off falls at 1500000.
    QCOMPARE(timed(song->events()), QStringList({"0: on 0 60 64", "1500000: off 0 60 64"}));
    // The final 480 ticks, one more beat at 1000000 µs, end the track at 2500000.
    QCOMPARE(song->lengthMicros(), 2500000);

    // A tempo of a track of its own (format 1) sets the time of the others,
    // and of two changes at one tick the later counts.
    const QByteArray tempoTrack =
        trackOf({{0, QByteArray::fromHex("ff51030f4240")}, {0, QByteArray::fromHex("ff510307a120")},
                 {960, QByteArray::fromHex("ff51030f4240")}});
    // Times are absolute ticks. Ticks 0 to 960 run at 500000 µs a beat, so the note on at 480
    // falls at 500000 and tick 960 at 1000000. Ticks 960 to 1440 run at 1000000 µs a beat, which
    // puts the off at 2000000.
    const QByteArray notes = trackOf({{480, noteOn}, {1440, QByteArray::fromHex("803c00")}});
    const auto both = SongSchedule::read(header(1, 2) + notes + tempoTrack);
    QVERIFY(both);
    QCOMPARE(timed(both->events()), QStringList({"500000: on 0 60 64", "2000000: off 0 60 0"}));

    // Ticks a billion a second: times in whole microseconds, rounded down.
    const auto fast = SongSchedule::read(header(0, 1, 960)
                                         + trackOf({{0, QByteArray::fromHex("ff5103000001")}, {1921, noteOn}}));
    QVERIFY(fast);
    QCOMPARE(timed(fast->events()), QStringList({"2: on 0 60 64"}));
}

void SongScheduleTest::tracksPlayTogetherInTheirOrder()
{
    // At one time, the first track's events come first, each track's in its
    // own order: a program set at the start of a later track is not heard
    // by a note the first track starts at the same moment.
    const QByteArray first = trackOf({{0, QByteArray::fromHex("903c40")}, {0, QByteArray::fromHex("803c40")},
                                      {960, QByteArray::fromHex("903e40")}});
    // The program change at tick 0 of the second track is ordered after both of the first track's
    // tick-0 events.
    const QByteArray second = trackOf({{0, QByteArray::fromHex("c005")}, {480, QByteArray::fromHex("c006")}});
    const auto song = SongSchedule::read(header(1, 2) + first + second);
    QVERIFY(song);
    QCOMPARE(timed(song->events()), QStringList({"0: on 0 60 64", "0: off 0 60 64", "0: program 0 5 0",
                                                 "500000: program 0 6 0", "1000000: on 0 62 64"}));
}

void SongScheduleTest::channelPressureIsReadAndWhatFollowsItToo()
{
    // Channel pressure carries one data byte, also under running status: a
    // reader that takes two would swallow the note after it, or refuse.
    const QByteArray body = QByteArray::fromHex("00913c64"   // a note on channel 1
                                                "00d120"     // pressure 32
                                                "6040"       // running status: pressure 64
                                                "607f"       // and 127
                                                "00913e50"   // a second note
                                                "60a13c10"   // key pressure on the first
                                                "60d100"     // pressure back to nothing
                                                "00813c00" "00813e00");
    // Each 60 delta byte is 96 ticks; 96/480 of a 500000 µs beat is 100000 µs.
    const auto song = SongSchedule::read(header() + chunk("MTrk", body + endMark));
    QVERIFY(song);
    // Three pressure events, all on channel 1, from one d1 status and two running-status bytes.
    // The second note is still read as a note after them.
    QCOMPARE(timed(song->events()),
             QStringList({"0: on 1 60 100", "0: pressure 1 32 0", "100000: pressure 1 64 0",
                          "200000: pressure 1 127 0", "200000: on 1 62 80", "300000: keypressure 1 60 16",
                          "400000: pressure 1 0 0", "400000: off 1 60 0", "400000: off 1 62 0"}));
}

void SongScheduleTest::theLongestTrackGivesTheLength_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("length"); // -1: refused

    // Builds a track with a note at noteAt and the end mark tick − noteAt later, so the track ends
    // at tick.
    const auto endingAt = [](qint64 tick, qint64 noteAt = 0) {
        QByteArray body = events({{noteAt, noteOn}});
        putQuantity(body, quint32(tick - noteAt));
        return chunk("MTrk", body + QByteArray::fromHex("ff2f00"));
    };
    // 2880 ticks at 960 a second are 3 seconds; the shorter track does not matter.
    QTest::newRow("the first track longest") << header(1, 2) + endingAt(2880) + endingAt(960) << qint64(3000000);
    QTest::newRow("the last track longest") << header(1, 3) + endingAt(960) + endingAt(480) + endingAt(2880)
                                            << qint64(3000000);
    // A track without an end mark ends at its last event, tick 1920, which is 2 seconds and longer
    // than the other track's 1 second.
    QTest::newRow("the longest ends with its last note, no end mark")
        << header(1, 2) + endingAt(960) + chunk("MTrk", events({{1920, noteOn}})) << qint64(2000000);
    // The end mark at tick 9600 sets 10 seconds, even though the note is at tick 10.
    QTest::newRow("an end mark long after the last note") << header(1, 2) + endingAt(9600, 10) + endingAt(960)
                                                          << qint64(10000000);
    // At 960 ticks a second, this many ticks are exactly maxSeconds.
    const qint64 longest = qint64(SongSchedule::maxSeconds) * ticksPerSecond;
    QTest::newRow("a short track, and one as long as a song may be")
        << header(1, 2) + endingAt(960) + endingAt(longest) << qint64(SongSchedule::maxSeconds * 1e6);
    QTest::newRow("a short track, and one a second longer")
        << header(1, 2) + endingAt(960) + endingAt(longest + ticksPerSecond) << qint64(-1);
    QTest::newRow("the long one first") << header(1, 2) + endingAt(longest + ticksPerSecond) + endingAt(960)
                                        << qint64(-1);
    // 0x0fffffff is the largest four-byte delta.
    QTest::newRow("142 years of silence") << header(1, 2) + endingAt(960) + endingAt(0x0fffffff) << qint64(-1);
    // 2^41 ticks of a tick a beat at 2^23 microseconds a beat: 2^64
    // microseconds, which a 64-bit count would read as none at all.
    QByteArray ages = QByteArray::fromHex("00ff5103800000");
    // 8192 deltas of 2^28 − 1 plus 8192 deltas of 1 add up to 8192 · 2^28 = 2^41 ticks.
    for (const quint32 delta : {0x0fffffffu, 1u}) {
        for (int i = 0; i < 8192; ++i) {
            putQuantity(ages, delta);
            // An empty text meta follows each delta, since a delta must always precede an event.
            ages += QByteArray::fromHex("ff0100");
        }
    }
    // A division of 1 makes each tick a whole beat.
    QTest::newRow("2^64 microseconds of silence") << header(0, 1, 1) + chunk("MTrk", ages + endMark) << qint64(-1);
}

void SongScheduleTest::theLongestTrackGivesTheLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, length);
    const auto song = SongSchedule::read(bytes);
    // A refused file compares as −1, the length the table uses for refusal.
    QCOMPARE(song ? song->lengthMicros() : -1, length);
}

// ------------------------------------------------------------ the allow-list

void SongScheduleTest::onlyAllowedCallsPassAndTheirValuesAreBounded_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("passed");

    using L = QStringList;
    // Selecting a registered parameter: (101, 0) then (100, n).
    const auto rpn = [](int n) { return L{"b06500", QStringLiteral("b064%1").arg(n, 2, 16, QLatin1Char('0'))}; };
    const auto rpnShown = [](int n) { return L{"cc 0 101 0", QStringLiteral("cc 0 100 %1").arg(n)}; };

    // What a song needs passes as it is.
    QTest::newRow("notes") << L{"923c40", "823c20", "923e40", "923e00"}
                           << L{"on 2 60 64", "off 2 60 32", "on 2 62 64", "off 2 62 0"};
    QTest::newRow("key pressure") << L{"a53c7f"} << L{"keypressure 5 60 127"};
    QTest::newRow("channel pressure") << L{"df55"} << L{"pressure 15 85 0"};
    QTest::newRow("program change") << L{"c97f"} << L{"program 9 127 0"};
    QTest::newRow("pitch bend, 14 bits") << L{"e00000", "e07f7f", "e00040"}
                                         << L{"bend 0 0 0", "bend 0 16383 0", "bend 0 8192 0"};
    QTest::newRow("performance controllers")
        << L{"b00140", "b00720", "b00a00", "b00b7f", "b0215a", "b05b28", "b05d10", "b04040", "b04200", "b04800"}
        << L{"cc 0 1 64", "cc 0 7 32", "cc 0 10 0", "cc 0 11 127", "cc 0 33 90", "cc 0 91 40",
             "cc 0 93 16", "cc 0 64 64", "cc 0 66 0", "cc 0 72 0"};
    QTest::newRow("the channel's own resets") << L{"b07800", "b07900", "b07b00"}
                                              << L{"cc 0 120 0", "cc 0 121 0", "cc 0 123 0"};

    // Not needed, dropped.
    QTest::newRow("bank select, both parts") << L{"b00001", "b02001", "c000"} << L{"program 0 0 0"};
    QTest::newRow("undefined controllers") << L{"b00301", "b00901", "b00e01", "b01401", "b05501", "b06601", "b07701"}
                                           << L{};
    QTest::newRow("local control and the mode messages")
        << L{"b07a00", "b07c00", "b07d00", "b07e01", "b07f00"} << L{};
    // Controllers 99 and 98, data entry 6 and 38, and increment and decrement 96 and 97 are all
    // dropped under a non-registered selection.
    QTest::newRow("non-registered parameters and their data")
        << L{"b06300", "b06278", "b00640", "b02610", "b06000", "b06100"} << L{};
    // With no parameter selected, a step and a data value are both dropped.
    QTest::newRow("a data step with nothing selected") << L{"b06000", "b00640"} << L{};
    // The selection messages themselves pass, but data sent under them does not.
    QTest::newRow("the null parameter") << L{"b0657f", "b0647f", "b00640"} << L{"cc 0 101 127", "cc 0 100 127"};
    // Controller 101 with value 1 selects outside group 0, so its data is dropped.
    QTest::newRow("registered parameters of another group") << L{"b06501", "b06400", "b00640"}
                                                            << L{"cc 0 101 1", "cc 0 100 0"};
    // Parameters 3, 4 and 5 can be selected, but their data never passes.
    QTest::newRow("tuning program (3)") << rpn(3) + L{"b00605", "b02601"} << rpnShown(3);
    QTest::newRow("tuning bank (4)") << rpn(4) + L{"b00605", "b02601"} << rpnShown(4);
    QTest::newRow("modulation depth range (5)") << rpn(5) + L{"b00605"} << rpnShown(5);
    QTest::newRow("system exclusive other than a reset")
        << L{"f0077f7f0401007ff7",                          // master volume
             "f00a7f7f08020001003c00f7",                     // a single note's tuning
             "f0057e7f0902f7",                               // General MIDI off
             "f0084110421240007ff7"}                         // a GS reset cut short
        << L{};

    // Registered parameters, bounded.
    QTest::newRow("bend range within bounds") << rpn(0) + L{"b0060c", "b00618"}
                                              << rpnShown(0) + L{"cc 0 6 12", "cc 0 6 24"};
    // 25 and 127 are both clamped to the bound of 24.
    QTest::newRow("bend range clamped") << rpn(0) + L{"b00619", "b0067f"} << rpnShown(0) + L{"cc 0 6 24", "cc 0 6 24"};
    // The fine part on controller 38 is dropped for the bend range.
    QTest::newRow("bend range cents dropped") << rpn(0) + L{"b02663"} << rpnShown(0);
    // Increments and decrements come out as data entry with the resulting value: 23, then +1 gives
    // 24, +1 stays at 24, −1 gives 23.
    QTest::newRow("bend range stepped up stops at its bound")
        << rpn(0) + L{"b00617", "b06000", "b06000", "b06100"}
        << rpnShown(0) + L{"cc 0 6 23", "cc 0 6 24", "cc 0 6 24", "cc 0 6 23"};
    // With no value sent first, a step starts from 2, so one increment gives 3.
    QTest::newRow("bend range stepped from its start") << rpn(0) + L{"b06000"} << rpnShown(0) + L{"cc 0 6 3"};
    // Fine tune passes both controller 38 and controller 6 untouched, at 0 and at 127.
    QTest::newRow("fine tune, both parts as they are") << rpn(1) + L{"b0267f", "b0067f", "b00600"}
                                                       << rpnShown(1) + L{"cc 0 38 127", "cc 0 6 127", "cc 0 6 0"};
    // Coarse tune passes values from 60 to 68, that is 64 ± 4.
    QTest::newRow("coarse tune within bounds") << rpn(2) + L{"b00640", "b00644", "b0063c"}
                                               << rpnShown(2) + L{"cc 0 6 64", "cc 0 6 68", "cc 0 6 60"};
    // 127 is clamped to 68 and 0 to 60.
    QTest::newRow("coarse tune clamped") << rpn(2) + L{"b0067f", "b00600"} << rpnShown(2) + L{"cc 0 6 68", "cc 0 6 60"};
    QTest::newRow("coarse tune cents dropped") << rpn(2) + L{"b02640"} << rpnShown(2);
    // 61, then −1 gives 60, and a second −1 stays at 60.
    QTest::newRow("coarse tune stepped down stops at its bound")
        << rpn(2) + L{"b0063d", "b06100", "b06100"} << rpnShown(2) + L{"cc 0 6 61", "cc 0 6 60", "cc 0 6 60"};

    // Which parameter is selected, followed message by message.
    QTest::newRow("the range selected only by its fine part")
        << L{"b06500", "b06302", "b06400", "b0067f"} << L{"cc 0 101 0", "cc 0 100 0", "cc 0 6 24"};
    // Controller 99 after selecting the range moves the selection away, so the data is dropped.
    QTest::newRow("a non-registered selection after the range drops its data")
        << rpn(0) + L{"b06300", "b0067f"} << rpnShown(0);
    QTest::newRow("a registered selection after a non-registered one")
        << L{"b06300", "b06200"} + rpn(0) + L{"b0067f"} << rpnShown(0) + L{"cc 0 6 24"};
    // Controller 100 with value 4 switches to the tuning bank, whose data is dropped.
    QTest::newRow("a tuning bank after the range drops its data")
        << rpn(0) + L{"b06404", "b00605"} << rpnShown(0) + L{"cc 0 100 4"};
    // Channel 1 keeps its range selection while channel 0 selects 4, so only channel 1's data
    // passes.
    QTest::newRow("each channel selects its own")
        << L{"b16500", "b16400", "b06500", "b06404", "b1067f", "b0067f"}
        << L{"cc 1 101 0", "cc 1 100 0", "cc 0 101 0", "cc 0 100 4", "cc 1 6 24"};
    // Controller 121 clears the selection, so the data after it is dropped.
    QTest::newRow("reset all controllers forgets the selection") << rpn(0) + L{"b07900", "b0067f"}
                                                                 << rpnShown(0) + L{"cc 0 121 0"};
    QTest::newRow("a reset forgets the selection")
        << rpn(0) + L{"f0057e7f0901f7", "b0067f"} << rpnShown(0) + L{"reset 0 0 0"};
    // After the reset the coarse tune step starts from 64 again, giving 65 instead of 69.
    QTest::newRow("a reset forgets the value a step starts from")
        << rpn(2) + L{"b00644", "f0057e7f0901f7"} + rpn(2) + L{"b06000"}
        << rpnShown(2) + L{"cc 0 6 68", "reset 0 0 0"} + rpnShown(2) + L{"cc 0 6 65"};

    // The resets that pass, whatever device they name.
    QTest::newRow("General MIDI on") << L{"f0057e7f0901f7", "f0057e100901f7"} << L{"reset 0 0 0", "reset 0 0 0"};
    QTest::newRow("General MIDI 2 on") << L{"f0057e7f0903f7"} << L{"reset 0 0 0"};
    QTest::newRow("GS reset") << L{"f00a4110421240007f0041f7"} << L{"reset 0 0 0"};
    QTest::newRow("XG reset") << L{"f008431f4c00007e00f7"} << L{"reset 0 0 0"};
}

void SongScheduleTest::onlyAllowedCallsPassAndTheirValuesAreBounded()
{
    QFETCH(QStringList, messages);
    QFETCH(QStringList, passed);
    // All messages sit at tick 0 of one track.
    const auto song = SongSchedule::read(songOfHex(messages));
    QVERIFY(song);
    QCOMPARE(shown(song->events()), passed);
    // scheduleFault gives null when the events keep to the bounds.
    QCOMPARE(scheduleFault(*song), nullptr);
}

void SongScheduleTest::aStartPartWaySetsTheChannelsUpWithoutNotes()
{
    // Ticks 480, 960 and 1920 are 500000, 1000000 and 2000000 µs, and the last note sets the
    // length.
    const auto song = SongSchedule::read(songOf({{0, QByteArray::fromHex("c013")},
                                                 {0, QByteArray::fromHex("903c40")},
                                                 {480, QByteArray::fromHex("b00750")},
                                                 {480, QByteArray::fromHex("a03c20")},
                                                 {960, QByteArray::fromHex("803c40")},
                                                 {960, QByteArray::fromHex("e00050")},
                                                 {1920, QByteArray::fromHex("903e40")}}));
    QVERIFY(song);
    QCOMPARE(song->lengthMicros(), 2000000);
    // microsAt turns seconds into microseconds clamped to 0 and the length: −3 gives 0, 1.25 gives
    // 1250000, and 60 gives 2000000.
    QCOMPARE(song->microsAt(0), 0);
    QCOMPARE(song->microsAt(-3), 0);
    QCOMPARE(song->microsAt(1.25), 1250000);
    QCOMPARE(song->microsAt(60), 2000000);
    QCOMPARE(song->indexAt(0), std::size_t(0));
    // indexAt gives the first event at or after the time: the events at 500000 are the third and
    // fourth, at 0-based positions 2 and 3. Past the end it gives the event count.
    QCOMPARE(song->indexAt(500000), std::size_t(2));
    QCOMPARE(song->indexAt(500001), std::size_t(4));
    QCOMPARE(song->indexAt(3000000), song->events().size());
    // Only program, controller and bend events before the time are kept. Both note ons, the note
    // off and the key pressure are left out.
    QCOMPARE(timed(song->setupBefore(1500000)),
             QStringList({"0: program 0 19 0", "500000: cc 0 7 80", "1000000: bend 0 10240 0"}));
    // The volume change at exactly 500000 is not before 500000, so it is not included.
    QCOMPARE(timed(song->setupBefore(500000)), QStringList({"0: program 0 19 0"}));
}

void SongScheduleTest::mangledFilesAreReadOrRefusedAndKeepToTheBounds()
{
    // Bytes from the web are outside input: flipped, cut and spliced files
    // are read or refused, never read past their end (the sanitizer run
    // watches), and what is read keeps to every bound.
    Timed list;
    // The starting messages set a program, a bend range of 24 and a coarse tune of 68, select a
    // non-registered parameter and send a reset. This gives mutation plenty of bounded state to
    // corrupt.
    const char *const start[] = {"c013", "b06500", "b06400", "b00618", "b06402", "b00644", "b06302", "f0057e7f0901f7"};
    for (const char *message : start)
        list.append({0, QByteArray::fromHex(message)});
    // Sixteen notes 60 ticks apart, each with a pressure and a full-scale bend 30 ticks later,
    // placed as two messages in one entry.
    for (int i = 0; i < 16; ++i) {
        list.append({i * 60, QByteArray::fromHex("903c40")});
        list.append({i * 60 + 30, QByteArray::fromHex("d020e07f7f")});
    }
    // The tempo sits in a track of its own, so the file needs format 1.
    const QByteArray good = header(1, 2) + trackOf(list) + trackOf({{0, QByteArray::fromHex("ff510307a120")}});
    QVERIFY(SongSchedule::read(good));
    // The fixed seed makes every run mutate the file the same way.
    std::mt19937 random(21);
    int refused = 0;
    int read = 0;
    for (int round = 0; round < 5000; ++round) {
        const QByteArray bytes = mangled(good, random);
        qint64 examined = -1;
        // examined reports how many bytes were looked at; it must be set and must stay within the
        // file.
        const auto song = SongSchedule::read(bytes, examined);
        QVERIFY2(examined >= 0 && examined <= bytes.size(), qPrintable(QString::number(examined)));
        if (!song) {
            ++refused;
            continue;
        }
        ++read;
        const char *fault = scheduleFault(*song);
        QVERIFY2(!fault, fault);
    }
    // Both outcomes must occur, so the mutations neither always break the file nor always leave it
    // readable.
    QVERIFY(refused > 0);
    QVERIFY(read > 0);
}

QTEST_GUILESS_MAIN(SongScheduleTest)
#include "tst_songschedule.moc"
