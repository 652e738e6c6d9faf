#pragma once

#include "model/omsnapshot.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class OnHoverButton;
class QCheckBox;
class QFile;
class QLabel;
class QMouseEvent;
class QUrl;

// One snapshot of the snapshots window: thumbnail (enlarged while hovered), camera, time and
// comment, with playback at the snapshot's time in a new window, its report downloaded into a
// folder or opened, a check mark for the window's download, and a drag onto a cell.
class SnapshotsWindowItem : public QWidget
{
    Q_OBJECT

public:
    // How copying the report into a folder ended; Pending while it is still being fetched.
    enum ReportCopy { Copied, Skipped, Failed, Pending };
    Q_ENUM(ReportCopy)

    SnapshotsWindowItem(const OmSnapshot &snapshot, QWidget *parent = nullptr);
    ~SnapshotsWindowItem() override;

    OmSnapshot snapshot() const { return m_snapshot; }
    bool isChecked() const;
    void setChecked(bool checked);
    // The comment holds the text, ignoring case.
    bool matches(const QString &text) const;
    QString labelText() const;
    bool isImageShown() const { return !image.isNull(); }

    // Copies the report into the folder under its own name, never over an existing file. When
    // it must be fetched first, started is set and the outcome comes with reportSaved().
    ReportCopy saveReportTo(const QString &folder, bool *started);
    // Fetches the report into the private temporary folder, once; downloaded() tells the end.
    void fetchReport();
    // The report's temporary copy, empty until it has been fetched.
    QString reportPath() const;
    // Why the last fetch failed, empty after a good one.
    QString reportError() const { return m_reportError; }
    // The file name the report has in a folder: server, camera, time and the server's name.
    QString reportFileName() const;

    // Opens a fetched report; false when the desktop has no application for it.
    using ReportOpener = std::function<bool(const QUrl &report)>;
    // Replaces the desktop's handler that opens the reports.
    static void setReportOpener(const ReportOpener &opener);

signals:
    // The report's fetch ended, well or not.
    void downloaded();
    void reportSaved(SnapshotsWindowItem::ReportCopy result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    enum ReportState { NotFetched, Fetching, Fetched, FetchFailed };

    void setupUi();
    void updateImage();
    void fetchImage();
    void handleMouseMove(QMouseEvent *event, QLabel *label);
    void downloadReport();
    void showReport();
    void openReport();
    void openRecording();
    void endFetch(const QString &error);
    ReportCopy copyReportTo(const QString &folder) const;
    // The snapshot's connection is still there.
    bool hasConnection() const { return !m_connection.isNull(); }

    OmSnapshot m_snapshot;
    QPointer<OmConnection> m_connection;
    QPixmap image;
    QFile *reportFile = nullptr;
    ReportState m_reportState = NotFetched;
    QString m_reportError;
    QLabel *textLabel = nullptr;
    OnHoverButton *imageLabel = nullptr;
    QCheckBox *checkBox = nullptr;
    QPoint pressPos;
};
