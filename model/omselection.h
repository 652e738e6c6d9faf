#pragma once

#include "model/omcameraref.h"
#include "model/omdeviceref.h"
#include "model/omgroupref.h"
#include "model/ommapref.h"
#include "model/omscreenref.h"
#include "profiles/entries/omregexp.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

class OmSelectionFolder;

// The contents of a folder or sub-folder, each list in the order its items came.
class OmSelectionItems
{
public:
    bool operator==(const OmSelectionItems &other) const;
    bool operator!=(const OmSelectionItems &other) const { return !(*this == other); }

    QList<OmCameraRef> cameras;
    QList<OmGroupRef> groups;
    QList<OmDeviceRef> devices;
    QList<OmMapRef> maps;
    QList<OmScreenRef> screens;
    QList<OmSelectionFolder> folders;
};

// A sub-folder at any depth: no identifier, time or rule of its own.
class OmSelectionFolder
{
public:
    OmSelectionFolder(const QString &name = QString(), qint32 weight = 0)
        : weight(weight), name(name)
    {
    }

    bool operator==(const OmSelectionFolder &other) const;
    bool operator!=(const OmSelectionFolder &other) const { return !(*this == other); }

    qint32 weight = 0;
    QString name;
    OmSelectionItems items;
};

// A folder of a server's list. The server's change time is the folder's version, so two
// values are equal when identifier and change time are.
class OmSelection
{
public:
    bool operator==(const OmSelection &other) const
    {
        return uuid == other.uuid && updated == other.updated;
    }
    bool operator!=(const OmSelection &other) const { return !(*this == other); }
    // Sorting puts the highest weight first.
    bool operator<(const OmSelection &other) const { return weight > other.weight; }

    QString uuid;
    QString name;
    qint32 weight = 0;
    QDateTime updated;
    OmRegExp regexp;
    OmSelectionItems items;
};

Q_DECLARE_METATYPE(OmSelection)
