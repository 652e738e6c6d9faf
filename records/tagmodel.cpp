/*
 * Builds a tag and hands out its guarded camera connection.
 */
#include "records/tagmodel.h"

#include "connection/omconnection.h"

TagModel::TagModel(OmConnection *connection)
    : m_connection(connection)
{
}

OmConnection *TagModel::connection() const
{
    return m_connection.data();
}
