// Holds an X server of its own (XServer, as a road does) for tst_xserver: prints its display,
// then, once a line arrives on standard input, ends as that line says ("abort", or "exit", which
// leaves the destructors unrun as QtTest does after a listing), unless it is killed first.
#include "xserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main()
{
    XServer server;
    QString error;
    if (!server.start(320, 240, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(server.display()));
    std::fflush(stdout);
    char line[16] = {};
    if (std::fgets(line, sizeof line, stdin) && std::strncmp(line, "abort", 5) == 0)
        std::abort();
    std::exit(0);
}
