#pragma once

#include "profiles/entries/omregexp.h"

#include <QList>
#include <QPointer>
#include <QTreeWidget>

class OmConnection;

// The server's sorting criteria, one row each in the server's order, with a delete and an edit
// button per row. Each change goes to the server at once.
class RegExpList : public QTreeWidget
{
    Q_OBJECT

public:
    RegExpList(OmConnection *connection, QWidget *parent = nullptr);

    void addRegExp(const OmRegExp &criterion);
    void setRegExps(const QList<OmRegExp> &criteria);

signals:
    // A criterion was written or deleted from one of the rows.
    void updated();

private:
    void deleteRegExp(const OmRegExp &criterion);
    void editRegExp(const OmRegExp &criterion);

    QPointer<OmConnection> m_connection;
};
