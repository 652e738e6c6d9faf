// Includes the up header through a macro that expands to angle brackets.
#define UP <up/up.h>
#include UP
