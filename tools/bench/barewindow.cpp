// The yardstick of the bench: a bare Qt 6 window of the splash's size that,
// clicked, hands over to a second bare window of the table's size, as the
// game's splash does. Nothing else: no pictures, no timers, no sound.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {

class Splash : public QWidget
{
public:
    explicit Splash(QWidget *next) : m_next(next)
    {
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
        setWindowTitle(QStringLiteral("bare splash"));
        setFixedSize(312, 206);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        hide();
        m_next->show();
    }

private:
    QWidget *m_next;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget table;
    table.setWindowTitle(QStringLiteral("bare table"));
    table.setFixedSize(714, 566);
    Splash splash(&table);
    splash.show();
    return app.exec();
}
