/*
 * Holds a command as a plain value: the constructor copies the root and node identifiers out of
 * the connection, so no pointer to it is kept and ref() works from the copies.
 */
#pragma once

#include "model/omcommandref.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUuid>

class OmConnection;

// One command ("exturl") that a server offers: a numbered, named action the operator fires.
class OmCommand
{
public:
    explicit OmCommand(OmConnection *connection = nullptr);

    bool operator==(const OmCommand &other) const;
    bool operator!=(const OmCommand &other) const { return !(*this == other); }

    // The node does not count, so a command built from a connection stays null until it gets an id
    // or a name.
    bool isNull() const { return m_id == 0 && m_name.isEmpty(); }
    bool isValid() const { return !isNull(); }

    QUuid rootId() const { return m_rootId; }
    int nodeId() const { return m_nodeId; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    OmCommandRef ref() const;

private:
    QUuid m_rootId;
    qint32 m_nodeId = 0;
    qint32 m_id = 0;
    QString m_name;
};

using OmCommandMap = QMap<int, OmCommand>;

Q_DECLARE_METATYPE(OmCommand)
Q_DECLARE_METATYPE(OmCommandMap)
