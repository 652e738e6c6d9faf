%:include "side/side.h"
