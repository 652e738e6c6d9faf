/*
 * Caps glibc's malloc arenas through mallopt, which returns 1 on success.
 */
#include "heaparenas.h"

#include <malloc.h>

bool HeapArenas::limit()
{
    return mallopt(M_ARENA_MAX, MaxArenas) == 1;
}
