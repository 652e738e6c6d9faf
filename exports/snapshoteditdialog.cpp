#include "snapshoteditdialog.h"

void SnapshotEditDialog::create(const QSharedPointer<Context> &, const OmCameraRef &, const QDateTime &, QWidget *)
{
}

void SnapshotEditDialog::create(const QSharedPointer<Context> &context, const OmCameraRef &ref, QWidget *parent)
{
    create(context, ref, QDateTime::currentDateTime(), parent);
}
