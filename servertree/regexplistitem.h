#pragma once

#include "profiles/entries/omregexp.h"

#include <QPointer>
#include <QTreeWidgetItem>

class OmConnection;

// One row of the sorting-criteria list: name, expression and groups of one criterion, its id
// under the user role.
class RegExpListItem : public QTreeWidgetItem
{
public:
    RegExpListItem(OmConnection *connection, const OmRegExp &criterion);

    const OmRegExp &criterion() const { return m_criterion; }
    QVariant data(int column, int role) const override;

private:
    QPointer<OmConnection> m_connection;
    OmRegExp m_criterion;
};
