#pragma once

#include "audiovideosource.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>

// Installs the three listener callbacks on a source and records what they receive (from any
// thread).
class SourceRecorder
{
public:
    struct Metadata
    {
        long seconds;
        long micros;
        char kind;
        QByteArray text;
    };

    explicit SourceRecorder(AudioVideoSource &source);

    QStringList statuses() const;
    QList<QByteArray> icons() const;
    QList<Metadata> metadata() const;

private:
    mutable QMutex m_mutex;
    QStringList m_statuses;
    QList<QByteArray> m_icons;
    QList<Metadata> m_metadata;
};
