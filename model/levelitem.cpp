/*
 * Keeps a slot's options as a list sorted by key, compares items, and turns them to and from JSON
 * and data streams. Lookups and single changes go through findOption, a binary search, so whatever
 * fills m_options must leave it sorted with each key once. Callers see the options as a QHash,
 * which is also the form handed to and taken from OptionsBlock for saving.
 */
#include "model/levelitem.h"

#include "model/optionsblock.h"
#include "model/savedforms.h"

#include <QDataStream>
#include <QJsonObject>

#include <algorithm>

// The option lists are compared entry by entry; this works without regard to the order in which
// options were set because both lists are in key order.
bool LevelItem::operator==(const LevelItem &other) const
{
    return m_pos == other.m_pos && cameraRef == other.cameraRef && deviceRef == other.deviceRef
        && screenRef == other.screenRef && mapRef == other.mapRef && m_options == other.m_options;
}

// Gives the first entry whose key is not less than key, which is also where a new one belongs.
// With keys 2, 5 and 9, a search for 6 gives the entry of 9, and one for 10 gives the end, so
// callers must check both the end and the key.
QList<LevelItem::Option>::const_iterator LevelItem::findOption(int key) const
{
    return std::lower_bound(m_options.cbegin(), m_options.cend(), key,
                            [](const Option &option, int k) { return option.first < k; });
}

// An absent key gives an invalid QVariant, as does a key stored with an invalid value; hasOption
// tells the two apart.
QVariant LevelItem::option(int key) const
{
    const auto it = findOption(key);
    return it != m_options.cend() && it->first == key ? it->second : QVariant();
}

bool LevelItem::hasOption(int key) const
{
    const auto it = findOption(key);
    return it != m_options.cend() && it->first == key;
}

QHash<int, QVariant> LevelItem::options() const
{
    QHash<int, QVariant> options;
    for (const Option &option : m_options)
        options.insert(option.first, option.second);
    return options;
}

void LevelItem::setOption(int key, const QVariant &value)
{
    // An index is kept rather than the iterator, since a changing access may detach the shared
    // list and leave the iterator pointing into the old data. With keys 2, 5 and 9, key 6 gives
    // index 2 and goes in between 5 and 9.
    const qsizetype at = findOption(key) - m_options.cbegin();
    if (at < m_options.size() && m_options.at(at).first == key)
        m_options[at].second = value;
    else
        m_options.insert(at, Option(key, value));
}

void LevelItem::setOptions(const QHash<int, QVariant> &options)
{
    m_options.clear();
    m_options.reserve(options.size());
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        m_options.append(Option(it.key(), it.value()));
    // A QHash has no fixed order, so the entries are sorted before findOption may search them; its
    // keys are already unique.
    std::sort(m_options.begin(), m_options.end(),
              [](const Option &a, const Option &b) { return a.first < b.first; });
}

OmCameraRef LevelItem::cameraRefOption(const LevelItem &item, int key)
{
    const QVariant value = item.option(key);
    // The stored type must match exactly: a value of another type gives a default reference, with
    // no conversion tried.
    return value.metaType() == QMetaType::fromType<OmCameraRef>() ? value.value<OmCameraRef>() : OmCameraRef();
}

QUuid LevelItem::rootId() const
{
    // If several references are set, the first in the order camera, device, screen, map gives the
    // id; with none set it is a null QUuid.
    if (!cameraRef.isNull())
        return cameraRef.rootId();
    if (deviceRef.isValid())
        return deviceRef.rootId();
    if (!screenRef.isNull())
        return screenRef.rootId();
    if (mapRef.isValid())
        return mapRef.rootId();
    return {};
}

QJsonValue LevelItem::toJson() const
{
    QJsonObject object{{"pos", m_pos}};
    if (!cameraRef.isNull())
        object.insert("cameraRef", cameraRef.toJson());
    if (deviceRef.isValid())
        object.insert("deviceRef", deviceRef.toJson());
    if (!screenRef.isNull())
        object.insert("screenRef", screenRef.toJson());
    if (mapRef.isValid())
        object.insert("mapRef", mapRef.toJson());
    // The options are packed as bytes, so they are put into Base64 to fit a JSON string; the key
    // is written even when there are no options.
    object.insert("options", QString::fromLatin1(OptionsBlock::write(options()).toBase64()));
    return object;
}

void LevelItem::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_pos = object.value("pos").toInt();
    if (object.contains("cameraRef"))
        cameraRef.fromJson(object.value("cameraRef"));
    if (object.contains("deviceRef"))
        deviceRef.fromJson(object.value("deviceRef"));
    if (object.contains("screenRef"))
        screenRef.fromJson(object.value("screenRef"));
    if (object.contains("mapRef"))
        mapRef.fromJson(object.value("mapRef"));
    QHash<int, QVariant> options;
    OptionsBlock::read(QByteArray::fromBase64(object.value("options").toString().toLatin1()),
                       options);
    setOptions(options);
}

QDataStream &operator<<(QDataStream &stream, const LevelItem &item)
{
    return SavedForms::write(stream, item);
}

QDataStream &operator>>(QDataStream &stream, LevelItem &item)
{
    return SavedForms::readVersioned(stream, item, [&]() {
        // Reading goes into a copy that replaces item only after the references and options have
        // been read, so a failure in here leaves item as it was. mapRef is not read here and keeps
        // the value it had.
        LevelItem read = item;
        stream >> read.m_pos >> read.cameraRef >> read.deviceRef >> read.screenRef;
        if (stream.status() != QDataStream::Ok)
            return;
        QHash<int, QVariant> options;
        if (!OptionsBlock::readFrom(stream, options))
            return;
        read.setOptions(options);
        item = read;
    });
}
