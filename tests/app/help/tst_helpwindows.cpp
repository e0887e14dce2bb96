/*
 * Tests the three help windows, Game Info, Card Values and About, which are built once and shared
 * by every test. It checks that each help text keeps every line and trailing blank with CRLF line
 * ends, and that the read-only boxes show those texts paragraph by paragraph, fit without
 * scrolling and ignore focus, mouse, keys and wheel. Positions, fonts, colours, pointers, card
 * faces and menus are compared with fixed values; positions given in twips are converted with
 * twips::rect first, and several checks read the drawn pixels from grab().
 */
#include "aboutwindow.h"
#include "cardvalue.h"
#include "cardvalueswindow.h"
#include "fonts.h"
#include "helptexts.h"
#include "infowindow.h"
#include "pictures.h"
#include "twips.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <memory>

namespace {

// The green that the frame and pixel checks compare against, as red 0, green 128, blue 0.
const QColor kGreen(0, 128, 0);

// Lets a row spell a run of trailing spaces as a count, e.g. blanks(17) for seventeen.
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

// The lines of a text between its line ends; the last line end leaves an empty rest.
QStringList linesOf(const QString &text) { return text.split(QStringLiteral("\r\n")); }

// The widget whose pointer shows over w: the first one up the chain that sets
// its own, or the window. A disabled one shows the system arrow instead.
const QWidget *pointerOwner(const QWidget *w)
{
    // Qt sets WA_SetCursor on a widget whose setCursor was called, so this climbs to the nearest
    // widget that chose its own pointer; a window ends the climb even without one.
    while (!w->isWindow() && !w->testAttribute(Qt::WA_SetCursor))
        w = w->parentWidget();
    return w;
}

// Compares by pixel content through QImage, so two pixmaps loaded separately match when they look
// the same.
bool samePicture(const QPixmap &a, const QPixmap &b) { return a.toImage() == b.toImage(); }

} // namespace

