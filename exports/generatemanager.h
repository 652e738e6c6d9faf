#pragma once

#include "model/exports/omvideo.h"

#include <QObject>
#include <QString>
#include <QTimer>

// Has the server turn one recorded interval into an export and follows it until the file is
// ready: the creation (and the protection of the interval when the job asks for it), then one
// poll every 500 ms after the previous answer, so that at most one request is in flight. An
// export the server already has is followed, never created again. One job at a time.
class GenerateManager : public QObject
{
    Q_OBJECT

public:
    explicit GenerateManager(QObject *parent = nullptr);

    // False, sending nothing, while a job runs or when the server offers no exports.
    bool generate(const OmVideo &video);
    // Deletes the export on the server; an export still being created is deleted once the
    // server has answered its creation, and one that existed before is only no longer followed.
    void cancel();
    bool isBusy() const { return !video.isNull(); }

signals:
    void error(QString message);
    void progress(int p100);
    void cancelled();
    void finished(OmVideo video);
    // The interval could not be protected; the generation goes on.
    void protectionFailed(QString message);

public slots:
    void onCreated(OmVideo item, QString error);
    void onProtected(OmVideo item, QString error);
    void onProgress();

private:
    void becomeIdle();
    // The server has answered the creation of a job cancelled meanwhile: its export goes too.
    void removeAbandoned(const OmVideo &created, const QString &error, quint64 job);
    void removeExport(const OmVideo &created, quint64 job);

    OmVideo video;
    QTimer timer;
    // Stamps each job, so that answers about an earlier one are told apart.
    quint64 m_job = 0;
    // The job is an export the server had before: cancelling stops following it, no more.
    bool m_followed = false;
};
