#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// A disk of a server that can receive a copy of an export.
class OmDisk
{
public:
    // A member of another JSON type reads as empty text or 0.
    static OmDisk fromJson(const QJsonObject &object);

    QString id;
    QString name;
    QString fstype;
    qint64 totalSpace = 0;
};

using OmDiskList = QList<OmDisk>;
