#pragma once

#include "model/omimages.h"

#include <QMetaObject>

// The images of the profile for a v1.2 connection: re-read 1000 ms after each fetch and
// after every change of the profile's list.
class V12Images : public OmImages
{
    Q_OBJECT

public:
    explicit V12Images(QObject *parent = nullptr);
    ~V12Images() override;

    virtual void fetch() override;

private:
    void readFromProfile();

    QMetaObject::Connection m_profileConnection;
};
