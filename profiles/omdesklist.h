#pragma once

#include "profiles/omdesk.h"

#include <QList>
#include <QStringList>

// The saved desks of a profile ("Desks"). Names are not forced unique; every lookup takes the
// first match.
class OmDeskList : public QList<OmDesk>
{
public:
    OmDeskList() = default;
    OmDeskList(const QList<OmDesk> &other) : QList<OmDesk>(other) {}
    OmDeskList(std::initializer_list<OmDesk> entries) : QList<OmDesk>(entries) {}

    int indexOfId(const QUuid &id) const;
    bool containsId(const QUuid &id) const { return indexOfId(id) != -1; }
    OmDesk deskById(const QUuid &id) const;

    int indexOfName(const QString &name) const;
    bool containsName(const QString &name) const { return indexOfName(name) != -1; }
    OmDesk deskByName(const QString &name) const;

    // The identifier should be in the list; an absent one gets a placeholder whose changes are lost.
    OmDesk &deskRef(const QUuid &id);
    const OmDesk &deskRef(const QUuid &id) const;

    OmDeskList sortedByName() const;
    QStringList names() const;

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);
};

QDataStream &operator<<(QDataStream &stream, const OmDeskList &list);
QDataStream &operator>>(QDataStream &stream, OmDeskList &list);

Q_DECLARE_METATYPE(OmDeskList)
