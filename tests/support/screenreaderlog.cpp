#include "screenreaderlog.h"

#include <QMetaEnum>
#include <algorithm>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

ScreenReaderLog *g_log = nullptr;

} // namespace

ScreenReaderLog::ScreenReaderLog()
{
    g_log = this;
    // Without a reader on the bus Qt passes no event on at all.
    if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(true);
    QAccessible::installUpdateHandler(record);
}

ScreenReaderLog::~ScreenReaderLog()
{
    QAccessible::installUpdateHandler(nullptr);
    g_log = nullptr;
}

QStringList ScreenReaderLog::takeAnnouncements() { return std::exchange(announcements, {}); }

QStringList ScreenReaderLog::wordsNow(int n) const
{
    QStringList out;
    for (qsizetype i = std::max<qsizetype>(0, m_announcers.size() - n); i < m_announcers.size(); ++i) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_announcers[i]);
        out << (iface ? iface->text(QAccessible::Name) : QStringLiteral("(gone)"));
    }
    return out;
}

QStringList ScreenReaderLog::eventsOf(const QString &objectName) const
{
    QStringList out;
    for (const QString &e : events)
        if (e.startsWith(objectName + QStringLiteral(": ")))
            out << e;
    return out;
}

void ScreenReaderLog::record(QAccessibleEvent *event)
{
    if (!g_log)
        return;
    QObject *object = event->object();
    const QString type = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type()));
    g_log->events << QStringLiteral("%1: %2").arg(object ? object->objectName() : QStringLiteral("?"), type);
    if (event->type() == QAccessible::ObjectShow) {
        QAccessibleInterface *iface = event->accessibleInterface();
        if (iface && iface->role() == QAccessible::Notification) {
            g_log->announcements << iface->text(QAccessible::Name);
            g_log->m_announcers << object;
        }
    }
}
