#pragma once

#include "model/exports/omvideo.h"

#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>

class DownloadManager;
class GenerateManager;
class QLabel;
class QProgressBar;
class QStateMachine;
class QToolButton;
class QUrl;

// One job of the Downloads window: its camera, track and interval, a status line, a progress
// bar and a single button, driven by a state machine through generation on the server, the
// download, and the archiving of the server's copy once the files are safely on disk.
class DownloadWindowItem : public QWidget
{
    Q_OBJECT

public:
    // Opens the folder; false when the desktop has no application for it.
    using FolderOpener = std::function<bool(const QUrl &folder)>;

    DownloadWindowItem(const OmVideo &video, const QString &targetDir, QWidget *parent = nullptr);

    OmVideo video() const { return m_video; }
    QString targetDir() const { return m_targetDir; }
    GenerateManager *generateManager() const { return m_generateManager; }
    DownloadManager *downloadManager() const { return m_downloadManager; }
    bool archiveAfterDownload() const { return m_archiveAfterDownload; }
    void setArchiveAfterDownload(bool archive) { m_archiveAfterDownload = archive; }

    // "1 hour(s) 5 minute(s)", "45 second(s)": the remaining time of a download.
    static QString remainingText(const QTime &remaining);
    // Replaces the desktop's handler that opens a finished download's folder.
    static void setFolderOpener(const FolderOpener &opener);

signals:
    void generated();
    void downloaded();

public slots:
    void onDownloadFinished();

private:
    void setupUi();
    void setupStateMachine();
    void connectManagers();
    void showFinishedSize();
    void onDownloadProgress(const QTime &remaining, qlonglong received, qlonglong total);

    OmVideo m_video;
    QString m_targetDir;
    GenerateManager *m_generateManager = nullptr;
    DownloadManager *m_downloadManager = nullptr;
    QLabel *statusLabel = nullptr;
    // A protection that failed stays in view: the operator must not believe it is in place.
    QLabel *protectionLabel = nullptr;
    QToolButton *button = nullptr;
    QProgressBar *progressBar = nullptr;
    QStateMachine *m_machine = nullptr;
    bool m_archiveAfterDownload = true;
};
