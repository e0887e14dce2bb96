/*
 * Checks CardTable and the cards helpers without a window. It covers the picture names built from
 * a row, a slot and a card value, and the twelve values that cards::draw takes from a scripted
 * random source. It also covers how scan, showZero, showTotal and clear change what each slot
 * shows and the two total labels. ScriptedRandom queues exact draws and a QSignalSpy on
 * flagChanged counts visible changes, so each check depends only on the calls made in its own
 * test.
 */
#include "cardtable.h"
#include "cardvalue.h"
#include "scriptedrandom.h"

#include <QSignalSpy>
#include <QtTest>

class CardTableTest : public QObject
{
    Q_OBJECT

private slots:
    void pictureNamesFollowRowValueAndSlot()
    {
        QCOMPARE(CardTable::pictureName(CardTable::Bottom, 0, 5), QStringLiteral("crd5"));
        // Slot 1 adds a 'b' and slot 4 an 'e', while bottom slot 0 has no suffix; value 11 is
        // named as an ace.
        QCOMPARE(CardTable::pictureName(CardTable::Bottom, 1, 0), QStringLiteral("crd0b"));
        QCOMPARE(CardTable::pictureName(CardTable::Bottom, 4, 11), QStringLiteral("crdacee"));
        // The top row's slot 0 carries an 'a' where the bottom row's has none, so the two rows do
        // not share one suffix scheme.
        QCOMPARE(CardTable::pictureName(CardTable::Top, 0, 10), QStringLiteral("dealer10a"));
        QCOMPARE(CardTable::pictureName(CardTable::Top, 4, 11), QStringLiteral("dealeracee"));
        QSet<QString> names;
        for (CardTable::Row row : {CardTable::Top, CardTable::Bottom})
            for (int slot = 0; slot < 5; ++slot)
                for (int v = 0; v < 12; ++v)
                    names.insert(CardTable::pictureName(row, slot, v));
        // With 2 rows, 5 slots and 12 values, 120 distinct names means no two pictures share a
        // name.
        QCOMPARE(names.size(), 120);
    }

    void everyDrawIsOneOfTwelveValues()
    {
        ScriptedRandom random;
        for (int v = 0; v < 12; ++v)
            random.card(v);
        for (int v = 0; v < 12; ++v)
            QCOMPARE(cards::draw(random), v);
        QCOMPARE(cards::face(11), QStringLiteral("cardace"));
        QCOMPARE(cards::face(10), QStringLiteral("card10"));
        QCOMPARE(cards::spoken(0), QStringLiteral("Zero"));
    }

    void theScanShowsOnlyDrawnValuesAndNeverHides()
    {
        CardTable table;
        QSignalSpy changes(&table, &CardTable::flagChanged);
        table.scan(CardTable::Bottom, {0, 0, 0, 0, 0});
        QCOMPARE(changes.count(), 0); // a row without cards shows nothing

        // shown() returns every value whose face is set in a slot, here the single 7 in each.
        table.scan(CardTable::Bottom, {7, 7, 7, 7, 7});
        for (int slot = 0; slot < 5; ++slot)
            QCOMPARE(table.shown(CardTable::Bottom, slot), QList<int>{7});
        // Kept so the repeated scan is measured against whatever number of signals the first scan
        // emitted.
        const int afterFirst = int(changes.count());
        table.scan(CardTable::Bottom, {7, 7, 7, 7, 7});
        QCOMPARE(changes.count(), afterFirst); // twice over the same values changes nothing

        // A second card in a slot within a hand leaves the earlier face set too.
        table.scan(CardTable::Bottom, {7, 7, 7, 7, 9});
        QCOMPARE(table.shown(CardTable::Bottom, 4), QList<int>({7, 9}));
        // Scans of the bottom row leave the top row untouched.
        QVERIFY(table.shown(CardTable::Top, 0).isEmpty());
    }

    void zerosShowOnlyWhenDrawnAndClearEmptiesEverything()
    {
        CardTable table;
        // Unlike scan, where a 0 shows nothing, showZero sets the zero face in a slot.
        for (int slot = 0; slot < 5; ++slot)
            table.showZero(CardTable::Top, slot);
        for (int slot = 0; slot < 5; ++slot)
            QCOMPARE(table.shown(CardTable::Top, slot), QList<int>{0});
        // showTotal is static and leaves a space where a minus sign would go, so 0 prints as " 0"
        // and 22 as " 22".
        CardTable::showTotal(table.dealervalue, 0);
        CardTable::showTotal(table.uservalue, 22);
        QCOMPARE(table.dealervalue.text(), QStringLiteral(" 0"));
        QCOMPARE(table.uservalue.text(), QStringLiteral(" 22"));

        // clear empties every slot in both rows and blanks both total labels.
        table.clear();
        for (CardTable::Row row : {CardTable::Top, CardTable::Bottom})
            for (int slot = 0; slot < 5; ++slot)
                QVERIFY(table.shown(row, slot).isEmpty());
        QCOMPARE(table.dealervalue.text(), QString());
        QCOMPARE(table.uservalue.text(), QString());
    }
};

QTEST_GUILESS_MAIN(CardTableTest)
#include "tst_cardtable.moc"
