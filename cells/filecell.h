#pragma once

#include "cells/cell.h"
#include "model/omimageref.h"

class QLabel;

// Shows one image of the operator's list, scaled into the cell with its aspect ratio kept. The
// image is bound by reference: the cell waits for the server connection and for the image to be
// listed by the connection's image collection, then follows the collection's updates of it.
class FileCell : public Cell
{
    Q_OBJECT

public:
    FileCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~FileCell() override;

    int type() const override { return int(CellType::File); }
    void refresh() override;
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    bool setupUi() override;

    void setImage(const OmImageRef &ref);
    // Reads the profile's image list and shows the cell's image when the list has it.
    void updateImage();

    const OmImageRef &imageRef() const { return m_imageRef; }
    QString imagePath() const { return m_imagePath; }
    // True while the cell waits for the connection or for its image to be listed.
    bool isWaiting() const { return m_waiting; }

private:
    QString m_imagePath;
    QLabel *m_imageLabel = nullptr;
    OmImageRef m_imageRef;
    // The one subscription: to the context's connection, or to the image collection.
    QMetaObject::Connection m_subscription;
    bool m_waiting = false;
};
