#include "testprofile.h"

#include "core/appstate.h"

TestProfile::TestProfile() : m_settings(new ProfileSettings)
{
    AppState::setProfileStore(m_settings);
}

TestProfile::~TestProfile()
{
    AppState::setProfileStore(nullptr);
    delete m_settings;
}
