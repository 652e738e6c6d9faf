/*
 * Reads one disk object of a server's answer; the space is read in 64 bits, since disks exceed the
 * 32-bit range.
 */
#include "model/exports/omdisk.h"

#include "model/jsonnumber.h"

OmDisk OmDisk::fromJson(const QJsonObject &object)
{
    OmDisk disk;
    disk.id = object.value(QLatin1String("id")).toString();
    disk.name = object.value(QLatin1String("name")).toString();
    disk.fstype = object.value(QLatin1String("fstype")).toString();
    disk.totalSpace = JsonNumber::truncated64(object.value(QLatin1String("totalSpace")));
    return disk;
}
