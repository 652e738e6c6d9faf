/*
 * Keeps two hashes with the button as key, one for the action and one for its argument, and
 * converts them to JSON and to a data stream. The stream normally holds the JSON document; during
 * a legacy import the reader expects a versioned binary form instead. Action 0 stands for unbound,
 * and button -1 for not found.
 */
#include "profiles/joysticksettings.h"

#include "core/utils.h"
#include "profiles/legacyflags.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Qt's container form: a 32-bit count then the pairs; a short read empties the hash.
template <typename Value, typename ReadValue>
void readLegacyHash(QDataStream &stream, QHash<int, Value> &hash, ReadValue readValue)
{
    hash.clear();
    quint32 count = 0;
    stream >> count;
    // The count comes from the stream, so the status check ends the loop at the first short read
    // instead of running on to a count that the data cannot fill.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint32 button = 0;
        stream >> button;
        Value value = readValue(stream);
        if (stream.status() != QDataStream::Ok)
            break;
        hash.insert(button, value);
    }
    if (stream.status() != QDataStream::Ok)
        hash.clear();
}

} // namespace

// Searches by value; when several buttons share the action, the hash order decides which one is
// returned.
int JoystickSettings::button(int action) const
{
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        if (it.value() == action)
            return it.key();
    }
    return -1;
}

// Action 0 is stored like any other: hasAction is then false, yet buttons still lists the button.
void JoystickSettings::setAction(int button, int action, const QVariant &data)
{
    actions.insert(button, action);
    if (data.isValid())
        datas.insert(button, data);
}

QJsonValue JoystickSettings::toJson() const
{
    QJsonArray bindings;
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        QByteArray bytes;
        {
            // The argument may be a variant of various types, so it is saved in Qt's binary form
            // and carried as Base64 text. A button without an argument gets a serialized invalid
            // variant.
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream << datas.value(it.key());
        }
        QJsonObject binding;
        binding.insert(QStringLiteral("id"), it.key());
        binding.insert(QStringLiteral("action"), it.value());
        binding.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
        bindings.append(binding);
    }
    QJsonObject object;
    object.insert(QStringLiteral("serverId"), serverId.toString(QUuid::WithBraces));
    object.insert(QStringLiteral("datas"), bindings);
    return object;
}

void JoystickSettings::fromJson(const QJsonValue &value)
{
    QJsonArray bindings;
    // A bare array is accepted as well and gives bindings with the null identifier, that is, the
    // default ones.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        bindings = object.value(QStringLiteral("datas")).toArray();
        serverId = QUuid::fromString(object.value(QStringLiteral("serverId")).toString());
    } else {
        bindings = value.toArray();
        serverId = QUuid();
    }
    for (const QJsonValue &element : bindings) {
        const QJsonObject binding = element.toObject();
        const int button = binding.value(QStringLiteral("id")).toInt();
        const int action = binding.value(QStringLiteral("action")).toInt();
        QVariant data;
        const QJsonValue dataValue = binding.value(QStringLiteral("data"));
        if (!dataValue.isUndefined()) {
            const QByteArray bytes = QByteArray::fromBase64(dataValue.toString().toLatin1());
            QDataStream stream(bytes);
            stream >> data;
            // An unreadable argument is dropped, but the action of the binding is kept.
            if (stream.status() != QDataStream::Ok)
                data = QVariant();
        }
        actions.insert(button, action);
        // Unlike setAction, this stores an invalid variant too, so a binding read without data
        // clears the button's earlier argument.
        datas.insert(button, data);
    }
}

QDataStream &operator<<(QDataStream &stream, const JoystickSettings &settings)
{
    stream << QJsonDocument(settings.toJson().toObject()).toJson(QJsonDocument::Indented);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, JoystickSettings &settings)
{
    if (!isImportingLegacyProfile) {
        QByteArray bytes;
        stream >> bytes;
        settings.fromJson(jsonObject(bytes));
        return stream;
    }

    qint16 version = 0;
    stream >> version;
    // An unknown version marks the stream as corrupt before any setting is touched.
    if (version != 1 && version != 2) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    readLegacyHash(stream, settings.actions, [](QDataStream &in) {
        quint16 action = 0;
        in >> action;
        return int(action);
    });
    // Version 1 holds actions only and leaves datas as it was. Neither version carries a server
    // identifier, so serverId is not changed.
    if (version == 2) {
        readLegacyHash(stream, settings.datas, [](QDataStream &in) {
            QVariant data;
            in >> data;
            return data;
        });
    }
    return stream;
}
