/*
 * Exercises the shared helpers. money::add adds an amount to a cash label's text and writes the
 * result in a locale, with no rounding noise, exponent or thousands separator. numberDisplay keeps
 * a sign column, and RandomSource::choose maps a value in [0, 1) to one of n buckets. GameTimer
 * ignores a second start and fires only while active. ReactiveTimer turns pokes into one later
 * tick on the event loop, and only while it runs.
 */
#include "moneytext.h"
#include "numberdisplay.h"
#include "randomsource.h"
#include "timers.h"

#include <QSignalSpy>
#include <QtTest>

class CommonTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a cash label, the amount added and the exact text expected back.
    void cashArithmetic_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("after");

        QTest::newRow("a won hand") << "1000" << 100.0 << "1100";
        QTest::newRow("a lost hand") << "1000" << -50.0 << "950";
        QTest::newRow("a nickel from one") << "1" << -0.05 << "0.95";
        // In doubles 0.15 - 0.05 comes out as 0.09999999999999999, yet the label must read 0.1.
        QTest::newRow("no rounding noise") << "0.15" << -0.05 << "0.1";
        QTest::newRow("a pair after a nickel") << "0.95" << 10.0 << "10.95";
        // An exact zero must not print with a minus sign, even when reached by subtraction.
        QTest::newRow("down to zero, never -0") << "0.05" << -0.05 << "0";
        QTest::newRow("below zero") << "0" << -50.0 << "-50";
        QTest::newRow("below zero in cents") << "0.02" << -0.05 << "-0.03";
        // The sum has fifteen significant digits, about the most a double holds reliably, so the
        // cents must still come through.
        QTest::newRow("cents at fifteen significant digits") << "1234567890123.45" << 0.1
                                                             << "1234567890123.55";
        // The label's own text may be in exponent form, yet the result is written as plain digits.
        QTest::newRow("large, no exponent") << "1e15" << 100.0 << "1000000000000100";
        // Twenty nines round to 1e20 in a double and come back as twenty-one plain digits.
        QTest::newRow("larger than 15 digits keeps plain digits") << "99999999999999999999" << 0.0
                                                                  << "100000000000000000000";
        QTest::newRow("tiny leftovers vanish") << "0.1" << -0.1 << "0";
        // An empty label is read as 0, so adding 1 gives "1".
        QTest::newRow("an empty label counts as 0") << "" << 1.0 << "1";
    }

    void cashArithmetic()
    {
        QFETCH(QString, before);
        QFETCH(double, amount);
        QFETCH(QString, after);
        // QLocale::c() parses and prints with a '.' decimal point, which all rows above use.
        QCOMPARE(money::add(before, amount, QLocale::c()), after);
    }

    void twentyNickelsFromOneDollar()
    {
        QString cash = QStringLiteral("1");
        QStringList seen;
        // Twenty subtractions add up any error in the doubles, so each step must still print exact
        // cents and the last must be "0".
        for (int spin = 0; spin < 20; ++spin) {
            cash = money::add(cash, -0.05, QLocale::c());
            seen << cash;
        }
        QCOMPARE(seen, QStringList({"0.95", "0.9", "0.85", "0.8", "0.75", "0.7", "0.65", "0.6",
                                    "0.55", "0.5", "0.45", "0.4", "0.35", "0.3", "0.25", "0.2",
                                    "0.15", "0.1", "0.05", "0"}));
    }

    void theLocalesDecimalSeparator()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        // The comma is both read from the label and written back, as in "0,95" turning into
        // "10,95".
        QCOMPARE(money::add(QStringLiteral("1"), -0.05, german), QStringLiteral("0,95"));
        QCOMPARE(money::add(QStringLiteral("0,95"), 10, german), QStringLiteral("10,95"));
        // No thousands separator, even where the locale has one.
        QCOMPARE(money::add(QStringLiteral("1000"), 100, german), QStringLiteral("1100"));
        // A whole result drops its decimal part entirely: 12345,5 minus 0.5 prints as 12345, not
        // 12345,0.
        QCOMPARE(money::add(QStringLiteral("12345,5"), -0.5, german), QStringLiteral("12345"));
    }

    void numbersKeepThePlaceOfASign()
    {
        QCOMPARE(numberDisplay(0), QStringLiteral(" 0"));
        QCOMPARE(numberDisplay(17), QStringLiteral(" 17"));
        QCOMPARE(numberDisplay(32768), QStringLiteral(" 32768"));
        // A negative number puts its minus in the column that holds a space for zero and positive
        // numbers.
        QCOMPARE(numberDisplay(-3), QStringLiteral("-3"));
    }

    void choicesStayInRange()
    {
        // next() returns a fixed r, so choose(12) is exact: 0.5 gives 6, 11.999/12 gives 11, and
        // the largest double below 1 still gives 11, never 12.
        struct Fixed final : RandomSource
        {
            double r = 0;
            double next() override { return r; }
            void seedFromClock() override {}
        } fixed;
        const std::pair<double, int> cases[] = {{0.0, 0}, {0.5, 6}, {11.999 / 12, 11},
                                                {std::nextafter(1.0, 0.0), 11}};
        for (auto [r, card] : cases) {
            fixed.r = r;
            QCOMPARE(fixed.choose(12), card);
        }
        ClockSeededRandom random;
        random.seedFromClock();
        QList<int> counts(12, 0);
        // 12000 draws give about 1000 per value, so 800 to 1200 is a wide band around that mean.
        for (int i = 0; i < 12000; ++i)
            ++counts[random.choose(12)];
        for (int c : counts)
            QVERIFY2(c > 800 && c < 1200, "every card value comes about as often as the others");
    }

    void gameTimersDoNotRestartWhenStartedAgain()
    {
        GameTimer timer(QStringLiteral("tmrslots"), 1100);
        QSignalSpy changes(&timer, &GameTimer::activeChanged);
        QSignalSpy ticks(&timer, &GameTimer::timeout);
        timer.start();
        // A second start on a running timer emits no second activeChanged.
        timer.start();
        QCOMPARE(changes.count(), 1);
        // fire() emits timeout directly, driving the timer without waiting for its interval.
        timer.fire();
        QCOMPARE(ticks.count(), 1);
        timer.stop();
        // Once stopped, fire() emits nothing.
        timer.fire();
        QCOMPARE(ticks.count(), 1);
        QVERIFY(!timer.isActive());
    }

    void reactiveTimersTickOnceAfterTheHandlerAndOnlyWhileRunning()
    {
        ReactiveTimer timer(QStringLiteral("tmrcheck"));
        QSignalSpy ticks(&timer, &ReactiveTimer::timeout);
        timer.poke();
        QCoreApplication::processEvents();
        QCOMPARE(ticks.count(), 0); // stopped: pokes are ignored

        timer.start();
        // Two pokes while running emit nothing at once; processEvents then delivers one tick for
        // both.
        timer.poke();
        timer.poke();
        QCOMPARE(ticks.count(), 0); // never inside the handler that asked
        QCoreApplication::processEvents();
        QCOMPARE(ticks.count(), 1); // coalesced

        // A poke followed by stop before the event loop runs drops the pending tick.
        timer.poke();
        timer.stop();
        QCoreApplication::processEvents();
        QCOMPARE(ticks.count(), 1); // stopped before its turn came
    }
};

QTEST_GUILESS_MAIN(CommonTest)
#include "tst_common.moc"
