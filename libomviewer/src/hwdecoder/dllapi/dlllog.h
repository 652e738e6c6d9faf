#pragma once

#include <cstdio>

// The loader writes its lines to standard output, as "[source] function@line: message", and
// flushes every stream so that its lines keep their place among the program's other output.
#define DLLAPI_LOG(format, ...)                                                                    \
    do {                                                                                           \
        std::printf("[%s] %s@%d: " format "\n", __FILE__, __PRETTY_FUNCTION__, __LINE__,           \
                    ##__VA_ARGS__);                                                                \
        std::fflush(nullptr);                                                                      \
    } while (false)
