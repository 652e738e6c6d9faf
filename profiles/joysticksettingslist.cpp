/*
 * Finds bindings by server and falls back to the entry with the null identifier. The lookups for
 * action, data and button work on copies from settings, which is an empty entry on a miss;
 * entryRef is the way to change an entry in place. The JSON form is an array with one object per
 * entry, while the stream form is that of the underlying QList.
 */
#include "profiles/joysticksettingslist.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QJsonArray>

namespace {

// What a lookup of an absent identifier gets instead of an element past the end: a fresh entry
// of its own, reset at every miss, so that writes to it change nothing of the list.
JoystickSettings &missingJoystickSettings(const QUuid &serverId)
{
    qWarning("No joystick binding for %s", qPrintable(serverId.toString()));
    // Shared by all misses, so a reference kept from one miss is emptied by the next.
    static JoystickSettings entry;
    entry = JoystickSettings();
    return entry;
}

void registerJoystickTypes()
{
    qRegisterMetaType<JoystickSettings>("JoystickSettings");
    qRegisterMetaType<JoystickSettingsList>("JoystickSettingsList");
}
Q_COREAPP_STARTUP_FUNCTION(registerJoystickTypes)

} // namespace

int JoystickSettingsList::indexOf(const QUuid &serverId) const
{
    // With duplicate identifiers the first entry wins.
    for (int i = 0; i < size(); ++i) {
        if (at(i).serverId == serverId)
            return i;
    }
    return -1;
}

JoystickSettings JoystickSettingsList::settings(const QUuid &serverId) const
{
    const int index = indexOf(serverId);
    return index < 0 ? JoystickSettings() : at(index);
}

JoystickSettings &JoystickSettingsList::entryRef(const QUuid &serverId)
{
    const int index = indexOf(serverId);
    if (index < 0)
        return missingJoystickSettings(serverId);
    // The reference points into the list and must not be kept across adding or removing entries.
    return (*this)[index];
}

const JoystickSettings &JoystickSettingsList::entryRef(const QUuid &serverId) const
{
    const int index = indexOf(serverId);
    if (index < 0)
        return missingJoystickSettings(serverId);
    return at(index);
}

int JoystickSettingsList::action(int button, const QUuid &serverId) const
{
    // Action 0 counts as unbound: if the server's entry has 0 for the button and the default has
    // 7, the result is 7.
    const int own = settings(serverId).action(button);
    if (own != 0 || serverId.isNull())
        return own;
    return settings(QUuid()).action(button);
}

QVariant JoystickSettingsList::data(int button, const QUuid &serverId) const
{
    // Action and data always come from the same entry.
    const JoystickSettings own = settings(serverId);
    // The action decides, not the data: a server's own action without an argument gives an invalid
    // variant, even if the default has an argument for that button.
    if (own.action(button) != 0)
        return own.data(button);
    if (serverId.isNull())
        return QVariant();
    return settings(QUuid()).data(button);
}

int JoystickSettingsList::button(int action, const QUuid &serverId) const
{
    const int own = settings(serverId).button(action);
    // A miss is -1 here rather than 0, since 0 can be a button index.
    if (own != -1 || serverId.isNull())
        return own;
    return settings(QUuid()).button(action);
}

bool JoystickSettingsList::removeOne(const QUuid &serverId)
{
    const int index = indexOf(serverId);
    if (index < 0)
        return false;
    // Takes out the first match only; removeAll also removes duplicates.
    removeAt(index);
    return true;
}

int JoystickSettingsList::removeAll(const QUuid &serverId)
{
    return int(removeIf([&serverId](const JoystickSettings &entry) {
        return entry.serverId == serverId;
    }));
}

QJsonValue JoystickSettingsList::toJson() const
{
    QJsonArray array;
    for (const JoystickSettings &entry : *this)
        array.append(entry.toJson());
    return array;
}

// Appends to what the list already holds, so a caller wanting a replacement must start from an
// empty list. A value that is not an array adds nothing.
void JoystickSettingsList::fromJson(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        JoystickSettings entry;
        entry.fromJson(element);
        append(entry);
    }
}

QDataStream &operator<<(QDataStream &stream, const JoystickSettingsList &list)
{
    // The cast selects Qt's operator for QList; without it this operator would call itself without
    // end.
    return stream << static_cast<const QList<JoystickSettings> &>(list);
}

QDataStream &operator>>(QDataStream &stream, JoystickSettingsList &list)
{
    // Qt's reader clears the list first, so streaming replaces the entries where fromJson adds to
    // them.
    return stream >> static_cast<QList<JoystickSettings> &>(list);
}
