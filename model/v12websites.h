#pragma once

#include "model/omwebsites.h"

#include <QMetaObject>

// The websites of the profile for a v1.2 connection: re-read 1000 ms after each fetch and
// after every change of the profile's list.
class V12Websites : public OmWebsites
{
    Q_OBJECT

public:
    explicit V12Websites(QObject *parent = nullptr);
    ~V12Websites() override;

public slots:
    virtual void fetch() override;

private:
    void readFromProfile();

    QMetaObject::Connection m_profileConnection;
};
