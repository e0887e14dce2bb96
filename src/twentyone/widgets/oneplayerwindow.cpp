/*
 * Builds the one-player window around a OnePlayerRules. Each widget is bound to the ControlState
 * field of the same name, so the rules change state and the widgets follow. Button clicks, theme
 * commands and song commands call the rules' methods directly. The constructor builds menus, then
 * controls, then hooks up the event followers, and calls the rules' load step last, after
 * everything exists.
 */
#include "oneplayerwindow.h"

#include "accessibility.h"
#include "tablefollowers.h"
#include "cardtableview.h"
#include "cardvalue.h"
#include "fonts.h"
#include "moneytext.h"
#include "pictures.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

OnePlayerWindow::OnePlayerWindow(RandomSource &random, MessageService &messages, Jukebox &jukebox,
                                 QWidget *parent)
    : ui::Frame(QStringLiteral("frmtw"), QStringLiteral("KOV's 21!"), ui::Border::FixedSingle,
                10710, 8220, QColor(0, 128, 0)),
      m_rules(random, messages, jukebox)
{
    // Qt's one-argument setParent() drops the window type, so the current flags are passed to keep
    // the frame a window of its own.
    if (parent)
        setParent(parent, windowFlags());
    setWindowIcon(pictures::icon(QStringLiteral("kovicon")));
    buildMenus();
    buildControls();
    ui::followTable(client(), m_rules.events, messages, cards::drawnAnnouncement);
    finishFrame();
    placeAt(1845, 1710);
    // Last, so its stopping of the song players happens once the window is fully built.
    m_rules.load();
}

void OnePlayerWindow::buildMenus()
{
    using ui::command;
    using ui::menu;
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("frmtw_menubar"));

    QMenu *file = menu(bar, QStringLiteral("mnufile"), QStringLiteral("&File"));
    QMenu *mg = menu(file, QStringLiteral("mnumg"), QStringLiteral("Mini-Game"));
    mnuslots = command(mg, QStringLiteral("mnuslots"), QStringLiteral("Lucky Slots!"));
    mnuexit = command(file, QStringLiteral("mnuexit"), QStringLiteral("Exit"));

    QMenu *options = menu(bar, QStringLiteral("mnuoptions"), QStringLiteral("&Options"));
    mnu2playrs = command(options, QStringLiteral("mnu2playrs"), QStringLiteral("2 Players!"));

    QMenu *help = menu(bar, QStringLiteral("mnuHelp"), QStringLiteral("Help"));
    mnuinfo = command(help, QStringLiteral("mnuinfo"), QStringLiteral("Information"));
    mnuabout = command(help, QStringLiteral("mnuabout"), QStringLiteral("About KOV's 21"));

    // A doubled ampersand shows as one: the entry reads Red & Black.
    QMenu *themes = menu(bar, QStringLiteral("mnuthemes"), QStringLiteral("Themes"));
    connect(command(themes, QStringLiteral("mnustandrd"), QStringLiteral("Standard")),
            &QAction::triggered, &m_rules, &OnePlayerRules::standardTheme);
    // Each theme command calls the rules directly; the bound widgets then pick up the new colours
    // and visibility.
    connect(command(themes, QStringLiteral("mnurb"), QStringLiteral("Red && Black")),
            &QAction::triggered, &m_rules, &OnePlayerRules::redBlackTheme);
    connect(command(themes, QStringLiteral("mnumc"), QStringLiteral("Multi-Coloured")),
            &QAction::triggered, &m_rules, &OnePlayerRules::multiColouredTheme);

    QMenu *songs = menu(bar, QStringLiteral("mnusongs"), QStringLiteral("MIDI Songs"));
    // Pairs each song command's object name with the player it starts; the entry text comes from
    // songTitle(), so the menu and the song label agree.
    const std::pair<QString, QString> songCommands[] = {
        {QStringLiteral("kovssong"), QStringLiteral("song1")},
        {QStringLiteral("mnuhmmt"), QStringLiteral("songhmmt")},
        {QStringLiteral("mnuls"), QStringLiteral("songls")},
        {QStringLiteral("mnuro"), QStringLiteral("songro")},
    };
    for (const auto &[name, player] : songCommands) {
        connect(command(songs, name, OnePlayerRules::songTitle(player)), &QAction::triggered,
                &m_rules, [this, player = player] { m_rules.songChosen(player); });
    }
    connect(command(songs, QStringLiteral("mnustop"), QStringLiteral("Stop Music")),
            &QAction::triggered, &m_rules, &OnePlayerRules::stopMusic);
}

