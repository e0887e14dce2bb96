#pragma once

#include <QObject>
#include <functional>

class AboutWindow;
class CardValuesWindow;
class InfoWindow;
class Jukebox;
class MessageService;
class OnePlayerWindow;
class RandomSource;
class ReactiveTimer;
class SlotsWindow;
class SplashWindow;
class TwoPlayerWindow;
class QWidget;

// The program's eight windows and every command that moves between them.
// Each window is made the first time it is shown or addressed and then lives
// for the whole run: switching only shows, hides, enables and disables.
class WindowSet : public QObject
{
    Q_OBJECT
public:
    WindowSet(RandomSource &random, MessageService &messages, Jukebox &jukebox,
              std::function<void()> beep, QObject *parent = nullptr);
    ~WindowSet() override;

    void startUp();

    SplashWindow *frmsplash();
    OnePlayerWindow *frmtw();
    TwoPlayerWindow *frmtw2players();
    SlotsWindow *frmluckyslots();
    SlotsWindow *frmluckyslots2();
    InfoWindow *frminfo();
    CardValuesWindow *frmcv();
    AboutWindow *frm2();

    // Whether a window has been made yet, by its name ("frmtw", "frmcv", ...).
    bool exists(const QString &name) const;

    // The guards that keep the one-player window out of sight while the
    // window that started them is in front (`tmrfrmcheck` of each window).
    ReactiveTimer *slotsGuard();
    ReactiveTimer *twoPlayerGuard();

    void splashTick();
    void splashClicked();

    void twLuckySlots();
    void twTwoPlayers();
    void twInformation();
    void twAbout();
    void tw2LuckySlots();
    void tw2OnePlayer();
    void tw2Information();
    void tw2About();
    void slotsReturn();
    void slots2Return();
    void infoOnePlayer();
    void infoTwoPlayer();
    void infoCardValues();
    void cvOnePlayer();
    void cvTwoPlayer();
    void cvGameInformation();
    void aboutOk();
    void exitProgram();

signals:
    void exitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void guardTick();
    // A help window's close box leads back to the game it was opened from.
    void helpClosed(bool fromCardValues);

    RandomSource &m_random;
    MessageService &m_messages;
    Jukebox &m_jukebox;
    std::function<void()> m_beep;

    SplashWindow *m_splash = nullptr;
    OnePlayerWindow *m_tw = nullptr;
    TwoPlayerWindow *m_tw2 = nullptr;
    SlotsWindow *m_slots = nullptr;
    SlotsWindow *m_slots2 = nullptr;
    InfoWindow *m_info = nullptr;
    CardValuesWindow *m_cv = nullptr;
    AboutWindow *m_about = nullptr;
    ReactiveTimer *m_slotsGuard = nullptr;
    ReactiveTimer *m_twoPlayerGuard = nullptr;
    QWidget *m_helpOrigin = nullptr;
};
