#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class Settings;

// Reads the plain text of a profile file of the older binary format: a Qt data stream of key
// names and variants. The caller raises the legacy stream flag around every call.
class LegacyProfileReader
{
public:
    static constexpr quint32 Magic = 0x4F4D434C; // "OMCL"

    struct Entry
    {
        int key;
        QVariant value;
    };

    explicit LegacyProfileReader(const Settings &keyTable);

    // Picks the server record variant that reads more known key names (see the import).
    bool chooseSubServerVariant(const QByteArray &plain) const;

    // False when the magic is wrong. Entries with unknown names are dropped.
    bool read(const QByteArray &plain, QList<Entry> &entries) const;

    // An older saved-windows stream as the indented JSON document {"windows": [...]}, or {}.
    static QByteArray convertSavedState(const QByteArray &legacy);

private:
    struct Scan
    {
        bool magicOk = false;
        int knownCount = 0;
        bool endedAtEnd = false;
    };
    Scan scan(const QByteArray &plain, QList<Entry> *entries) const;

    const Settings &m_keyTable;
};
