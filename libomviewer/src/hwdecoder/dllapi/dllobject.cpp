#include "dllobject.h"

#include "dlllog.h"

#include <dlfcn.h>

namespace dllapi {

namespace {

const char kPrefix[] = "lib";
const char kSuffix[] = ".so";

std::string systemError()
{
    const char *text = dlerror();
    return text ? std::string(text) : std::string("unknown error");
}

// Start of the file's own name, behind the last directory separator.
std::string::size_type baseNameStart(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

DllObject::DllObject(const char *name)
{
    if (name && *name)
        setName(name);
}

DllObject::~DllObject()
{
    unload();
}

void DllObject::setName(const std::string &name)
{
    m_name = name;
    if (m_name.rfind(kSuffix) == std::string::npos)
        m_name += kSuffix;
}

bool DllObject::_load(bool retry)
{
    if (m_handle)
        return true;
    m_handle = dlopen(m_name.c_str(), RTLD_NOW);
    if (m_handle) {
        m_lastError.clear();
        DLLAPI_LOG("dll name: %s, handle: %p", m_name.c_str(), m_handle);
        return true;
    }
    m_lastError = systemError();
    // The prefix goes before the file's own name, so that a path keeps its directory.
    const auto start = baseNameStart(m_name);
    if (retry && m_name.compare(start, sizeof(kPrefix) - 1, kPrefix) != 0) {
        m_name.insert(start, kPrefix);
        return _load(false);
    }
    if (m_failuresLogged)
        DLLAPI_LOG("failed to load %s: %s", m_name.c_str(), m_lastError.c_str());
    return false;
}

bool DllObject::unload()
{
    if (!m_handle)
        return true;
    if (dlclose(m_handle) != 0) {
        m_lastError = systemError();
        return false;
    }
    m_handle = nullptr;
    m_lastError.clear();
    return true;
}

void *DllObject::_resolve(const char *symbol, bool retry)
{
    // dlsym on a null handle would search the whole process instead of this library.
    if (!m_handle) {
        m_lastError = m_name + ": not loaded";
        return nullptr;
    }
    dlerror();
    void *address = dlsym(m_handle, symbol);
    if (address) {
        m_lastError.clear();
        return address;
    }
    m_lastError = systemError();
    if (retry)
        return _resolve((std::string("_") + symbol).c_str(), false);
    return nullptr;
}

} // namespace dllapi
