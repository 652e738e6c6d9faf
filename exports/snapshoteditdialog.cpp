/*
 * Creates a snapshot on the server of a camera, then lets the operator add a comment and sends it
 * as an update. create() finds the service and makes the request, onCreated() takes the answer and
 * runs the dialog, and sendUpdate() stores the comment. The dialog fetches its picture meanwhile,
 * with updateImage() choosing between the animation and the picture. Answers come later than the
 * calls, so the service, the parent widget and the connection are held in guarded pointers that
 * turn null when their object goes.
 */
#include "exports/snapshoteditdialog.h"

#include "cells/viewercell.h"
#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/utils.h"
#include "exports/loadinganimation.h"
#include "exports/windowsettings.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/omsnapshots.h"
#include "session/context.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// Gives the viewer cells a function that opens this editor. It captures nothing, so it keeps no
// object alive and can stay registered.
void SnapshotEditDialog::registerForViewerCells()
{
    ViewerCell::setSnapshotEditor(
        [](const QSharedPointer<Context> &context, const OmCameraRef &camera, const QDateTime &moment, QWidget *parent) {
            create(context, camera, moment, parent);
        });
}

void SnapshotEditDialog::create(const QSharedPointer<Context> &context, const OmCameraRef &camera,
                                QWidget *parent)
{
    // A null time: no moment is chosen on this side.
    create(context, camera, QDateTime(), parent);
}

void SnapshotEditDialog::create(const QSharedPointer<Context> &context, const OmCameraRef &camera,
                                const QDateTime &time, QWidget *parent)
{
    OmConnection *connection = context ? context->connection() : nullptr;
    // The camera's node id picks the cluster member that gets the request. If the context, the
    // connection, the node or its snapshot service is missing, nothing is created and no message
    // appears.
    OmConnection *node = connection ? connection->nodeConnection(camera.nodeId()) : nullptr;
    OmSnapshots *snapshots = node ? node->snapshots() : nullptr;
    if (!snapshots)
        return;
    OmSnapshot snapshot(node);
    snapshot.setCameraId(camera.cameraId());
    snapshot.setTime(time);
    // Either may be gone when the server answers.
    const QPointer<OmSnapshots> service = snapshots;
    const QPointer<QWidget> owner = parent;
    snapshots->create(snapshot, [service, owner](const OmSnapshot &created, const QString &error) {
        onCreated(service, owner, created, error);
    });
}

void SnapshotEditDialog::onCreated(const QPointer<OmSnapshots> &snapshots,
                                   const QPointer<QWidget> &parent, const OmSnapshot &created,
                                   const QString &error)
{
    if (!error.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, tr("Error"),
                        tr("faild to create snapshot (Request timeout). Retry again."),
                        QMessageBox::Ok, parent.data());
        // The message itself is the same for every failure; the reason received goes under the
        // details.
        box.setDetailedText(error);
        box.exec();
        return;
    }
    // The snapshot already exists on the server at this point, so closing the dialog without Ok
    // leaves it there without the typed comment. exec() runs an event loop, during which the
    // service or the parent can go away; sendUpdate() therefore tests the service again.
    SnapshotEditDialog dialog(created);
    if (dialog.exec() != QDialog::Accepted)
        return;
    sendUpdate(snapshots, parent, dialog.snapshot());
}

void SnapshotEditDialog::sendUpdate(const QPointer<OmSnapshots> &snapshots,
                                    const QPointer<QWidget> &parent, const OmSnapshot &snapshot)
{
    if (!snapshots)
        return;
    const QPointer<OmSnapshots> service = snapshots;
    // The callback keeps its own copies of the guarded pointers and of the snapshot, since the
    // referenced arguments may be gone when the answer comes.
    snapshots->update(snapshot, [service, parent, snapshot](const OmSnapshot &sent,
                                                           const QString &error) {
        if (error.isEmpty())
            return;
        qDebug("snapshot %d update error: %s", sent.id(), error.toLocal8Bit().constData());
        // The typed comment would be lost without a word.
        const int answer = QMessageBox::warning(
            parent.data(), tr("Error"),
            tr("The comment of the snapshot could not be saved: %1").arg(error),
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry);
        // Sends the same snapshot with the typed comment again. Every new failure asks again,
        // until an update succeeds, the operator cancels or the service is gone.
        if (answer == QMessageBox::Retry)
            sendUpdate(service, parent, snapshot);
    });
}

