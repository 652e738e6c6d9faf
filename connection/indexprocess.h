#pragma once

#include <QDateTime>

// One indexing process of a legacy server, as its process list shows it.
class IndexProcess
{
public:
    int pid = 0;
    int cameraId = 0;
    QDateTime from;
    QDateTime to;
    double progress = 0;

    bool isNull() const;
    // Same process and interval, whatever the progress.
    bool isSameJob(const IndexProcess &other) const;

    bool operator==(const IndexProcess &other) const;
    bool operator!=(const IndexProcess &other) const { return !(*this == other); }
};
