#pragma once

#include "model/omcollection.h"
#include "model/omwebsiteref.h"
#include "profiles/entries/omwebsite.h"

#include <QObject>

// The profile's websites seen as a collection, so that the server tree and the cells reach
// them as they reach a server's objects. The collection belongs to no server.
class OmWebsites : public QObject, public OmCollection<OmWebsite, OmWebsiteRef, int>
{
    Q_OBJECT

public:
    explicit OmWebsites(QObject *parent = nullptr);

    virtual OmConnection *connection() const override;
    virtual int count() const override;
    virtual OmWebsite at(int index) const override;
    virtual OmWebsite get(int id) const;
    virtual OmWebsite get(const OmWebsiteRef &ref) const override;
    // For a reference the collection does not hold: a default entry, reset on every call.
    virtual OmWebsite &ref(const OmWebsiteRef &ref) override;
    virtual const OmWebsite &value(const OmWebsiteRef &ref) const override;
    virtual bool contains(const OmWebsiteRef &ref) const override;
    virtual OmWebsiteList values() const override;

signals:
    void updated(const OmWebsiteMap &added, const OmWebsiteMap &updated,
                 const OmWebsiteMap &removed);

protected:
    OmWebsiteMap m_map;
};

// Fills added, updated and removed with what tells the new map from the old one.
void mergeWebsiteMaps(const OmWebsiteMap &oldMap, const OmWebsiteMap &newMap,
                      OmWebsiteMap &added, OmWebsiteMap &updated, OmWebsiteMap &removed);

Q_DECLARE_METATYPE(OmWebsites *)