SnapshotEditDialog::SnapshotEditDialog(const OmSnapshot &snapshot, QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    setSnapshot(snapshot);
}

OmSnapshot SnapshotEditDialog::snapshot() const
{
    OmSnapshot copy = m_snapshot;
    // Set from the guarded pointer, so the copy carries null instead of a dangling pointer if the
    // connection went away while the dialog was open.
    copy.setConnection(m_connection.data());
    copy.setComment(commentEdit->toPlainText());
    return copy;
}

void SnapshotEditDialog::setupUi()
{
    imageLabel = new QLabel(this);
    imageLabel->setObjectName(QStringLiteral("image"));
    // Ignoring the size hint keeps the picture from driving the layout: the label would otherwise
    // ask for the size of its last pixmap and the dialog could not be made smaller.
    imageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    commentEdit = new QTextEdit(this);
    commentEdit->setObjectName(QStringLiteral("comment"));
    commentEdit->setPlaceholderText(
        QCoreApplication::translate("SnapshotEditDialogPrivate", "Enter your comment here..."));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QObject::tr("Ok"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(imageLabel, 2);
    layout->addWidget(commentEdit, 1);
    layout->addWidget(buttons, 0);
    resize(550, 550);
    for (QWidget *widget : std::initializer_list<QWidget *>{imageLabel, commentEdit, ok})
        Utils::setScaledFont(widget, 11);
}

void SnapshotEditDialog::setSnapshot(const OmSnapshot &snapshot)
{
    m_snapshot = snapshot;
    m_connection = snapshot.connection();
    // Drops the previous picture, so that the animation plays until the new one arrives.
    image = QPixmap();
    showSnapshot();
}

void SnapshotEditDialog::showSnapshot()
{
    if (m_snapshot.isValid() && m_connection) {
        const QUrl url = m_snapshot.imageUrl();
        // The query authenticates the link: it stays out of the log.
        qDebug("snapshot picture %s", qPrintable(url.toString(QUrl::RemoveQuery)));
        // Without a reply object no picture will come, yet the title and the comment are still
        // filled in below.
        if (QNetworkReply *reply = m_connection->get(url)) {
            ServerReply::whenFinished(reply, this, [this](const ServerReply::Answer &answer) {
                // An error page is no picture: the animation stays.
                if (answer.ok())
                    image = QPixmap::fromImage(QImage::fromData(answer.body));
                // A body that cannot be read as a picture gives a null pixmap, which keeps the
                // animation just as a failed answer does.
                updateImage();
            });
        }
        setWindowTitle(QStringLiteral("%1 - %2").arg(
            m_snapshot.localTime().toString(WindowSettings::dateFormat() + QStringLiteral(" hh:mm")),
            m_snapshot.camera().name()));
        commentEdit->setPlainText(m_snapshot.comment());
    } else {
        imageLabel->clear();
        commentEdit->clear();
    }
    // Runs without waiting for the answer; with the picture still null this starts the animation.
    updateImage();
}

void SnapshotEditDialog::updateImage()
{
    if (image.isNull()) {
        LoadingAnimation::play(imageLabel);
        return;
    }
    LoadingAnimation::stop(imageLabel);
    // Scaled each time from the full picture, so repeated resizing does not add up losses. It
    // fills the label exactly: 1920 x 1080 in a label of 500 x 300 becomes 500 x 300, slightly
    // stretched in height.
    imageLabel->setPixmap(
        image.scaled(imageLabel->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void SnapshotEditDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The pixmap has the label's size of the moment it was set, so each resize has to scale it
    // anew.
    updateImage();
}
