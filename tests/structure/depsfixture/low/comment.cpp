/* the side */ #include "side/side.h"
