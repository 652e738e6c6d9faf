#pragma once

#include "model/omcamera.h"
#include "model/omcameraref.h"

#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QStandardItem>

class Context;

// One cell of an alarm row. Every cell carries the alarm's time, server and camera so that a drag
// from any column gives the same camera reference; the alarm's data roles live on column 0 only.
class EventListItem : public QObject, public QStandardItem
{
    Q_OBJECT

public:
    enum Role {
        MimeTypeRole = Qt::UserRole + 1,
        MimeDataRole = Qt::UserRole + 2,
        CameraIdRole = Qt::UserRole + 3,
        TimeRole = Qt::UserRole + 4,
        NodeIdRole = Qt::UserRole + 5,
        TypeRole = Qt::UserRole + 6,
        EventIdRole = Qt::UserRole + 7
    };
    static constexpr int ItemType = QStandardItem::UserType + 3;

    EventListItem(const QString &text, const QDateTime &alarmTime,
                  const QSharedPointer<Context> &context, const OmCameraRef &cameraRef);

    QVariant data(int role = Qt::UserRole + 1) const override;
    int type() const override { return ItemType; }

    QDateTime alarmTime() const { return m_alarmTime; }
    OmCameraRef cameraRef() const { return m_cameraRef; }
    // The alarm's camera in the collection of the node that reported it; a default camera once
    // that node or the server's connection is gone. Meaningful on the item of column 0.
    OmCamera camera() const;

private:
    const QDateTime m_alarmTime;
    const QSharedPointer<Context> m_context;
    const OmCameraRef m_cameraRef;
};
