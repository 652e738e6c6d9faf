/*
 * Passes save results on through one process-wide object: the static calls emit its signals, so
 * listeners must connect to instance().
 */
#include "profiles/storewrites.h"

StoreWrites *StoreWrites::instance()
{
    static StoreWrites writes;
    return &writes;
}

void StoreWrites::tellFailed(const QString &fileName, const QString &reason)
{
    emit instance()->fileWriteFailed(fileName, reason);
}

void StoreWrites::tellWritten(const QString &fileName)
{
    emit instance()->fileWritten(fileName);
}
