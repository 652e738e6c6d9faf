#pragma once

#include "model/exports/omvideo.h"

#include <QElapsedTimer>
#include <QObject>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>

class QInputDialog;
class QNetworkReply;
class QUrlQuery;

// Copies a generated export from the server into a folder: one file, or the files of a split
// export one after the other. Each file reserves a free name when its first bytes arrive and is
// written beside it, so that a file gets its name only once complete and two downloads of one
// name never end in one file. Reports progress with the remaining time, lets the operator
// rename the result, and packs it into a password-protected zip archive when a password is
// set. A cancelled or failed download leaves no file of the export behind; finished() means
// every file is safely on disk. One download at a time.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    // Asks the operator for a name: title, label and the proposed text; ok tells whether the
    // operator accepted.
    using NamePrompt = std::function<QString(const QString &title, const QString &label,
                                             const QString &text, bool *ok)>;

    // The progress over the whole export, with the remaining time, from a file's own figures.
    struct Estimate
    {
        bool valid = false;
        QTime remaining;
        qint64 received = 0;
        qint64 total = 0;
    };

    explicit DownloadManager(QObject *parent = nullptr);
    ~DownloadManager() override;

    // False while a download runs, the refresh of a split export included.
    bool download(const OmVideo &video, const QString &targetDir);
    void cancel();
    bool isBusy() const { return m_phase != Idle; }

    // Every file of a split export is taken to be as large as the current one; a remaining
    // time of a day or more shows as 23:59:59.999.
    static Estimate estimate(qint64 elapsedMs, qint64 received, qint64 total, int fileIndex,
                             int fileCount);
    // The prompt every manager uses; by default a text input dialog.
    static void setNamePrompt(const NamePrompt &prompt);
    // The default prompt's dialog, wide enough for its title and for the whole proposed name.
    static std::unique_ptr<QInputDialog> nameDialog(const QString &title, const QString &label,
                                                    const QString &text);

    // When not empty, the result is packed into a zip archive protected by it. Kept in memory
    // only, and cleared once the archive is written.
    QString zipPassword;

signals:
    void error(QString message);
    void progress(QTime remainingTime, qlonglong bytesReceived, qlonglong bytesTotal);
    void cancelled();
    void finished();

public slots:
    void onReadyRead();
    void onProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onFinished();

private:
    enum Phase { Idle, Refreshing, Transferring, Finishing };

    void downloadNextFile();
    bool openDestination(const QString &name, QString *error);
    void sendRequest(const QString &fileName);
    // Ends the download with the message: the partial file and the saved ones are removed.
    void fail(const QString &message);
    void failLater(const QString &message);
    void releaseReply();
    void discardPartial();
    void removeDownloadedFiles();
    void finishSingle(const QString &saved);
    void finishMultiple(const QString &saved);
    // Packs the saved files; on failure they are kept and the reason is reported.
    bool packInto(const QStringList &files, const QString &archivePath);
    void becomeIdle();
    QString failureText() const;
    QStringList files() const;

    QNetworkReply *reply = nullptr;
    QByteArray buffer;
    // The bytes of the file being downloaded, beside its reserved name until it is complete.
    QFile saveFile;
    QString m_reserved;
    QElapsedTimer elapsed;
    QString targetDir;
    OmVideo video;
    int fileIndex = 0;
    QStringList downloadedFiles;

    Phase m_phase = Idle;
    // Stamps each download, so that a refresh answer of an earlier one is dropped.
    quint64 m_job = 0;
    // Why this manager stopped the transfer itself (a file it could not create or write).
    QString m_failure;
    qint64 m_written = 0;
};
