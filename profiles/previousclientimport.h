#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

// Reads the configuration file of the previous desktop client into profile values.
namespace PreviousClientImport {

constexpr int MinimumVersion = 10300;

struct Value
{
    int key;
    QVariant value;
};

// "%1/.config/ormelian-client/config.json" under HOME.
QString configFilePath();

// The profile values in the order they are written, each only when its member is present.
QList<Value> readSettings(const QJsonObject &config);

// The previous client's windows as the binary window list.
QByteArray convertWindows(const QJsonArray &windows);

} // namespace PreviousClientImport
