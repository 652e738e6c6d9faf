#pragma once

#include "omexports.h"

// The export jobs of a v1.1 or v1.2 server. Construction sends no request.
class V11Exports : public OmExports
{
    Q_OBJECT

public:
    V11Exports(OmConnection *connection, QObject *parent);
};
