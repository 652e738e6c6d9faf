#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QUuid>

class QDataStream;

// A saved arrangement of the application's windows. The state is opaque here: the application
// object builds and reads it.
class OmDesk
{
public:
    OmDesk();

    bool operator==(const OmDesk &other) const;
    bool operator!=(const OmDesk &other) const { return !(*this == other); }

    // Name and state both empty; the identifier does not count.
    bool isNull() const { return name.isEmpty() && state.isEmpty(); }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    QUuid id;
    QString name;
    QByteArray state;
};

QDataStream &operator<<(QDataStream &stream, const OmDesk &desk);
QDataStream &operator>>(QDataStream &stream, OmDesk &desk);

Q_DECLARE_METATYPE(OmDesk)
