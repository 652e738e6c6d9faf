/*
 * Streams group references, writing through SavedForms and reading with the protected reader
 * inherited from OmIdRef.
 */
#include "model/omgroupref.h"

const char *const OmGroupRef::mimeType = "application/vnd.ormelian.groupref";

QDataStream &operator<<(QDataStream &stream, const OmGroupRef &ref)
{
    return SavedForms::write(stream, ref);
}

QDataStream &operator>>(QDataStream &stream, OmGroupRef &ref)
{
    return ref.read(stream);
}
