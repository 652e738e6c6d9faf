#include "lazybinding.h"

#include "dllapi/dllapi.h"

#include <cstdio>
#include <cstdlib>

namespace dllapi {

namespace {

// First calls of two entry points of one library may run on two threads at once; the library
// object records its last error on every lookup, so lookups take turns.
std::mutex resolveMutex;

} // namespace

void *LazyBinding::resolve(LibraryGroup &group, const char *symbol)
{
    std::call_once(group.once, [&group] {
        addNames(group.baseName, group.addedName, nullptr);
        group.loaded = ensureLoaded(group.baseName);
        std::atexit(group.unloadAtExit);
    });
    if (!group.loaded)
        return nullptr;
    std::lock_guard<std::mutex> lock(resolveMutex);
    DllObject *library = find(group.baseName);
    return library ? library->resolve(symbol) : nullptr;
}

void LazyBinding::reportUnbound(const char *symbol)
{
    std::fprintf(stderr, "resolve symbol '%s' failed!\n", symbol);
}

} // namespace dllapi