// The windows are made in initTestCase and destroyed in cleanupTestCase, so each test sees
// whatever earlier tests left; the tests that show a window hide it again.
class HelpWindowsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<InfoWindow> info;
    std::unique_ptr<CardValuesWindow> values;
    std::unique_ptr<AboutWindow> about;

    // Looks in Game Info first, then About; Card Values holds no text box. A null result means
    // neither has the name, and every caller checks for it with QVERIFY.
    QPlainTextEdit *box(const QString &name) const
    {
        for (QWidget *w : {static_cast<QWidget *>(info.get()), static_cast<QWidget *>(about.get())})
            if (auto *b = w->findChild<QPlainTextEdit *>(name))
                return b;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Substitutes go in before any window is built, so the windows' fonts resolve through
        // them.
        installFontSubstitutes();
        info = std::make_unique<InfoWindow>();
        values = std::make_unique<CardValuesWindow>();
        about = std::make_unique<AboutWindow>();
    }

    // Each row gives a text, its expected lines with trailing spaces kept, each line's length and
    // the text's full length, so a miscounted blank fails in two places.
    void textsKeepEveryLineAndBlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<int>("total");

        // Worked total: the 20 lengths sum to 928, and 20 line ends of two characters each add 40,
        // giving 968.
        QTest::newRow("instructions")
            << help::instructions()
            << QStringList{
                   QStringLiteral("Instructions:                                                               "),
                   QStringLiteral(" "),
                   QStringLiteral("                                                                                 "),
                   QStringLiteral("The object of the game is to get as close to 21 as "),
                   QStringLiteral("possible without going over. You only get 5 cards to "),
                   QStringLiteral("either hit or get as close to 21 as you can. By the end of "),
                   QStringLiteral("those 5 cards, the player with the total closer to 21 "),
                   QStringLiteral("without going over wins the hand. If the dealer hits 21 "),
                   QStringLiteral("after you Stand, he wins twice: Once for getting closest "),
                   QStringLiteral("to 21 and another for hitting 21. So be careful when you "),
                   QStringLiteral("hit the Stand button!"),
                   QStringLiteral("                                                                                 "),
                   QStringLiteral("    "),
                   QStringLiteral("Watch out for the 0 card, as it takes up one of your five "),
                   QStringLiteral("cards but doesn't bring you any closer to 21!    "),
                   QStringLiteral("  "),
                   QStringLiteral("For two players, simply click 2 Players in the options "),
                   QStringLiteral("menu. There are no themes for 2 Player mode.        "),
                   QStringLiteral("        "),
                   QStringLiteral("Click Card Values to see how much each card is worth."),
               }
            << QList<int>{76, 1, 81, 51, 53, 59, 54, 56, 57, 57, 21, 81, 4, 58, 49, 2, 55, 52, 8, 53}
            << 968;

        // 16 lines whose lengths sum to 305, plus 32 for the line ends, give 337.
        QTest::newRow("terms")
            << help::terms()
            << QStringList{
                   QStringLiteral("Terms:"),
                   QStringLiteral("  "),
                   QStringLiteral("Hit: To take another card from the "),
                   QStringLiteral("deck"),
                   QStringLiteral(" "),
                   QStringLiteral("Stand: To stop taking cards and "),
                   QStringLiteral("check who is closer to 21 "),
                   QStringLiteral("without going over."),
                   QStringLiteral(" "),
                   QStringLiteral("Bust: To exceed 21 in your hand's "),
                   QStringLiteral("total value."),
                   QStringLiteral(" "),
                   QStringLiteral("Hand: The collection of cards that "),
                   QStringLiteral("are currently being held."),
                   QStringLiteral(" "),
                   QStringLiteral("Tie: When both the Dealer and the User Stand with the same total value."),
               }
            << QList<int>{6, 2, 35, 4, 1, 32, 26, 19, 1, 34, 12, 1, 35, 25, 1, 71}
            << 337;

        // Ten lines summing to 187, plus 20 for line ends, give 207; blanks() spells the long
        // trailing runs, e.g. the second line's 8 letters and 17 blanks make its 25.
        QTest::newRow("about")
            << help::about()
            << QStringList{
                   QStringLiteral("KOV's 21! by Merrick "),
                   QStringLiteral("Talbrook") + blanks(17),
                   QStringLiteral("06.08.07") + blanks(5),
                   blanks(17),
                   QStringLiteral("Special thanks to Ida "),
                   QStringLiteral("Fennimorewoodfor the picture on "),
                   QStringLiteral("the Ace."),
                   blanks(25),
                   QStringLiteral("Available from "),
                   QStringLiteral("KOV Games"),
               }
            << QList<int>{21, 25, 13, 17, 22, 32, 8, 25, 15, 9}
            << 207;
    }

    void textsKeepEveryLineAndBlank()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, lengths);
        QFETCH(int, total);

        // Every line, the last one included, ends with a carriage return and a line feed.
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        // Counting CR and LF on their own as well rules out a stray bare CR or LF anywhere in the
        // text.
        QCOMPARE(text.count(QStringLiteral("\r\n")), lines.size());
        QCOMPARE(text.count(QLatin1Char('\r')), lines.size());
        QCOMPARE(text.count(QLatin1Char('\n')), lines.size());

        QStringList got = linesOf(text);
        // The split leaves one empty piece after the final CRLF; taking it off leaves exactly one
        // piece per line.
        QCOMPARE(got.takeLast(), QString());
        QCOMPARE(got.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].size(), lengths[i]); // the expectation itself is typed right
            QCOMPARE(got[i], lines[i]);
        }
        // The full length also catches any character outside the lines, since it must equal the
        // line lengths plus two per line end.
        QCOMPARE(text.size(), total);
    }

    void boxesShowTheirTextsWithTheirLineBreaks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("txtinstruct") << "txtinstruct" << help::instructions() << "Instructions";
        QTest::newRow("Text1") << "Text1" << help::terms() << "Terms";
        QTest::newRow("txtabout") << "txtabout" << help::about() << "About KOV's 21!";
    }

    void boxesShowTheirTextsWithTheirLineBreaks()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, spoken);

        QPlainTextEdit *b = box(name);
        QVERIFY(b);
        // The box turns each CRLF into one paragraph break, so its plain text is the help text
        // with each CRLF replaced by a single line feed.
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(b->toPlainText(), expected);

        // One paragraph per line, and an empty one after the last line end.
        const QStringList lines = linesOf(text);
        // blockCount counts the empty paragraph after the last line end too, which is why it
        // matches the split that keeps the empty rest.
        QCOMPARE(b->document()->blockCount(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(b->document()->findBlockByNumber(i).text(), lines[i]);

        // A screen reader finds the box by its name and reads its words.
        QCOMPARE(b->accessibleName(), spoken);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(b);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), spoken);
        QAccessibleTextInterface *reading = iface->textInterface();
        QVERIFY(reading);
        // The accessible text interface must read the same characters the box holds, from 0 to its
        // character count.
        QCOMPARE(reading->text(0, reading->characterCount()), b->toPlainText());
    }

    // Runs once for each of the three box names given by the focus test's rows.
    void wholeTextShowsWithoutScrolling_data() { boxesTakeNoFocusSelectionScrollOrKey_data(); }

    void wholeTextShowsWithoutScrolling()
    {
        // With no scroll bars, a line that does not fit would never be seen.
        QFETCH(QString, name);
        QPlainTextEdit *b = box(name);
        QVERIFY(b);
        // Layout and wrapping settle only once the window is shown and exposed.
        b->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(b->window()));
        QCOMPARE(b->verticalScrollBar()->value(), 0);
        // A horizontal maximum of 0 means wrapping at widget width left nothing to scroll
        // sideways.
        QCOMPARE(b->horizontalScrollBar()->maximum(), 0);
        // The last line that holds words ends inside the box (the empty paragraph
        // after the final line end may hang below it).
        QTextBlock last = b->document()->lastBlock();
        // Walks back over blank trailing paragraphs to the last one that holds words.
        while (last.isValid() && last.text().trimmed().isEmpty())
            last = last.previous();
        QVERIFY(last.isValid());
        QTextCursor end(last);
        end.movePosition(QTextCursor::EndOfBlock);
        // cursorRect at the block's end gives the rectangle of its last wrapped line in viewport
        // coordinates, so comparing with the viewport's size shows whether the line is inside.
        const QRect lastLine = b->cursorRect(end);
        QVERIFY2(lastLine.bottom() < b->viewport()->height(),
                 qPrintable(QStringLiteral("%1 below %2").arg(lastLine.bottom()).arg(b->viewport()->height())));
        QVERIFY(lastLine.right() < b->viewport()->width());
        b->window()->hide();
    }

    void boxesTakeNoFocusSelectionScrollOrKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("txtinstruct") << "txtinstruct";
        QTest::newRow("Text1") << "Text1";
        QTest::newRow("txtabout") << "txtabout";
    }

    void boxesTakeNoFocusSelectionScrollOrKey()
    {
        QFETCH(QString, name);
        QPlainTextEdit *b = box(name);
        QVERIFY(b);
        QWidget *window = b->window();
        const QString before = b->toPlainText();

        // The box's settings: no focus, read-only, no scroll bars and wrapping at word breaks to
        // the widget's width.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(b->isReadOnly());
        QCOMPARE(b->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(b->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(b->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(b->wordWrapMode(), QTextOption::WordWrap);

        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Clicks, a double click, a drag, Tab, select-all and typing: nothing lands.
        QWidget *area = b->viewport();
        // A click, a double click and a drag from corner to corner, all on the viewport that takes
        // the box's mouse input.
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(30, 20));
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(area, QPoint(area->width() - 5, area->height() - 5));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(area->width() - 5, area->height() - 5));
        // Even with focus put on the box by code, none of six Tab presses may leave it on the box.
        b->setFocus();
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(!b->hasFocus());
        }
        // Select-all, typing, Delete and PageDown go to the box itself; the end checks find no
        // selection, the same text and no scroll.
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(b, QStringLiteral("xyz"));
        QTest::keyClick(b, Qt::Key_Delete);
        QTest::keyClick(b, Qt::Key_PageDown);

        // An angle delta of -720 is six notches down at 120 per notch, sent straight to the
        // viewport; with both scroll bars off the box must stay at the top.
        QWheelEvent wheel(QPointF(20, 20), area->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, -720), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel);

        QVERIFY(!b->hasFocus());
        QVERIFY(!b->textCursor().hasSelection());
        QCOMPARE(b->toPlainText(), before);
        QCOMPARE(b->verticalScrollBar()->value(), 0);
        QCOMPARE(b->horizontalScrollBar()->value(), 0);
        window->hide();
    }

    void gameInfoBoxesAreBlackBoldOnGreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Left, top, width and height in twips, converted by twips::rect in the test.
        QTest::newRow("txtinstruct") << "txtinstruct" << 120 << 480 << 4815 << 4935;
        QTest::newRow("Text1") << "Text1" << 5160 << 480 << 3375 << 4935;
    }

    void gameInfoBoxesAreBlackBoldOnGreen()
    {
        QFETCH(QString, name);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        QPlainTextEdit *b = box(name);
        QVERIFY(b);

        QCOMPARE(b->geometry(), twips::rect(left, top, width, height));
        QCOMPARE(b->frameShape(), QFrame::NoFrame);
        QCOMPARE(b->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(b->font().pointSizeF(), 8.25);
        QVERIFY(b->font().bold());

        // As drawn: green ground, and the words in black, not in a greyed-out colour.
        const QImage shot = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The ground is (0,128,0) and black text is (0,0,0), so even antialiased edges
                // must keep red and blue at 0 and green at no more than 128; a grey text colour
                // would fail here.
                QVERIFY2(c.red() == 0 && c.blue() == 0 && c.green() <= 128,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(c.name()).arg(x).arg(y)));
                if (c.green() < 32)
                    ++dark;
            }
        }
        // More than 100 pixels with green under 32 show the words are drawn near-black; the
        // bottom-right corner must be bare ground.
        QVERIFY(dark > 100);
        QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() - 1), kGreen);
    }

    void aboutBoxIsBorderedOnGreyTextColour()
    {
        QPlainTextEdit *b = about->txtabout;
        QCOMPARE(b, box(QStringLiteral("txtabout")));
        QCOMPARE(b->geometry(), twips::rect(120, 240, 1935, 2295));
        QVERIFY(b->frameShape() != QFrame::NoFrame);
        QVERIFY(!b->font().bold());
        QCOMPARE(b->font().pointSizeF(), 8.25);
        // The disabled colour group is checked: the ground is set to the application's disabled
        // window-text grey, and the words use a different colour from it.
        const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        QCOMPARE(b->palette().color(QPalette::Disabled, QPalette::Base), grey);
        QVERIFY(b->palette().color(QPalette::Disabled, QPalette::Text) != grey);

        QCOMPARE(about->cmdok->objectName(), QStringLiteral("cmdok"));
        QCOMPARE(about->cmdok->text(), QStringLiteral("OK"));
        QCOMPARE(about->cmdok->geometry(), twips::rect(1320, 2640, 495, 495));
        QVERIFY(about->cmdok->isEnabled());
    }

    void dividerIsOneBlackPixelBetweenTheBoxes()
    {
        QCOMPARE(info->Line1->objectName(), QStringLiteral("Line1"));
        // Compared in pixels, not twips: a column one pixel wide at x 336, running from y 24 to
        // 343.
        QCOMPARE(info->Line1->geometry(), QRect(336, 24, 1, 320));
        QVERIFY(!info->Line1->accessibleName().isEmpty());
        const QImage shot = info->client()->grab().toImage();
        // Top, middle and bottom of the line are black with green on either side, and the pixels
        // just above (23) and below (344) are green, so it is exactly one pixel wide and 320 tall.
        for (int y : {24, 100, 343}) {
            QCOMPARE(shot.pixelColor(336, y), QColor(Qt::black));
            QCOMPARE(shot.pixelColor(335, y), kGreen);
            QCOMPARE(shot.pixelColor(337, y), kGreen);
        }
        QCOMPARE(shot.pixelColor(336, 23), kGreen);
        QCOMPARE(shot.pixelColor(336, 344), kGreen);
    }

    void pizzaPointerCoversAllOfGameInfo()
    {
        // Every widget in Game Info's own window, the window included, must take its pointer from
        // an enabled owner showing this cursor's picture and hot spot.
        const QCursor pizza = pictures::cursor(QStringLiteral("pizzaicon"));
        QList<QWidget *> parts = info->findChildren<QWidget *>();
        parts.prepend(info.get());
        for (const QWidget *part : parts) {
            if (part->window() != info.get())
                continue; // the drop-down of a menu is a window of its own
            const QWidget *owner = pointerOwner(part);
            const QString where = part->objectName() + QLatin1Char('/') + owner->objectName();
            QVERIFY2(owner->isEnabled(), qPrintable(where));
            QVERIFY2(samePicture(owner->cursor().pixmap(), pizza.pixmap()), qPrintable(where));
            QCOMPARE(owner->cursor().hotSpot(), pizza.hotSpot());
        }
    }

    void cardValuesShowEachFaceWithItsWorth_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QRect>("facePlace");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRect>("labelPlace");
        QTest::addColumn<QString>("caption");
        // Both rectangles go through twips::rect so the rows read in the same units as the
        // windows' layout; each row is named after its face.
        auto row = [](int value, const char *face, QRect fp, const char *tip, const char *label,
                      QRect lp, const char *caption) {
            QTest::newRow(face) << value << face << twips::rect(fp.x(), fp.y(), fp.width(), fp.height())
                                << tip << label
                                << twips::rect(lp.x(), lp.y(), lp.width(), lp.height()) << caption;
        };
        row(1, "imgcrd1", {360, 360, 765, 1035}, "One", "lbl1", {1320, 600, 975, 615}, "One");
        row(2, "imgcrd2", {360, 1440, 795, 1035}, "Two", "lbl2", {1320, 1680, 975, 615}, "Two");
        row(3, "imgcrd3", {360, 2520, 795, 1035}, "Three", "lbl3", {1320, 2760, 1335, 615}, "Three");
        row(4, "imgcrd4", {360, 3600, 765, 1035}, "Four", "lbl4", {1320, 3840, 1095, 615}, "Four");
        row(5, "imgcrd5", {360, 4680, 765, 1035}, "Five", "lbl5", {1320, 4800, 975, 615}, "Five");
        row(6, "imgcrd6", {3720, 360, 765, 1035}, "Six", "lbl6", {4800, 600, 975, 615}, "Six");
        row(7, "imgcrd7", {3720, 1440, 795, 1035}, "Seven", "lbl7", {4800, 1680, 1335, 615}, "Seven");
        row(8, "imgcrd8", {3720, 2520, 795, 1035}, "Eight", "lbl8", {4800, 2760, 1335, 615}, "Eight");
        row(9, "imgcrd9", {3720, 3600, 765, 1035}, "Nine", "lbl9", {4800, 3840, 1095, 615}, "Nine");
        row(10, "imgcrd10", {3720, 4680, 765, 1035}, "10", "lbl10", {4800, 4800, 975, 615}, "Ten");
        // The ace has value 11 and its own placement away from the two columns of one to ten.
        row(11, "imgcrdace", {6960, 1680, 765, 1035}, "Ace - 11", "lblace", {6600, 2880, 1695, 615},
            "Eleven");
        row(0, "imgcrd0", {6960, 3720, 765, 1035}, "Zero", "lbl0", {6840, 4920, 1095, 615}, "Zero");
    }

    void cardValuesShowEachFaceWithItsWorth()
    {
        QFETCH(int, value);
        QFETCH(QString, face);
        QFETCH(QRect, facePlace);
        QFETCH(QString, tooltip);
        QFETCH(QString, label);
        QFETCH(QRect, labelPlace);
        QFETCH(QString, caption);

        auto *picture = values->findChild<QLabel *>(face);
        QVERIFY(picture);
        // The window's accessor for this value must return the very label found by name.
        QCOMPARE(picture, values->face(value));
        QCOMPARE(picture->geometry(), facePlace);
        QCOMPARE(picture->toolTip(), tooltip);
        QVERIFY(!picture->accessibleName().isEmpty());
        QCOMPARE(picture->frameStyle(), QFrame::WinPanel | QFrame::Sunken);

        // The card table's own face, shrunk to fill the smaller box.
        const QPixmap tableFace = pictures::pixmap(cards::face(value));
        QVERIFY(!tableFace.isNull());
        QVERIFY(samePicture(picture->pixmap(), tableFace));
        QVERIFY(picture->hasScaledContents());
        QVERIFY(picture->contentsRect().width() < tableFace.width());
        QVERIFY(picture->contentsRect().height() < tableFace.height());

        auto *words = values->findChild<QLabel *>(label);
        QVERIFY(words);
        QCOMPARE(words, values->label(value));
        QCOMPARE(words->geometry(), labelPlace);
        QCOMPARE(words->text(), caption);
        QCOMPARE(words->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(words->font().pointSizeF(), 24.0);
        QVERIFY(!words->font().bold());
        QCOMPARE(words->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!words->autoFillBackground());
        QVERIFY(words->alignment() & Qt::AlignLeft);
    }

    void framesHaveTheirCaptionsAndClientAreas_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("frminfo") << "frminfo" << "Game Info" << twips::rect(3060, 2775, 8730, 5955)
                                 << kGreen << true;
        QTest::newRow("frmcv") << "frmcv" << "Card Values" << twips::rect(2955, 2625, 8730, 6255)
                               << kGreen << true;
        // frm2 is the About window: a resizable frame in the system button colour, unlike the two
        // fixed green ones.
        QTest::newRow("frm2") << "frm2" << "Form1" << twips::rect(6510, 4230, 2175, 3165)
                              << QApplication::palette().color(QPalette::Button) << false;
    }

    void framesHaveTheirCaptionsAndClientAreas()
    {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QRect, client);
        QFETCH(QColor, background);
        QFETCH(bool, fixed);

        // Maps the row's object name to one of the three shared windows; any name but frminfo and
        // frmcv falls to About.
        ui::Frame *frame = window == QLatin1String("frminfo") ? static_cast<ui::Frame *>(info.get())
                           : window == QLatin1String("frmcv") ? static_cast<ui::Frame *>(values.get())
                                                               : static_cast<ui::Frame *>(about.get());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(frame->objectName(), window);
        QCOMPARE(frame->windowTitle(), caption);
        QCOMPARE(frame->client()->size(), client.size());
        // The client's offset inside the frame plus the frame's position must land on the expected
        // top-left point.
        QCOMPARE(frame->client()->mapTo(frame, QPoint()) + frame->geometry().topLeft(), client.topLeft());
        QCOMPARE(frame->client()->palette().color(QPalette::Window), background);
        // A fixed frame has equal minimum and maximum size and offers neither minimize nor
        // maximize.
        QCOMPARE(frame->minimumSize() == frame->maximumSize(), fixed);
        QCOMPARE(bool(frame->windowFlags() & Qt::WindowMinimizeButtonHint), !fixed);
        QCOMPARE(bool(frame->windowFlags() & Qt::WindowMaximizeButtonHint), !fixed);
        frame->hide();
    }

    void menusLeadBackToTheGames()
    {
        // Game Info: a menu of both games, and a command straight on the bar.
        QCOMPARE(info->menuBar()->actions(), (QList<QAction *>{info->mnureturn->menuAction(), info->mnucv}));
        QCOMPARE(info->mnureturn, info->findChild<QMenu *>(QStringLiteral("mnureturn")));
        QCOMPARE(info->mnureturn->title(), QStringLiteral("Back to the Game..."));
        QCOMPARE(info->mnureturn->actions(), (QList<QAction *>{info->mnu1p, info->mnu2p}));
        QCOMPARE(info->mnu1p->objectName(), QStringLiteral("mnu1p"));
        QCOMPARE(info->mnu1p->text(), QStringLiteral("1 Player"));
        QCOMPARE(info->mnu2p->objectName(), QStringLiteral("mnu2p"));
        QCOMPARE(info->mnu2p->text(), QStringLiteral("2 Player"));
        QCOMPARE(info->mnucv->objectName(), QStringLiteral("mnucv"));
        QCOMPARE(info->mnucv->text(), QStringLiteral("Card Values"));
        QVERIFY(!info->mnucv->menu());

        // Card Values mirrors Game Info, with Game Information as its command on the bar.
        QCOMPARE(values->menuBar()->actions(),
                 (QList<QAction *>{values->mnureturn2->menuAction(), values->mnuinfo}));
        QCOMPARE(values->mnureturn2, values->findChild<QMenu *>(QStringLiteral("mnureturn2")));
        QCOMPARE(values->mnureturn2->title(), QStringLiteral("Back to the Game"));
        QCOMPARE(values->mnureturn2->actions(), (QList<QAction *>{values->mnu1p, values->mnu2p}));
        QCOMPARE(values->mnu1p->objectName(), QStringLiteral("mnu1p"));
        QCOMPARE(values->mnu1p->text(), QStringLiteral("1 Player"));
        QCOMPARE(values->mnu2p->objectName(), QStringLiteral("mnu2p"));
        QCOMPARE(values->mnu2p->text(), QStringLiteral("2 Player"));
        QCOMPARE(values->mnuinfo->objectName(), QStringLiteral("mnuinfo"));
        QCOMPARE(values->mnuinfo->text(), QStringLiteral("Game Information"));
        QVERIFY(!values->mnuinfo->menu());

        // About has only its button.
        QVERIFY(!about->menuWidget());
    }

    void cleanupTestCase()
    {
        // The windows are destroyed as soon as the last test has run.
        info.reset();
        values.reset();
        about.reset();
    }
};

// QTEST_MAIN creates the QApplication the widgets need; the moc include is needed because the test
// class with Q_OBJECT is declared in this source file.
QTEST_MAIN(HelpWindowsTest)
#include "tst_helpwindows.moc"
