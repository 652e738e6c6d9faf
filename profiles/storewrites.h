#pragma once

#include <QObject>
#include <QString>

// Where the files that the whole process shares (the key store, the global settings, the master
// file, the journal of the downloads) tell how their saves went, so that the application tells the operator of a failed one,
// as it does for the profile file: their stores themselves only return and log it.
class StoreWrites : public QObject
{
    Q_OBJECT

public:
    static StoreWrites *instance();

    static void tellFailed(const QString &fileName, const QString &reason);
    static void tellWritten(const QString &fileName);

signals:
    void fileWriteFailed(const QString &fileName, const QString &reason);
    void fileWritten(const QString &fileName);

private:
    StoreWrites() = default;
};