void OnePlayerWindow::buildControls()
{
    QWidget *w = client();
    OnePlayerRules &r = m_rules;
    ui::bind(w, r.frmtw);

    // Deck piles first, so the cards and the boxes lie above them. Within a
    // pile, `deck` lies on top.
    struct Pile
    {
        ControlState *states[3];
        QString asset;
    };
    const Pile piles[] = {
        {{&r.deck3, &r.deck2, &r.deck}, QStringLiteral("deckback")},
        {{&r.deck4, &r.deck5, &r.deck6}, QStringLiteral("deckbackrb")},
        {{&r.deck7, &r.deck8, &r.deck9}, QStringLiteral("deckbackmc")},
    };
    for (const Pile &pile : piles) {
        for (int i = 0; i < 3; ++i) {
            ControlState *s = pile.states[i];
            // The three cards of a pile are offset by 120 each. Example: i = 2 puts the card at
            // 8040, so later cards peek out to the right.
            QLabel *p = ui::picture(w, s->objectName(), pile.asset, {7800 + 120 * i, 3480, 1095, 1455},
                                    false, QStringLiteral("The Deck"), QStringLiteral("The Deck..."));
            ui::bind(p, *s);
        }
    }

    // Created after the piles, so the cards and total boxes stack above them.
    m_tableView = new CardTableView(w, r.table,
                                    {2040, 4920, {7920, 2160, 495, 375}, {7920, 5160, 495, 375}},
                                    {QStringLiteral("KOV's total"), QStringLiteral("Your total")});

    const QFont sans24 = gameFont(QStringLiteral("MS Sans Serif"), 24);

    QPushButton *cmdStart = ui::button(w, QStringLiteral("cmdStart"), r.cmdStart.text(),
                                       {9000, 720, 1095, 495}, QStringLiteral("Start the Game!"));
    QPushButton *cmdHit = ui::button(w, QStringLiteral("cmdHit"), r.cmdHit.text(),
                                     {9240, 4800, 615, 495}, QStringLiteral("Click to Hit"));
    QPushButton *cmdStand = ui::button(w, QStringLiteral("cmdStand"), r.cmdStand.text(),
                                       {9240, 5400, 615, 495}, QStringLiteral("Click to Stand"));
    QPushButton *cmdClear = ui::button(w, QStringLiteral("cmdClear"), r.cmdClear.text(),
                                       {9240, 6000, 615, 495}, QStringLiteral("Clear the Table"));
    for (QPushButton *b : {cmdStart, cmdHit, cmdClear})
        b->setCursor(Qt::CrossCursor);
    cmdStand->setCursor(pictures::cursor(QStringLiteral("kovicon")));
    // Binding makes each button's enabled state follow the rules, so Hit, Stand and Clear start as
    // the rules' fields set them.
    ui::bind(cmdStart, r.cmdStart);
    ui::bind(cmdHit, r.cmdHit);
    ui::bind(cmdStand, r.cmdStand);
    ui::bind(cmdClear, r.cmdClear);
    // Clicks go straight to the rules' handlers; no game logic lives in the window.
    connect(cmdStart, &QPushButton::clicked, &r, &OnePlayerRules::startClicked);
    connect(cmdHit, &QPushButton::clicked, &r, &OnePlayerRules::hitClicked);
    connect(cmdStand, &QPushButton::clicked, &r, &OnePlayerRules::standClicked);
    connect(cmdClear, &QPushButton::clicked, &r, &OnePlayerRules::clearClicked);

    QLabel *cash = ui::label(w, QStringLiteral("cash"), QString(), {7800, 120, 1935, 735}, sans24,
                             Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Your CASH!"));
    // Kept to one line so a long balance does not wrap inside the fixed box.
    cash->setWordWrap(false);
    ui::bind(cash, r.cash);
    ui::nameWithValue(cash, r.cash, money::spokenCash);
    QLabel *dollarsign = ui::label(w, QStringLiteral("dollarsign"), QStringLiteral("$"),
                                   {7560, 120, 375, 495}, sans24, Qt::AlignLeft | Qt::AlignTop,
                                   QStringLiteral("Your CASH!"));
    ui::bind(dollarsign, r.dollarsign);
    ui::hideFromReader(dollarsign);

    QLabel *speech = ui::label(w, QStringLiteral("lblkovspeech"), QString(), {240, 1560, 5055, 495},
                               defaultFont(), Qt::AlignHCenter | Qt::AlignTop);
    speech->setAccessibleDescription(QStringLiteral("What the dealer says"));
    // Standard and Red & Black write the dealer's line in the desktop's
    // button-text colour, and it follows the desktop when its scheme changes.
    ui::bind(speech, r.lblkovspeech, QPalette::ButtonText);

    QLineEdit *txttime = ui::textBox(w, QStringLiteral("txttime"), {9960, 5520, 615, 285},
                                     QStringLiteral("Game Time"),
                                     QStringLiteral("Length of Game (in seconds)"));
    // An ordinary box: whatever is typed there goes with the next tick.
    ui::bind(txttime, r.txttime);
    ui::keepRewritesQuiet(txttime);

    ui::label(w, QStringLiteral("Label1"), QStringLiteral("Game Time"), {9960, 5040, 615, 495},
              gameFont(QStringLiteral("MS Sans Serif"), 8.25, true), Qt::AlignHCenter | Qt::AlignTop);
    ui::label(w, QStringLiteral("lblKOV"), QStringLiteral("Dealer: KOV"), {1320, 600, 855, 615},
              gameFont(QStringLiteral("MS Serif"), 9.75, true), Qt::AlignLeft | Qt::AlignTop,
              QStringLiteral("Your Dealer"));
    QLabel *title = ui::label(w, QStringLiteral("title"), QStringLiteral("KOV's 21!"),
                              {2880, 120, 3255, 495}, gameFont(QStringLiteral("Arial"), 20.25, true),
                              Qt::AlignHCenter | Qt::AlignTop);
    // The title stays black under every theme.
    ui::setForeground(title, Qt::black);

    const std::pair<ControlState *, QString> portraits[] = {
        {&r.kov, QStringLiteral("kov")}, {&r.kovrb, QStringLiteral("kovrb")}, {&r.kovmc, QStringLiteral("kovmc")}};
    // All three portraits share one place; applyTheme() leaves only one of them visible.
    for (const auto &[state, asset] : portraits) {
        QLabel *p = ui::picture(w, asset, asset, {2280, 600, 900, 945}, true,
                                QStringLiteral("King KOV"), QStringLiteral("King KOV"));
        ui::bind(p, *state);
    }

    QLabel *lblsong = ui::label(w, QStringLiteral("lblsong"), QString(), {120, 6720, 10095, 495},
                                gameFont(QStringLiteral("Arial"), 20.25, true),
                                Qt::AlignHCenter | Qt::AlignTop);
    lblsong->setAccessibleDescription(QStringLiteral("The song chosen"));
    // Black like the title, whatever the theme.
    ui::setForeground(lblsong, Qt::black);
    ui::bind(lblsong, r.lblsong);

    // Called last, once every control exists, so Tab walks them in reading order.
    ui::tabInReadingOrder(w);
}
