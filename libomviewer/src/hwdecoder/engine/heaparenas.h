#pragma once

// The number of malloc arenas of the process. glibc gives each new thread that allocates an
// arena of its own, up to eight per core, and each arena keeps the memory freed into it for its
// own later use. A mosaic runs three or four threads per viewer, so the pictures' and packets'
// memory ends up spread over dozens of arenas that each keep their own free memory: the
// client's resident memory grows while the heap in use stays flat. A few arenas shared by all
// threads reuse one another's free memory.
class HeapArenas
{
public:
    static constexpr int MaxArenas = 4;

    // Sets the limit; false when malloc refused it. glibc fixes its limit for good when the
    // process asks for its ninth arena, so this must run before the process has many threads:
    // the library calls it while the program starts, before main.
    static bool limit();
};
