#include "high/high.h"
#include "low/low.h"
#include "up/up.h"
