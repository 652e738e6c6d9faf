#include "model/optionsblock.h"

#include <QDataStream>
#include <QIODevice>

namespace OptionsBlock {

namespace {

// Pinned so that a Qt upgrade does not change the bytes of stored mosaics.
constexpr int BlockVersion = QDataStream::Qt_6_0;

} // namespace

QByteArray write(const QHash<int, QVariant> &options)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(BlockVersion);
    stream << qint32(options.size());
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        stream << qint32(it.key()) << it.value();
    return bytes;
}

bool readFrom(QDataStream &stream, QHash<int, QVariant> &options)
{
    options.clear();
    qint32 count = 0;
    stream >> count;
    // A count beyond the data ends at the first failed read, so it cannot run away.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint32 key = 0;
        QVariant value;
        stream >> key >> value;
        if (stream.status() == QDataStream::Ok)
            options.insert(key, value);
    }
    if (stream.status() != QDataStream::Ok) {
        options.clear();
        return false;
    }
    return true;
}

bool read(const QByteArray &bytes, QHash<int, QVariant> &options)
{
    QDataStream stream(bytes);
    stream.setVersion(BlockVersion);
    return readFrom(stream, options);
}

} // namespace OptionsBlock
