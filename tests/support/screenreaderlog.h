#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

// The screen reader's end of the program, for tests that run without one:
// switches the program's accessibility on, as a reader does when it comes,
// and records what would reach the reader. Make it before the windows, so it
// hears what the windows pass on to the reader and nothing they keep back.
class ScreenReaderLog
{
public:
    ScreenReaderLog();
    ~ScreenReaderLog();
    ScreenReaderLog(const ScreenReaderLog &) = delete;
    ScreenReaderLog &operator=(const ScreenReaderLog &) = delete;

    // The words of each notification shown, in order: what a reader says
    // unasked.
    QStringList announcements;
    // Every event, as "objectName: event type".
    QStringList events;

    QStringList takeAnnouncements();
    // What the objects of the last n announcements say now: a reader that gets
    // to an announcement late reads its words then.
    QStringList wordsNow(int n) const;
    // The events about the object of that name.
    QStringList eventsOf(const QString &objectName) const;

private:
    static void record(QAccessibleEvent *event);

    QList<QPointer<QObject>> m_announcers;
};
