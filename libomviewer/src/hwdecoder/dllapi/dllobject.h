#pragma once

#include <string>

namespace dllapi {

// One shared library opened at run time. The file name is what the system loader is given;
// every successful open, resolve or close empties the last error.
class DllObject
{
public:
    explicit DllObject(const char *name = nullptr);
    ~DllObject();
    DllObject(const DllObject &) = delete;
    DllObject &operator=(const DllObject &) = delete;

    // ".so" is appended unless the name already holds it (libx.so.1 stays as it is).
    void setName(const std::string &name);
    const std::string &name() const { return m_name; }

    // With retry, a failed name that does not start with "lib" is tried once more with it.
    bool _load(bool retry);
    bool load() { return _load(true); }
    bool unload();
    bool isLoaded() const { return m_handle != nullptr; }
    void *handle() const { return m_handle; }

    // With retry, a missing symbol is looked up once more with a leading "_".
    void *_resolve(const char *symbol, bool retry);
    void *resolve(const char *symbol) { return _resolve(symbol, true); }

    const std::string &lastError() const { return m_lastError; }
    // Off: a failed open is only kept as the last error, not written out.
    void setFailuresLogged(bool logged) { m_failuresLogged = logged; }

private:
    std::string m_name;
    bool m_failuresLogged = true;
    void *m_handle = nullptr;
    std::string m_lastError;
};

} // namespace dllapi
