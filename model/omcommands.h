#pragma once

#include "model/omcollection.h"
#include "model/omcommand.h"
#include "model/omcommandref.h"

#include <QObject>

#include <functional>

// The commands of one server node. Lookups that name another node of the cluster are routed
// to that node's collection; misses give a default command.
class OmCommands : public QObject, public OmCollection<OmCommand, OmCommandRef, int>
{
    Q_OBJECT

public:
    using TriggerCallback = std::function<void(bool)>;

    OmCommands(OmConnection *connection, QObject *parent);

    OmConnection *connection() const override { return m_connection; }
    int count() const override { return int(commandMap.size()); }
    OmCommand at(int index) const override;
    virtual OmCommand get(int id, int nodeId) const;
    OmCommand get(const OmCommandRef &ref) const override;
    virtual OmCommand &ref(int id, int nodeId);
    OmCommand &ref(const OmCommandRef &ref) override;
    virtual const OmCommand &value(int id, int nodeId) const;
    const OmCommand &value(const OmCommandRef &ref) const override;
    bool contains(const OmCommandRef &ref) const override;
    QList<OmCommand> values() const override { return commandMap.values(); }

    // Fires the command on its server; false when nothing was sent. The callback, when set,
    // later receives whether the server triggered it.
    virtual bool trigger(const OmCommandRef &ref, const TriggerCallback &callback) = 0;

public slots:
    void fetch() override = 0;

signals:
    void updated(OmCommandMap added, OmCommandMap updated, OmCommandMap removed);

protected:
    bool isOwnNode(int nodeId) const;
    // The command collection of another node of the cluster, or null.
    OmCommands *nodeCommands(int nodeId) const;
    // Replaces the held map by a fresh list and announces the difference.
    void replaceCommands(const OmCommandMap &fresh);

    OmCommandMap commandMap;

private:
    OmConnection *m_connection = nullptr;
    // Handed out on a miss; reset each time, so that a write through a miss never leaks into
    // the next one.
    mutable OmCommand m_defaultCommand;
};

// Fills added (new ids), updated (held ids whose command differs) and removed (held ids that
// are gone, in their last known state).
void mergeCommandMaps(const OmCommandMap &held, const OmCommandMap &fresh, OmCommandMap &added,
                      OmCommandMap &updated, OmCommandMap &removed);
