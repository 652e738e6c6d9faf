// Holds the write lock of a profile file for another process's tests: prints "locked" or
// "refused", then keeps the lock until a line arrives on standard input. With "--shared-file"
// before it, the path is the lock file beside a file that processes share ("keys.lock"): it
// holds its exclusive FileLock, as a client saving the key store does.
#include "core/filelock.h"
#include "profiles/qtlockedfile.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const bool sharedFile = std::strcmp(argv[1], "--shared-file") == 0;
    if (sharedFile && argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[sharedFile ? 2 : 1]);
    QtLockedFile file(path);
    FileLock lock(path);
    const bool locked = sharedFile ? lock.tryLock(FileLock::Exclusive)
                                   : file.open(QIODevice::ReadWrite) && file.lock(QtLockedFile::WriteLock, false);
    std::printf("%s\n", locked ? "locked" : "refused");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 0;
    return 0;
}
