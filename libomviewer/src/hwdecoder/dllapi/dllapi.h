#pragma once

#include "dllobject.h"

#include <string>
#include <vector>

// Shared libraries opened at run time by base name and kept in a process-wide registry. A base
// name is tried under each of its candidate names ("cuda" as cuda.so, libcuda.so, nvcuda.so,
// libnvcuda.so). Every operation holds one process-wide lock, so that none of them overlap.
namespace dllapi {

using NameList = std::vector<std::string>;

bool load(const char *baseName);
bool unload(const char *baseName);
bool ensureLoaded(const char *baseName);
// The same without a line for each candidate that fails to open, for a caller that says once
// that none opened.
bool ensureLoadedQuietly(const char *baseName);
DllObject *find(const char *baseName);

void addNames(const char *baseName, const NameList &names);
// The names end at the first null entry.
void addNames(const char *baseName, const char *const *names);
// The names end at the first null argument.
void addNames(const char *baseName, const char *name, ...);
void setNames(const char *baseName, const NameList &names);
void removeNames(const char *baseName, const NameList &names);
NameList names(const char *baseName);

void setGlobalNames(const NameList &names);
void addGlobalNames(const NameList &names);
void removeGlobalNames(const NameList &names);
NameList globalNames();

} // namespace dllapi
