#pragma once

#include "model/omdatetimeref.h"
#include "profiles/entries/omdatetime.h"
#include "servertree/servertreeitem.h"

// The row of one date-time widget of the profile, dragged by its reference.
class ServerTreeItemDateTime : public ServerTreeItem
{
public:
    ServerTreeItemDateTime(const QSharedPointer<Context> &context, const OmDateTimeRef &ref,
                           const QString &selectionId);

    bool isContainer() const override { return false; }
    int type() const override { return DateTimeType; }
    QVariant data(int role = Qt::UserRole + 1) const override;

    OmDateTimeRef dateTimeRef() const { return m_ref; }
    OmDateTime dateTime() const;

private:
    OmDateTimeRef m_ref;
};
