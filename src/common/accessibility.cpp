#include "accessibility.h"

#include "announcer.h"
#include "controlstate.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QStringList>

#include <utility>

namespace ui {

namespace {

// One announcement: a child of the window without size or paint. Orca
// presents an object of the notification role whole the moment it is shown;
// changes of name or text elsewhere than at the focus it lets pass unsaid.
class Notice final : public QWidget
{
public:
    explicit Notice(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("announcement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 0, 0);
        hide();
    }

    QString words;
};

class NoticeAccessible final : public QAccessibleWidget
{
public:
    explicit NoticeAccessible(Notice *notice) : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Notice *>(widget())->words;
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *noticeFactory(const QString &, QObject *object)
{
    if (auto *notice = dynamic_cast<Notice *>(object))
        return new NoticeAccessible(notice);
    return nullptr;
}

// The announcements of one window, in the order said. A few notices take
// turns, each shown for one announcement with its own words, so a reader that
// gets round to an announcement late still finds that announcement's words.
class NoticeBoard final : public QObject
{
public:
    NoticeBoard(QWidget *client, Announcer &announcer) : QObject(client), m_client(client)
    {
        static const bool factoryInstalled = [] {
            QAccessible::installFactory(noticeFactory);
            return true;
        }();
        Q_UNUSED(factoryInstalled);
        connect(&announcer, &Announcer::said, this, &NoticeBoard::hold);
        client->window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            tellLater();
        return false;
    }

private:
    static constexpr int kNotices = 4;

    // What a window says in the background is its news when it comes to the
    // front: a hand goes no further without the player, so it is never much.
    void hold(const QString &text)
    {
        m_held << text;
        // Said from inside a handler that may be about to open a message box:
        // the box would cut the announcement off, so it goes when the handler
        // has let the event loop run, and the box is known.
        tellLater();
    }

    void tellLater() { QMetaObject::invokeMethod(this, &NoticeBoard::tell, Qt::QueuedConnection); }

    bool inFront() const
    {
        const QWidget *window = m_client->window();
        return window->isVisible() && window->isActiveWindow() && !QApplication::activeModalWidget();
    }

    void tell()
    {
        if (m_held.isEmpty() || !inFront())
            return;
        for (const QString &text : std::exchange(m_held, {})) {
            if (m_notices.size() < kNotices)
                m_notices << new Notice(m_client);
            Notice *notice = m_notices[m_next];
            m_next = (m_next + 1) % kNotices;
            notice->hide();
            notice->words = text;
            notice->show();
        }
    }

    QWidget *m_client;
    QStringList m_held;
    QList<Notice *> m_notices;
    int m_next = 0;
};

// The quiet box being rewritten by the program at this moment, if any.
QWidget *g_rewriting = nullptr;
QAccessible::UpdateHandler g_nextHandler = nullptr;

void quietFilter(QAccessibleEvent *event)
{
    if (g_rewriting && event->object() == g_rewriting)
        return;
    if (g_nextHandler) {
        g_nextHandler(event);
        return;
    }
    // Nothing else listens in the program: the platform's own bridge to the
    // screen reader takes the event, as it would without this filter.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(quietFilter);
}

const char *const kQuietRewrites = "quietRewrites";

} // namespace

void announce(QWidget *client, Announcer &announcer) { new NoticeBoard(client, announcer); }

void keepRewritesQuiet(QLineEdit *box)
{
    box->setProperty(kQuietRewrites, true);
    // Put in front of whatever handler there is now (a test's recorder, say),
    // once: the filter passes everything else on to it.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(quietFilter);
    if (previous != quietFilter)
        g_nextHandler = previous;
}

QuietRewrite::QuietRewrite(QWidget *widget) : m_previous(g_rewriting)
{
    if (widget->property(kQuietRewrites).toBool())
        g_rewriting = widget;
}

QuietRewrite::~QuietRewrite() { g_rewriting = m_previous; }

void nameWithValue(QWidget *widget, ControlState &state,
                   std::function<QString(const QString &text)> name)
{
    auto rename = [widget, &state, name = std::move(name)] {
        widget->setAccessibleName(name(state.text()));
    };
    rename();
    QObject::connect(&state, &ControlState::changed, widget, rename);
}

} // namespace ui
