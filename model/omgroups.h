#pragma once

#include "model/omgroup.h"
#include "model/omgroupref.h"
#include "model/omkeyedcollection.h"

#include <QJsonArray>
#include <QObject>

#include <functional>

class QJsonObject;

using GroupListReader = ListReader<OmGroupMap>;

// The groups (mosaics) of one server node. Lookups naming another node of the cluster are
// routed to that node's collection; misses give a default group.
class OmGroups : public QObject, public OmKeyedCollection<OmGroups, OmGroup, OmGroupRef, int>
{
    Q_OBJECT

public:
    // An empty error text means success.
    using SaveCallback = std::function<void(const OmGroup &group, const QString &error)>;
    using RemoveCallback = std::function<void(const QString &error)>;

    OmGroups(OmConnection *connection, QObject *parent);

    // Whether the server keeps the mosaics the client creates, replaces and deletes; only then
    // do save and remove reach it.
    virtual bool isEditable() const { return false; }
    // Creates the group when its id is 0 or less, else replaces it. The callback runs once,
    // unless context is destroyed before the reply arrives. A collection that is not editable
    // answers at once with an error and sends nothing.
    virtual void save(const OmGroup &group, QObject *context, SaveCallback callback);
    virtual void remove(const OmGroup &group, QObject *context, RemoveCallback callback);

    // A grid of cols x rows filled from the server's rows of slot indices; a size beyond what a
    // mosaic can hold gives the empty layout instead of a huge allocation.
    static Layout readLayout(int cols, int rows, const QJsonArray &grid);

public slots:
    void fetch() override = 0;

signals:
    void updated(OmGroupMap added, OmGroupMap updated, OmGroupMap removed);

protected:
    using ElementReader = std::function<LevelItem(const QJsonObject &element)>;

    int keyOf(const OmGroupRef &ref) const override { return ref.groupId(); }
    OmGroups *collectionOf(OmConnection *node) const override;

    // The first character of a text member; none when the text is empty.
    static QChar firstChar(const QJsonObject &object, const char *key);
    // Places a camera element ("type" p: recordings, cell type 5; "type" c: by "mode", p 3,
    // v liveType, a 2) at its position, showing the camera; other types are left to the caller.
    // Returns the first character of "type".
    static QChar readCameraElement(const QJsonObject &element, const QVariant &camera, int liveType,
                                   LevelItem &item);
    // The server's levels ("name", "duration", "elements"), each element read into one item.
    static QList<Level> readLevels(const QJsonArray &levels, const ElementReader &readElement);
};

void mergeGroupMaps(const OmGroupMap &held, const OmGroupMap &fresh, OmGroupMap &added,
                    OmGroupMap &updated, OmGroupMap &removed);
