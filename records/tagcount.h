#pragma once

#include <QDateTime>
#include <QMap>

// The number of alarms (key 1) and snapshots (key 2) of one period of a long interval.
class TagCount
{
public:
    bool hasCounts() const;

    QMap<int, int> counts;
    QDateTime from;
    QDateTime to;
};
