#pragma once

// The moments that several suites of the records test read their times from.

#include <QDateTime>
#include <QTimeZone>

inline QDateTime utc(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
}

inline QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// The start of the tag strips' day.
inline const QDateTime tenOClock = QDateTime(QDate(2024, 12, 14), QTime(10, 0), Qt::UTC);
