/*
 * Copies what a source reports through its callbacks into lists under a mutex, so a test can read
 * them from another thread; the callbacks capture this, so the recorder has to outlive their last
 * call.
 */
#include "sourcerecorder.h"

#include <QMutexLocker>

SourceRecorder::SourceRecorder(AudioVideoSource &source)
{
    source.setStatusCallback([this](const std::string &text) {
        QMutexLocker lock(&m_mutex);
        m_statuses << QString::fromStdString(text);
    });
    source.setIconCallback([this](const uint8_t *bytes, size_t length) {
        QMutexLocker lock(&m_mutex);
        // A null pointer is stored as an empty entry, so the call still shows in the count.
        m_icons << (bytes ? QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length))
                          : QByteArray());
    });
    source.setMetadataCallback([this](long s, long us, char kind, const std::string &text) {
        QMutexLocker lock(&m_mutex);
        m_metadata.append({s, us, kind, QByteArray::fromStdString(text)});
    });
}

QStringList SourceRecorder::statuses() const
{
    QMutexLocker lock(&m_mutex);
    return m_statuses;
}

QList<QByteArray> SourceRecorder::icons() const
{
    QMutexLocker lock(&m_mutex);
    return m_icons;
}

QList<SourceRecorder::Metadata> SourceRecorder::metadata() const
{
    QMutexLocker lock(&m_mutex);
    return m_metadata;
}
