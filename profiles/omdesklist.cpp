/*
 * Looks up, sorts and saves a list of desks. Lookups scan from the front and yield the first
 * match; a miss gives -1 or a stand-alone empty desk, so callers need no range check.
 */
#include "profiles/omdesklist.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QJsonArray>

#include <algorithm>

namespace {

// What a lookup of an absent identifier gets instead of an element past the end: a fresh entry
// of its own, reset at every miss, so that writes to it change nothing of the list.
OmDesk &missingOmDesk(const QUuid &id)
{
    qWarning("No desk for %s", qPrintable(id.toString()));
    // One object serves every miss, so a reference from an earlier miss is reset by the next.
    static OmDesk entry;
    entry = OmDesk();
    return entry;
}

void registerDeskTypes()
{
    qRegisterMetaType<OmDesk>("OmDesk");
    qRegisterMetaType<OmDeskList>("OmDeskList");
}
// Runs when the application object is constructed; from then on both types can be found by name.
Q_COREAPP_STARTUP_FUNCTION(registerDeskTypes)

} // namespace

int OmDeskList::indexOfId(const QUuid &id) const
{
    for (int i = 0; i < size(); ++i) {
        if (at(i).id == id)
            return i;
    }
    return -1;
}

OmDesk OmDeskList::deskById(const QUuid &id) const
{
    const int index = indexOfId(id);
    // The empty desk has a fresh random identifier, not the one asked for; isNull() tells it
    // apart.
    return index < 0 ? OmDesk() : at(index);
}

int OmDeskList::indexOfName(const QString &name) const
{
    for (int i = 0; i < size(); ++i) {
        if (at(i).name == name)
            return i;
    }
    return -1;
}

OmDesk OmDeskList::deskByName(const QString &name) const
{
    const int index = indexOfName(name);
    return index < 0 ? OmDesk() : at(index);
}

// The reference points into the list, so adding or removing desks can invalidate it.
OmDesk &OmDeskList::deskRef(const QUuid &id)
{
    const int index = indexOfId(id);
    if (index < 0)
        return missingOmDesk(id);
    return (*this)[index];
}

const OmDesk &OmDeskList::deskRef(const QUuid &id) const
{
    const int index = indexOfId(id);
    if (index < 0)
        return missingOmDesk(id);
    return at(index);
}

OmDeskList OmDeskList::sortedByName() const
{
    OmDeskList sorted = *this;
    // Compares by character code, so "Zoo" comes before "apple"; desks of equal name may land in
    // either order.
    std::sort(sorted.begin(), sorted.end(),
              [](const OmDesk &a, const OmDesk &b) { return a.name < b.name; });
    return sorted;
}

QStringList OmDeskList::names() const
{
    QStringList result;
    result.reserve(size());
    for (const OmDesk &desk : *this)
        result.append(desk.name);
    return result;
}

QJsonValue OmDeskList::toJson() const
{
    QJsonArray array;
    for (const OmDesk &desk : *this)
        array.append(desk.toJson());
    return array;
}

void OmDeskList::fromJson(const QJsonValue &value)
{
    // A value that is no array reads as an empty one. Desks are appended to those already held:
    // three read into a list of two make five.
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        OmDesk desk;
        desk.fromJson(element);
        append(desk);
    }
}

QDataStream &operator<<(QDataStream &stream, const OmDeskList &list)
{
    // The cast selects QList's own operator; without it this one would call itself endlessly.
    return stream << static_cast<const QList<OmDesk> &>(list);
}

QDataStream &operator>>(QDataStream &stream, OmDeskList &list)
{
    return stream >> static_cast<QList<OmDesk> &>(list);
}
