#pragma once

#include "model/omcollection.h"
#include "model/omimageref.h"
#include "profiles/entries/omimage.h"

#include <QObject>

// The profile's images seen as a collection, so that the server tree and the cells reach
// them as they reach a server's objects. The collection belongs to no server.
class OmImages : public QObject, public OmCollection<OmImage, OmImageRef, int>
{
    Q_OBJECT

public:
    explicit OmImages(QObject *parent = nullptr);

    virtual OmConnection *connection() const override;
    virtual int count() const override;
    virtual OmImage at(int index) const override;
    virtual OmImage get(int id) const;
    virtual OmImage get(const OmImageRef &ref) const override;
    // For a reference the collection does not hold: a default entry, reset on every call.
    virtual OmImage &ref(const OmImageRef &ref) override;
    virtual const OmImage &value(const OmImageRef &ref) const override;
    virtual bool contains(const OmImageRef &ref) const override;
    virtual OmImageList values() const override;

signals:
    void updated(const OmImageMap &added, const OmImageMap &updated,
                 const OmImageMap &removed);

protected:
    OmImageMap m_map;
};

// Fills added, updated and removed with what tells the new map from the old one.
void mergeImageMaps(const OmImageMap &oldMap, const OmImageMap &newMap,
                      OmImageMap &added, OmImageMap &updated, OmImageMap &removed);

Q_DECLARE_METATYPE(OmImages *)
