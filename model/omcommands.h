#pragma once

#include "model/omcommand.h"
#include "model/omcommandref.h"
#include "model/omkeyedcollection.h"

#include <QObject>

#include <functional>

// The commands of one server node. Lookups that name another node of the cluster are routed
// to that node's collection; misses give a default command.
using CommandListReader = ListReader<OmCommandMap>;

class OmCommands : public QObject,
                   public OmKeyedCollection<OmCommands, OmCommand, OmCommandRef, int>
{
    Q_OBJECT

public:
    using TriggerCallback = std::function<void(bool)>;

    OmCommands(OmConnection *connection, QObject *parent);

    // Fires the command on its server; false when nothing was sent. The callback, when set,
    // later receives whether the server triggered it.
    virtual bool trigger(const OmCommandRef &ref, const TriggerCallback &callback) = 0;

public slots:
    void fetch() override = 0;

signals:
    void updated(OmCommandMap added, OmCommandMap updated, OmCommandMap removed);

protected:
    int keyOf(const OmCommandRef &ref) const override { return ref.commandId(); }
    OmCommands *collectionOf(OmConnection *node) const override;
};

// Fills added (new ids), updated (held ids whose command differs) and removed (held ids that
// are gone, in their last known state).
void mergeCommandMaps(const OmCommandMap &held, const OmCommandMap &fresh, OmCommandMap &added,
                      OmCommandMap &updated, OmCommandMap &removed);
