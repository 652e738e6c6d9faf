#pragma once

#include <mutex>

// Binds an entry point of a run-time loaded library on its first call. The group's library is
// loaded once, by the first call of any of its entry points; neither the load nor a failed
// lookup is ever tried again.
namespace dllapi {

struct LibraryGroup
{
    constexpr LibraryGroup(const char *base, const char *added, void (*unload)())
        : baseName(base), addedName(added), unloadAtExit(unload)
    {
    }

    const char *baseName;
    const char *addedName;
    void (*unloadAtExit)();
    std::once_flag once;
    bool loaded = false;
};

class LazyBinding
{
public:
    // The entry's address, or null when the library did not open or lacks the symbol.
    static void *resolve(LibraryGroup &group, const char *symbol);
    // Reports a call of an entry point that has no address.
    static void reportUnbound(const char *symbol);
};

} // namespace dllapi

// Defines the wrapper `name` of `group`: the entry point is resolved once, into a function-local
// static, and every later call goes straight through with its arguments untouched.
#define DLLAPI_WRAPPER(group, result, failure, name, parameters, arguments)                        \
    result name parameters                                                                         \
    {                                                                                              \
        static const auto entry =                                                                  \
            reinterpret_cast<decltype(&name)>(::dllapi::LazyBinding::resolve(group, #name));       \
        if (!entry) {                                                                              \
            ::dllapi::LazyBinding::reportUnbound(#name);                                           \
            return failure;                                                                        \
        }                                                                                          \
        return entry arguments;                                                                    \
    }
