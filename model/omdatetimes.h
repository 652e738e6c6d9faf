#pragma once

#include "model/omcollection.h"
#include "model/omdatetimeref.h"
#include "profiles/entries/omdatetime.h"

#include <QObject>

// The profile's date-time entries seen as a collection, so that the server tree and the cells reach
// them as they reach a server's objects. The collection belongs to no server.
class OmDateTimes : public QObject, public OmCollection<OmDateTime, OmDateTimeRef, int>
{
    Q_OBJECT

public:
    explicit OmDateTimes(QObject *parent = nullptr);

    virtual OmConnection *connection() const override;
    virtual int count() const override;
    virtual OmDateTime at(int index) const override;
    virtual OmDateTime get(int id) const;
    virtual OmDateTime get(const OmDateTimeRef &ref) const override;
    // For a reference the collection does not hold: a default entry, reset on every call.
    virtual OmDateTime &ref(const OmDateTimeRef &ref) override;
    virtual const OmDateTime &value(const OmDateTimeRef &ref) const override;
    virtual bool contains(const OmDateTimeRef &ref) const override;
    virtual OmDateTimeList values() const override;

signals:
    void updated(const OmDateTimeMap &added, const OmDateTimeMap &updated,
                 const OmDateTimeMap &removed);

protected:
    OmDateTimeMap m_map;
};

// Fills added, updated and removed with what tells the new map from the old one.
void mergeDateTimeMaps(const OmDateTimeMap &oldMap, const OmDateTimeMap &newMap,
                      OmDateTimeMap &added, OmDateTimeMap &updated, OmDateTimeMap &removed);

Q_DECLARE_METATYPE(OmDateTimes *)
