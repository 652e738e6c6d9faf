#pragma once

#include <QtGlobal>

// The TCP connection attempts this test program has started to a port of the machine, counted
// as the program makes them: its own connect() stands in for the C library's, so the sockets
// that Qt opens inside its network access manager are counted as well. A socket's later calls
// that only read the result of its pending attempt are not counted.
namespace ConnectAttempts {
int to(quint16 port);
}
