#pragma once

#include <QDateTime>
#include <QSharedPointer>

class Context;
class OmCameraRef;
class QWidget;

// The snapshot of a camera with the operator's comment. Until the dialog itself is part of the
// program the request is not sent.
class SnapshotEditDialog
{
public:
    // A snapshot at that time (a recording's), or at the current time.
    static void create(const QSharedPointer<Context> &context, const OmCameraRef &ref, const QDateTime &time, QWidget *parent);
    static void create(const QSharedPointer<Context> &context, const OmCameraRef &ref, QWidget *parent);
};
