#pragma once

#include <QStringList>

// Collects the Qt debug messages written while it lives (the viewer library logs through them).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    int count(const QString &fragment) const;
    // The messages that hold the fragment and came in that category.
    int count(const QString &fragment, const QString &category) const;
    void clear();
};
