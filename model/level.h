/*
 * Holds a name, a duration and a list of LevelItem values as one copyable value that can be
 * compared, written as JSON or to a data stream, and put into a QVariant. An entry's place in the
 * list is apart from the slot index that the entry itself carries.
 */
#pragma once

#include "model/levelitem.h"

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

class QDataStream;

// One step of a mosaic: a name, its time on screen and the contents of its slots.
class Level
{
public:
    Level() = default;
    Level(const Level &other) = default;
    Level &operator=(const Level &other) = default;
    virtual ~Level() = default;

    bool operator==(const Level &other) const;
    bool operator!=(const Level &other) const { return !(*this == other); }

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int seconds() const { return m_seconds; }
    void setSeconds(int seconds) { m_seconds = seconds; }

    int count() const { return int(m_items.size()); }
    LevelItem item(int pos) const;
    LevelItem itemAt(int index) const;
    void setItem(int pos, const LevelItem &item);
    // Appends without looking at the item's pos, so two entries may carry the same slot index and
    // count() counts entries, not slots.
    void addItem(const LevelItem &item) { m_items.append(item); }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    friend QDataStream &operator>>(QDataStream &stream, Level &level);

private:
    QString m_name;
    qint32 m_seconds = 0;
    QList<LevelItem> m_items;
};

QDataStream &operator<<(QDataStream &stream, const Level &level);
QDataStream &operator>>(QDataStream &stream, Level &level);

Q_DECLARE_METATYPE(Level)
