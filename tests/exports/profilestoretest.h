#pragma once

#include "core/appstate.h"
#include "profiles/profilesettings.h"

#include <QObject>

// The frame of a test of the export windows and dialogs: each test function runs with a profile
// store of its own.
class ProfileStoreTest : public QObject
{
    Q_OBJECT

protected slots:
    void init()
    {
        m_profile = new ProfileSettings;
        AppState::setProfileStore(m_profile);
    }

    void cleanup()
    {
        AppState::setProfileStore(nullptr);
        delete m_profile;
    }

protected:
    ProfileSettings *m_profile = nullptr;
};
