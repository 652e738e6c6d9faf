#pragma once

#include "omprotects.h"

// The protected recordings of a v1.2 server. Construction sends no request.
class V12Protects : public OmProtects
{
    Q_OBJECT

public:
    V12Protects(OmConnection *connection, QObject *parent);
};
