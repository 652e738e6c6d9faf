#pragma once

#include "model/omdatetimes.h"

#include <QMetaObject>

// The datetimes of the profile for a v1.2 connection: re-read 1000 ms after each fetch and
// after every change of the profile's list.
class V12DateTimes : public OmDateTimes
{
    Q_OBJECT

public:
    explicit V12DateTimes(QObject *parent = nullptr);
    ~V12DateTimes() override;

public slots:
    virtual void fetch() override;

private:
    void readFromProfile();

    QMetaObject::Connection m_profileConnection;
};
