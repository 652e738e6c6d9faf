/*
 * Stores one level of a group, a name, a duration and a list of items, and converts it to and from
 * JSON and a binary stream. Items are found by their own pos or by their index in the list, and
 * the two need not agree.
 */
#include "model/level.h"

#include "model/savedforms.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>

bool Level::operator==(const Level &other) const
{
    return m_name == other.m_name && m_seconds == other.m_seconds && m_items == other.m_items;
}

// The first item with this pos wins; a default item is returned when there is none.
LevelItem Level::item(int pos) const
{
    for (const LevelItem &item : m_items) {
        if (item.pos() == pos)
            return item;
    }
    return {};
}

LevelItem Level::itemAt(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    return m_items.at(index);
}

// Replaces and never adds: an unknown pos changes nothing. The new item keeps its own pos, so it
// is found under the old one only if the two match.
void Level::setItem(int pos, const LevelItem &item)
{
    for (LevelItem &held : m_items) {
        if (held.pos() == pos) {
            held = item;
            return;
        }
    }
}

QJsonValue Level::toJson() const
{
    QJsonArray items;
    for (const LevelItem &item : m_items)
        items.append(item.toJson());
    return QJsonObject{{"name", m_name}, {"seconds", m_seconds}, {"items", items}};
}

void Level::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_seconds = object.value("seconds").toInt();
    m_name = object.value("name").toString();
    m_items.clear();
    const QJsonArray items = object.value("items").toArray();
    for (const QJsonValue &element : items) {
        LevelItem item;
        item.fromJson(element);
        m_items.append(item);
    }
}

QDataStream &operator<<(QDataStream &stream, const Level &level)
{
    return SavedForms::write(stream, level);
}

QDataStream &operator>>(QDataStream &stream, Level &level)
{
    return SavedForms::readVersioned(stream, level, [&]() {
        qint32 count = 0;
        stream >> level.m_name >> level.m_seconds >> count;
        level.m_items.clear();
        // A count beyond the data ends at the first failed item, so it cannot run away.
        for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
            LevelItem item;
            stream >> item;
            if (stream.status() != QDataStream::Ok) {
                // All or nothing: with a count of 3 and data for 2, the level ends up with no
                // items rather than two. A negative count reads none.
                level.m_items.clear();
                break;
            }
            level.m_items.append(item);
        }
    });
}
