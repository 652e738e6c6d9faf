/*
 * Keeps the process-wide table of opened libraries, keyed by base name, and the candidate names
 * under which each may be opened. A load walks the candidates in order, lets a DllObject try each
 * one, and stores the first that opens under the base name. Later lookups therefore use the base
 * name, whatever file was opened. Candidate names have to be set before the load they should
 * influence, since a library already in the table is not opened again.
 */
#include "dllapi.h"

#include "dlllog.h"

#include <algorithm>
#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>

namespace dllapi {

namespace {

struct Registry
{
    // Recursive because ensureLoadedQuietly, ensureLoaded and load call one another with the lock
    // held, and each locks again.
    std::recursive_mutex mutex;
    std::map<std::string, std::unique_ptr<DllObject>> libraries;
    std::map<std::string, NameList> candidates;
    NameList globalNames;
    // Set by ensureLoadedQuietly while it holds the lock.
    bool quiet = false;
};

// Never destroyed: libraries that nobody unloads stay open until the process has ended, even
// while exit handlers and other threads may still call into them.
Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Keeps the order of first appearance. Each name is searched for in the growing list, so a
// duplicate within names is dropped too.
void appendMissing(NameList &list, const NameList &names)
{
    for (const auto &name : names) {
        if (std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
    }
}

void removeAll(NameList &list, const NameList &names)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&names](const std::string &entry) {
                                  return std::find(names.begin(), names.end(), entry) != names.end();
                              }),
               list.end());
}

} // namespace

bool load(const char *baseName)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    if (r.libraries.count(baseName)) {
        DLLAPI_LOG("'%s' is already loaded", baseName);
        return true;
    }
    const auto listed = r.candidates.find(baseName);
    // Without an entry, or with one that was emptied, the base name itself is the only candidate.
    NameList candidates = listed == r.candidates.end() ? NameList() : listed->second;
    if (candidates.empty())
        candidates.push_back(baseName);

    const bool logged = !r.quiet;
    auto library = std::make_unique<DllObject>();
    library->setFailuresLogged(logged);
    bool opened = false;
    for (const auto &candidate : candidates) {
        // Starts each attempt from a fresh name, as a failed one may have left "lib" inserted. For
        // "cuda", load() tries cuda.so and then libcuda.so.
        library->setName(candidate);
        if (library->load()) {
            opened = true;
            break;
        }
        if (logged)
            DLLAPI_LOG("%s", library->lastError().c_str());
    }
    if (!opened) {
        if (logged)
            DLLAPI_LOG("No dll loaded");
        // Nothing is stored on failure, so the next call goes through all candidates again.
        return false;
    }
    // The object outlives a quiet load, so its failure lines are turned back on before it is
    // stored.
    library->setFailuresLogged(true);
    DLLAPI_LOG("'%s' is loaded~~~", library->name().c_str());
    r.libraries[baseName] = std::move(library);
    return true;
}

bool unload(const char *baseName)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    const auto it = r.libraries.find(baseName);
    if (it == r.libraries.end()) {
        DLLAPI_LOG("'%s' is not loaded", baseName);
        return true;
    }
    // If closing fails, the entry stays in the table and find still returns it.
    if (!it->second->unload()) {
        DLLAPI_LOG("%s", it->second->lastError().c_str());
        return false;
    }
    // Destroys the DllObject, so pointers obtained earlier from find dangle from here on.
    r.libraries.erase(it);
    return true;
}

bool ensureLoaded(const char *baseName)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    if (r.libraries.count(baseName))
        return true;
    return load(baseName);
}

bool ensureLoadedQuietly(const char *baseName)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    // The lock is held until the flag is reset, so a load on another thread cannot run quietly by
    // mistake.
    r.quiet = true;
    const bool loaded = ensureLoaded(baseName);
    r.quiet = false;
    return loaded;
}

// Null if not loaded. The registry keeps ownership, and the lock no longer protects the object
// once this returns.
DllObject *find(const char *baseName)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    const auto it = r.libraries.find(baseName);
    return it == r.libraries.end() ? nullptr : it->second.get();
}

void addNames(const char *baseName, const NameList &names)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    NameList &list = r.candidates[baseName];
    // A new list starts with the base name, so added names come after it: adding "nvcuda" to
    // "cuda" gives cuda, nvcuda.
    if (list.empty())
        list.push_back(baseName);
    appendMissing(list, names);
}

void addNames(const char *baseName, const char *const *names)
{
    NameList list;
    for (; names && *names; ++names)
        list.push_back(*names);
    addNames(baseName, list);
}

void addNames(const char *baseName, const char *name, ...)
{
    NameList list;
    va_list arguments;
    va_start(arguments, name);
    // Each argument is read as a const char *, so the closing null must be passed as a pointer.
    for (const char *next = name; next; next = va_arg(arguments, const char *))
        list.push_back(next);
    va_end(arguments);
    addNames(baseName, list);
}

// Replaces the list as given, without putting the base name in front as addNames does.
void setNames(const char *baseName, const NameList &names)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    r.candidates[baseName] = names;
}

void removeNames(const char *baseName, const NameList &names)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    const auto it = r.candidates.find(baseName);
    if (it != r.candidates.end())
        removeAll(it->second, names);
}

NameList names(const char *baseName)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    const auto it = r.candidates.find(baseName);
    return it == r.candidates.end() ? NameList() : it->second;
}

void setGlobalNames(const NameList &names)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    r.globalNames = names;
}

void addGlobalNames(const NameList &names)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    appendMissing(r.globalNames, names);
}

void removeGlobalNames(const NameList &names)
{
    Registry &r = registry();
    Lock lock(r.mutex);
    removeAll(r.globalNames, names);
}

NameList globalNames()
{
    Registry &r = registry();
    Lock lock(r.mutex);
    return r.globalNames;
}

} // namespace dllapi
