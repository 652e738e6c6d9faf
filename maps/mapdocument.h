#pragma once

#include "model/ommapref.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QRectF>

class MapCameraItem;
class MapItem;
class MapView;

// The map document as a view's scene: its items read from the server's JSON and written back.
// A plan map places items in scene units, a camera map relative to the camera image. Elements
// the client cannot turn into an item (objects not fetched yet, unknown kinds, ids that are not
// numbers, undecodable images) are kept as they came and written back unchanged.
class MapDocument
{
public:
    explicit MapDocument(MapView *view = nullptr);
    void setView(MapView *view) { m_view = view; }

    // Clears the scene and the kept elements, then reads the "backgrounds" and the "items";
    // returns the number of top-level "items" elements.
    int read(const QJsonObject &map);
    void loadBackgrounds(const QJsonArray &backgrounds);
    void loadItems(const QJsonArray &items, MapCameraItem *parent);
    void readItemGeometry(MapItem *item, const QJsonObject &element);

    // The origin is the content rectangle (plan map) or the view's rectangle (camera map); top
    // items of a plan map are moved by it, so that the content starts at (0, 0).
    QJsonArray writeItems(const QRectF &origin);
    QJsonArray writeBackgrounds(const QRectF &origin);
    void writeItemGeometry(MapItem *item, QJsonObject &element, const QRectF &origin);

    // Stores the camera image rectangle and places every item from its relative geometry; an
    // equal rectangle (within the fuzziness of QRectF) changes nothing. False when unchanged.
    bool setCameraImageRect(const QRectF &rect);
    static QRectF contentRect(const MapView *view);
    // "JPG", "PNG" (also for SVG, stored as the raster made when read), or empty.
    static QString imageFormatFor(const QMimeType &type);

    bool cameraMap = false;
    OmMapRef mapRef;
    QRectF camRect;

private:
    int readNode(const QString &node) const;
    QString writtenNode(int objectNode) const;
    bool loadElement(const QJsonObject &element, MapCameraItem *parent);
    void loadCameraProperties(MapCameraItem *item, const QJsonObject &element,
                              const QJsonObject &properties);
    void writeCameraItem(MapCameraItem *item, QJsonObject &element, QJsonObject &properties,
                         const QRectF &origin);
    void place(MapItem *item, const QRectF &rect);
    QJsonObject shifted(QJsonObject element, const QRectF &origin) const;
    bool validCamRect() const;

    MapView *m_view;
    QMimeDatabase m_mimes;
    QJsonArray m_keptItems;
    QJsonArray m_keptBackgrounds;
};
