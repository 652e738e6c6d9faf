/*
 * Both sync functions go through one helper, where an atomic flag chooses between failure and the
 * library's own function.
 */
#include "failingsync.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>

namespace {

std::atomic<bool> failing{false};

using Sync = int (*)(int);

int passOn(const char *name, int fd)
{
    if (failing) {
        errno = EIO;
        return -1;
    }
    // RTLD_NEXT skips the definitions below, which would otherwise call themselves without end.
    const auto next = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, name));
    return next ? next(fd) : 0;
}

} // namespace

FailingSync::FailingSync()
{
    failing = true;
}

FailingSync::~FailingSync()
{
    failing = false;
}

extern "C" int fsync(int fd)
{
    return passOn("fsync", fd);
}

extern "C" int fdatasync(int fd)
{
    return passOn("fdatasync", fd);
}
