/*
 * Streams screen references: writing goes through SavedForms, reading through the reference's own
 * read().
 */
#include "model/omscreenref.h"

const char *const OmScreenRef::mimeType = "application/vnd.ormelian.screenref";

QDataStream &operator<<(QDataStream &stream, const OmScreenRef &ref)
{
    return SavedForms::write(stream, ref);
}

QDataStream &operator>>(QDataStream &stream, OmScreenRef &ref)
{
    return ref.read(stream);
}
