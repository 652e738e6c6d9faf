#pragma once

#include "omprotects.h"

// The protected recordings of a v1.1 server. Construction sends no request.
class V11Protects : public OmProtects
{
    Q_OBJECT

public:
    V11Protects(OmConnection *connection, QObject *parent);
};
