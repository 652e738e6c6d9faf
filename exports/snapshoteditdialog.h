#pragma once

#include "model/omsnapshot.h"

#include <QDateTime>
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QSharedPointer>

class Context;
class OmCameraRef;
class OmSnapshots;
class QLabel;
class QTextEdit;

// A snapshot the camera's server has just taken: its picture, and the comment the operator
// types, stored on the server when the dialog is accepted.
class SnapshotEditDialog : public QDialog
{
    Q_OBJECT

public:
    // Has the server node of the camera take a snapshot at that time (a null time leaves it to
    // the server, as for live video) and, once it is made, runs the dialog. Returns at once;
    // nothing happens when the server offers no snapshots.
    static void create(const QSharedPointer<Context> &context, const OmCameraRef &camera,
                       const QDateTime &time, QWidget *parent);
    static void create(const QSharedPointer<Context> &context, const OmCameraRef &camera,
                       QWidget *parent);
    // Makes the snapshot entry of the video cells open this dialog at the cell's moment.
    static void registerForViewerCells();

    explicit SnapshotEditDialog(const OmSnapshot &snapshot, QWidget *parent = nullptr);

    // The snapshot with the typed comment.
    OmSnapshot snapshot() const;
    bool isImageShown() const { return !image.isNull(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void setSnapshot(const OmSnapshot &snapshot);
    void showSnapshot();
    void updateImage();

    static void onCreated(const QPointer<OmSnapshots> &snapshots, const QPointer<QWidget> &parent,
                          const OmSnapshot &created, const QString &error);
    static void sendUpdate(const QPointer<OmSnapshots> &snapshots, const QPointer<QWidget> &parent,
                           const OmSnapshot &snapshot);

    OmSnapshot m_snapshot;
    // The snapshot's connection, which may go while the dialog is open.
    QPointer<OmConnection> m_connection;
    QPixmap image;
    QLabel *imageLabel = nullptr;
    QTextEdit *commentEdit = nullptr;
};
