#pragma once

#include "profiles/profilesettings.h"
#include "testshell.h"

#include <QVariant>

// An open profile without a file, installed as the current one for the life of the object, and
// the application shell that counts saves.
class TestProfile
{
public:
    TestProfile();
    ~TestProfile();
    TestProfile(const TestProfile &) = delete;
    TestProfile &operator=(const TestProfile &) = delete;

    ProfileSettings *settings() const { return m_settings; }
    void set(int key, const QVariant &value) { m_settings->setValue(key, value); }
    int saveRequests() const { return m_shell.saveRequests; }
    TestShell &shell() { return m_shell; }

private:
    ProfileSettings *m_settings = nullptr;
    TestShell m_shell;
};
