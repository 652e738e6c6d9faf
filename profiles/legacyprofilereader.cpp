/*
 * Walks a stream of named values and keeps those whose names the key table knows. One routine,
 * scan(), serves both the trial runs of chooseSubServerVariant() and the real read(). The choice
 * must come first, because it leaves its result in a global flag that the stream operators consult
 * during read().
 */
#include "profiles/legacyprofilereader.h"

#include "core/settings.h"
#include "profiles/legacyflags.h"
#include "profiles/legacywindowstate.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

LegacyProfileReader::LegacyProfileReader(const Settings &keyTable) : m_keyTable(keyTable) {}

LegacyProfileReader::Scan LegacyProfileReader::scan(const QByteArray &plain,
                                                    QList<Entry> *entries) const
{
    Scan result;
    QDataStream stream(plain);
    quint32 magic = 0;
    quint32 version = 0;
    stream >> magic >> version;
    if (magic != Magic)
        return result;
    result.magicOk = true;
    stream.setVersion(QDataStream::Qt_5_0);
    qint32 count = 0;
    stream >> count;
    // Stops at the end of the data even if the count promises more. A failed entry ends the scan,
    // but what was read before it stays in the result.
    for (qint32 i = 0; i < count && !stream.atEnd(); ++i) {
        QString name;
        QVariant value;
        stream >> name >> value;
        if (stream.status() != QDataStream::Ok)
            break;
        const int key = m_keyTable.indexOf(name);
        if (key < 0)
            continue;
        ++result.knownCount;
        if (entries)
            entries->append({key, value});
    }
    result.endedAtEnd = stream.status() == QDataStream::Ok && stream.atEnd();
    return result;
}

bool LegacyProfileReader::chooseSubServerVariant(const QByteArray &plain) const
{
    isImportingLegacySubServers = false;
    const Scan first = scan(plain, nullptr);
    isImportingLegacySubServers = true;
    const Scan second = scan(plain, nullptr);
    // A record read in the wrong form throws the stream out of step, so later names turn to
    // nonsense and fewer are known: 12 against 40 picks the run with 40. On a tie the second form
    // wins only if it used up the stream exactly.
    if (second.knownCount != first.knownCount)
        isImportingLegacySubServers = second.knownCount > first.knownCount;
    else
        isImportingLegacySubServers = second.endedAtEnd;
    return isImportingLegacySubServers;
}

bool LegacyProfileReader::read(const QByteArray &plain, QList<Entry> &entries) const
{
    return scan(plain, &entries).magicOk;
}

QByteArray LegacyProfileReader::convertSavedState(const QByteArray &legacy)
{
    QDataStream stream(legacy);
    quint32 version = 0;
    stream >> version;
    if (version > 0x104FF)
        stream.setVersion(QDataStream::Qt_5_0);
    // An empty input leaves version at 0 and so ends here too, with an empty object.
    if (version <= 0x1FFFF)
        return QJsonDocument(QJsonObject()).toJson(QJsonDocument::Indented);

    qint32 count = 0;
    stream >> count;
    QJsonArray windows;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok && !stream.atEnd(); ++i) {
        QByteArray window;
        stream >> window;
        // A window that is cut short is dropped, and those read before it are kept.
        if (stream.status() != QDataStream::Ok)
            break;
        windows.append(legacyWindowStateToJson(window));
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("windows"), windows}})
        .toJson(QJsonDocument::Indented);
}
