// Holds the write lock of a profile file for another process's tests: prints "locked" or
// "refused", then keeps the lock until a line arrives on standard input.
#include "profiles/qtlockedfile.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QtLockedFile file(QString::fromLocal8Bit(argv[1]));
    const bool locked = file.open(QIODevice::ReadWrite) && file.lock(QtLockedFile::WriteLock, false);
    std::printf("%s\n", locked ? "locked" : "refused");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 0;
    return 0;
}
