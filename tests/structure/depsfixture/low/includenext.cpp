#include_next "side/side.h"
