// Includes a header of the high folder through a macro holding a relative path.
#define HIGH "../high/high.h"
#include HIGH
