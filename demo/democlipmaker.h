#pragma once

#include "democlip.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QProcess;

// Makes the clips of the demo cameras with the ffmpeg tool, a few at a time, into a media
// folder (a clip already there is reused), and loads them.
class DemoClipMaker : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString key;    // file name without extension
        QString title;  // burnt into the picture
        QString source; // an ffmpeg test source with its options, and filters after a comma
        bool still = false; // one PNG picture instead of a clip
    };

    explicit DemoClipMaker(const QString &mediaDir, QObject *parent = nullptr);

    void make(const QList<Request> &requests);
    // A text between single quotes for ffmpeg's drawtext, and the drawtext filter that shows
    // it boxed at `position` ("x=...:y=...").
    static QString quoted(QString text);
    static QString label(const QString &text, const QString &position, int size);
    // The ffmpeg options of the cameras' H.264 elementary streams.
    static QStringList encoding();
    DemoClip clip(const QString &key) const { return m_clips.value(key); }
    QByteArray still(const QString &key) const { return m_stills.value(key); }

signals:
    // Every clip is loaded, or `error` says which one failed and why.
    void finished(const QString &error);

private:
    static constexpr int Parallel = 3;

    void startNext();
    void onProcessFinished(QProcess *process, const Request &request);
    bool load(const Request &request);
    QString pathOf(const Request &request) const;
    QString partPathOf(const Request &request) const;
    static QStringList arguments(const Request &request, const QString &path);

    QString m_mediaDir;
    QList<Request> m_waiting;
    int m_running = 0;
    bool m_done = false;
    QString m_error;
    QHash<QString, DemoClip> m_clips;
    QHash<QString, QByteArray> m_stills;
};
