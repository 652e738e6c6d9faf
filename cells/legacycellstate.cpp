/*
 * Decodes a binary cell state into JSON: a version number, a nested block of common fields, then
 * fields that depend on the cell type. convert() drives this, handing the nested block to
 * addBase(), which passes the options to currentOptions() for rewriting. The type's fields are
 * added one by one as they are read, so damaged input gives the part before the damage rather than
 * an error. While convert() reads, a global flag switches the reference readers to their old form,
 * so the guard has to stand before those reads.
 */
#include "cells/legacycellstate.h"

#include "cells/screenscell.h"
#include "model/celltype.h"
#include "model/omcameraref.h"
#include "model/omdeviceref.h"
#include "model/ommapref.h"
#include "profiles/legacyflags.h"

#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QVariant>

namespace LegacyCellState {

namespace {

// The first version of the binary states that carries fields.
constexpr quint32 FirstVersion = 0x20000;

// Raises the old-form flag of the reference readers for the life of the object.
class OldForms
{
public:
    OldForms() : m_before(isImportingLegacyProfile) { isImportingLegacyProfile = true; }
    // Puts back the former value instead of false, so a flag already raised by the caller stays
    // raised.
    ~OldForms() { isImportingLegacyProfile = m_before; }
    OldForms(const OldForms &) = delete;
    OldForms &operator=(const OldForms &) = delete;

private:
    bool m_before;
};

// The options hash of an old stream, at its own version, written again in the current form;
// empty bytes when it does not read whole. A count that the bytes cannot hold reads as corrupt.
QByteArray currentOptions(const QByteArray &old)
{
    QDataStream in(old);
    in.setVersion(QDataStream::Qt_5_0);
    // 20 bytes, say, allow at most 20 / 8 = 2 entries; a count of 3 is refused before the loop
    // starts.
    qint32 count = 0;
    in >> count;
    // Every entry takes at least a key and a type number.
    if (in.status() != QDataStream::Ok || count < 0 || count > old.size() / 8)
        return QByteArray();
    QHash<int, QVariant> options;
    for (qint32 i = 0; i < count; ++i) {
        qint32 key = 0;
        QVariant value;
        in >> key >> value;
        if (in.status() != QDataStream::Ok)
            return QByteArray();
        options.insert(key, value);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Type numbers inside a QVariant depend on the stream version, so the old bytes cannot simply
    // be copied.
    out.setVersion(QDataStream::Qt_6_4);
    out << options;
    return bytes;
}

// The block has a version of its own, and its four fields go in together or not at all.
void addBase(const QByteArray &base, QJsonObject &state)
{
    QDataStream in(base);
    quint32 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok || version < FirstVersion)
        return;
    in.setVersion(QDataStream::Qt_5_0);
    bool focusable = false;
    bool focus = false;
    bool movingGroupFocus = false;
    QByteArray options;
    in >> focusable >> focus >> movingGroupFocus >> options;
    if (in.status() != QDataStream::Ok)
        return;
    state.insert(QStringLiteral("focusable"), focusable);
    state.insert(QStringLiteral("focus"), focus);
    state.insert(QStringLiteral("movingGroupFocus"), movingGroupFocus);
    // Options that cannot be decoded leave an empty text here, while the three flags are kept.
    state.insert(QStringLiteral("options"), QString::fromLatin1(currentOptions(options).toBase64()));
}

// Reads one value and adds it under the key only when the stream is still sound.
template<class T, class ToJson>
bool read(QDataStream &in, QJsonObject &state, const QString &key, ToJson toJson)
{
    T value{};
    in >> value;
    if (in.status() != QDataStream::Ok)
        return false;
    state.insert(key, toJson(value));
    // The result lets convert() chain reads with &&, which stops at the first field that fails.
    return true;
}

QJsonValue refJson(const OmCameraRef &ref)
{
    return ref.toJson();
}

// Narrowed to 32 bits, which holds times up to 2147483647 seconds, in January 2038.
QJsonValue seconds(const QDateTime &time)
{
    return qint32(time.toSecsSinceEpoch());
}

QJsonValue base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

QJsonValue convert(const QByteArray &bytes, int type)
{
    QJsonObject state;
    QDataStream in(bytes);
    quint32 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok || version < FirstVersion)
        return state;
    in.setVersion(QDataStream::Qt_5_0);
    // Named, so that it lives until convert() returns; a temporary would lower the flag before the
    // first reference is read.
    const OldForms oldForms;

    QByteArray base;
    in >> base;
    if (in.status() != QDataStream::Ok)
        return state;
    // The block was taken out whole, so the stream stands at the type's own fields even when
    // addBase() adds nothing.
    addBase(base, state);

    switch (CellType(type)) {
    case CellType::Live:
    case CellType::Alarm:
    case CellType::Replay:
        read<OmCameraRef>(in, state, QStringLiteral("cameraRef"), refJson);
        break;
    case CellType::Records:
        // Stream order. If endTime fails, cameraRef, offsetFromUtc and begTime stay, and
        // cursorTime is not tried.
        read<OmCameraRef>(in, state, QStringLiteral("cameraRef"), refJson)
            && read<qint32>(in, state, QStringLiteral("offsetFromUtc"), [](qint32 v) { return QJsonValue(v); })
            && read<QDateTime>(in, state, QStringLiteral("begTime"), seconds)
            && read<QDateTime>(in, state, QStringLiteral("endTime"), seconds)
            && read<QDateTime>(in, state, QStringLiteral("cursorTime"), seconds);
        break;
    case CellType::OldV1Device:
    case CellType::V1Device:
    case CellType::V2Device:
        read<OmDeviceRef>(in, state, QStringLiteral("deviceRef"), [](const OmDeviceRef &r) { return r.toJson(); })
            && read<QByteArray>(in, state, QStringLiteral("hSplitter"), base64)
            && read<QByteArray>(in, state, QStringLiteral("vSplitter"), base64)
            && read<OmCameraRef>(in, state, QStringLiteral("cameraRef"), refJson);
        break;
    case CellType::Screens:
        read<QByteArray>(in, state, QStringLiteral("screensView"),
                         [](const QByteArray &view) { return QJsonValue(ScreensCell::viewStateFromLegacy(view)); });
        break;
    case CellType::File:
        read<QString>(in, state, QStringLiteral("filePath"), [](const QString &path) { return QJsonValue(path); });
        break;
    case CellType::Map:
        read<OmMapRef>(in, state, QStringLiteral("mapRef"), [](const OmMapRef &r) { return r.toJson(); });
        break;
    default:
        break;
    }
    return state;
}

} // namespace LegacyCellState
