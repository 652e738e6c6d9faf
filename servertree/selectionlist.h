#pragma once

#include "model/omselection.h"

#include <QList>
#include <QSharedPointer>
#include <QTreeWidget>

class Context;

// The server's groupings, one row each in the collection's order, with a delete and an edit
// button per row. Each change goes to the server at once.
class SelectionList : public QTreeWidget
{
    Q_OBJECT

public:
    SelectionList(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    void addSelection(const OmSelection &grouping);
    void setSelections(const QList<OmSelection> &groupings);

signals:
    // A grouping was written or deleted from one of the rows.
    void updated();

private:
    void deleteSelection(const OmSelection &grouping);
    void editSelection(const OmSelection &grouping);

    QSharedPointer<Context> m_context;
};
