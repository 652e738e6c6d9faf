/*
 * Compares indexing processes with or without their progress, so that an advance of one job can be
 * told from a different job.
 */
#include "connection/indexprocess.h"

bool IndexProcess::isNull() const
{
    return pid == 0 && cameraId == 0 && from.isNull() && to.isNull() && progress == 0;
}

bool IndexProcess::isSameJob(const IndexProcess &other) const
{
    return pid == other.pid && cameraId == other.cameraId && from == other.from && to == other.to;
}

bool IndexProcess::operator==(const IndexProcess &other) const
{
    return isSameJob(other) && progress == other.progress;
}
